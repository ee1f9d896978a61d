// Making an InstalledFontProvider (one fontconfig listing of every face, grouping
// by family, the regular face of each, its file type and the "Plimo" folder test)
// against the least that listing can cost: one bare FcFontList asking for the same
// objects, its font set freed again. Both run over a private configuration that
// lists 1,000 small font files, each a family of its own, with fontconfig's cache
// of them built before the measurements. The ratio of the two is the provider's
// own overhead.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include "Platform/Fonts/FontListing.hpp"

#include "PlimoCore/Models/Catalog/InstalledFontProvider.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/MinimalFont.hpp"
#include "tests/support/FontFiles.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFontFiles = 1000;

void useBenchFonts() {
    static const bool ready = [] {
        const fs::path root = plimo::bench::benchFolder();
        // The user's own font folder and caches stay out of the measurement.
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        const fs::path fonts = root / "fonts";
        for (int i = 0; i < kFontFiles; ++i) {
            char family[32];
            char postScriptName[32];
            std::snprintf(family, sizeof family, "Bench Family %04d", i);
            std::snprintf(postScriptName, sizeof postScriptName, "BenchFamily%04d-Regular", i);
            plimo::test::writeBytes(fonts / (std::string(postScriptName) + ".ttf"),
                                    plimo::bench::minimalFont(family, postScriptName));
        }
        plimo::test::writeBytes(root / "fonts.conf", plimo::test::fontConfiguration({fonts}));
        setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
        return plimo::refreshInstalledFonts() && plimo::installedFaces().size() == kFontFiles;
    }();
    if (!ready) {
        std::fprintf(stderr, "the bench fonts could not be listed\n");
        std::abort();
    }
}

void BareFontList(benchmark::State& state) {
    useBenchFonts();
    for (auto _ : state) {
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects =
            FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX,
                             FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_VARIABLE, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        benchmark::DoNotOptimize(fonts->nfont);
        FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
}
BENCHMARK(BareFontList)->Unit(benchmark::kMillisecond);

void InstalledFontProviderInit(benchmark::State& state) {
    useBenchFonts();
    std::size_t families = 0;
    for (auto _ : state) {
        const plimo::InstalledFontProvider provider;
        families = provider.allFamilies().size();
        benchmark::DoNotOptimize(families);
    }
    state.counters["families"] = static_cast<double>(families);
}
BENCHMARK(InstalledFontProviderInit)->Unit(benchmark::kMillisecond);

}  // namespace
