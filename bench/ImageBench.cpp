// The image layer against the bare libraries it stands on, in one program.
//
// Thumbnail/<format>: a 300-pixel thumbnail of a 6,000 × 4,000 JPEG and of a
// 20 MB PNG (both made here) through makeThumbnail(), against vips_thumbnail with
// the same size and options followed by a copy of its pixels into memory. Each
// iteration runs both sides, the one going first changing from one iteration to
// the next; the counters give each side's mean time, their ratio (layer / bare),
// each side's largest peak memory growth (VmHWM, reset before every run, from a
// heap that has handed its free memory back) and that ratio.
// VipsThumbnailProgram/<format>: the vipsthumbnail program on the same files, for
// reference only (it includes starting a process).
// SVGToPNG: a generated path-heavy 1 MB SVG to PNG through renderSVG() against
// bare librsvg and cairo writing the same PNG. SVGConversion: the three-output
// ConvertOperation on the shared converter against bare librsvg and cairo on the
// same three surfaces.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include "Platform/Image/ImageReader.hpp"
#include "Platform/Image/SVGRenderer.hpp"

#include "PlimoCore/ImageStore/ConvertOperation.hpp"
#include "PlimoCore/ImageStore/SVGConverter.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/SyntheticPhoto.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kThumbnailSize = 300;

using plimo::bench::add;
using plimo::bench::inTurns;
using plimo::bench::measure;
using plimo::bench::measureFromTrimmedHeap;
using plimo::bench::Measurement;

// The two test files, made with libvips on first use.
const std::filesystem::path& testFile(const std::string& format) {
    static const std::filesystem::path jpeg = [] {
        const std::filesystem::path path = plimo::bench::benchFolder() / "photo.jpg";
        plimo::bench::writeSyntheticPhoto(path);
        return path;
    }();
    static const std::filesystem::path png = [] {
        const std::filesystem::path path = plimo::bench::benchFolder() / "poster.png";
        // Noise does not compress: 2,600 × 2,600 RGB pixels, each band its own noise,
        // make a file of about 20 MB.
        VipsImage* noise[3] = {};
        VipsImage* bytes[3] = {};
        for (int band = 0; band < 3; ++band) {
            vips_gaussnoise(&noise[band], 2600, 2600, "sigma", 60.0, "mean", 128.0, "seed", band + 1, nullptr);
            vips_cast_uchar(noise[band], &bytes[band], nullptr);
        }
        VipsImage* rgb = nullptr;
        vips_bandjoin(bytes, &rgb, 3, nullptr);
        rgb->Type = VIPS_INTERPRETATION_sRGB;
        vips_pngsave(rgb, path.c_str(), "compression", 1, nullptr);
        for (int band = 0; band < 3; ++band) {
            g_object_unref(noise[band]);
            g_object_unref(bytes[band]);
        }
        g_object_unref(rgb);
        return path;
    }();
    return format == "JPEG" ? jpeg : png;
}

void layerThumbnail(const std::filesystem::path& path) {
    const std::optional<plimo::Image> thumbnail =
        plimo::makeThumbnail(plimo::ImageInput::file(path), kThumbnailSize, true);
    if (!thumbnail) {
        std::fprintf(stderr, "the layer made no thumbnail of %s\n", path.c_str());
        std::abort();
    }
    benchmark::DoNotOptimize(thumbnail->pixels().data());
}

void bareThumbnail(const std::filesystem::path& path) {
    VipsImage* thumbnail = nullptr;
    // The file form takes the loader's options in brackets after the name.
    const std::string name = path.string() + "[fail_on=truncated]";
    if (vips_thumbnail(name.c_str(), &thumbnail, kThumbnailSize, "height", kThumbnailSize, "size", VIPS_SIZE_DOWN,
                       nullptr) != 0) {
        std::fprintf(stderr, "libvips made no thumbnail: %s\n", vips_error_buffer());
        std::abort();
    }
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(thumbnail, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(thumbnail);
}

void reportPair(benchmark::State& state, const Measurement& layer, const Measurement& bare, int runs) {
    state.counters["layer_ms"] = layer.seconds / runs * 1000;
    state.counters["bare_ms"] = bare.seconds / runs * 1000;
    state.counters["time_ratio"] = bare.seconds > 0 ? layer.seconds / bare.seconds : 0;
    if (layer.peakGrowthMB > 0 || bare.peakGrowthMB > 0) {
        state.counters["layer_peak_MB"] = layer.peakGrowthMB;
        state.counters["bare_peak_MB"] = bare.peakGrowthMB;
        state.counters["memory_ratio"] = bare.peakGrowthMB > 0 ? layer.peakGrowthMB / bare.peakGrowthMB : 0;
    }
}

void Thumbnail(benchmark::State& state, const std::string& format) {
    const std::filesystem::path& path = testFile(format);
    layerThumbnail(path);  // starts libvips and warms the page cache for both sides
    bareThumbnail(path);
    Measurement layer;
    Measurement bare;
    int runs = 0;
    for (auto _ : state) {
        // The sides take turns going first: the second of a run finds the heap and
        // the caches as the first left them, and the machine's ups and downs are shared.
        inTurns(
            runs, [&] { add(layer, measureFromTrimmedHeap([&] { layerThumbnail(path); })); },
            [&] { add(bare, measureFromTrimmedHeap([&] { bareThumbnail(path); })); });
        ++runs;
    }
    reportPair(state, layer, bare, runs);
}
BENCHMARK_CAPTURE(Thumbnail, JPEG, std::string("JPEG"))->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(Thumbnail, PNG, std::string("PNG"))->Unit(benchmark::kMillisecond)->Iterations(5);

void VipsThumbnailProgram(benchmark::State& state, const std::string& format) {
    const std::filesystem::path& path = testFile(format);
    const std::string output = (plimo::bench::benchFolder() / "out.jpg").string();
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("vipsthumbnail", "vipsthumbnail", path.c_str(), "-s", "300", "-o", output.c_str(), nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vipsthumbnail is not installed");
            break;
        }
    }
}
BENCHMARK_CAPTURE(VipsThumbnailProgram, JPEG, std::string("JPEG"))->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(VipsThumbnailProgram, PNG, std::string("PNG"))->Unit(benchmark::kMillisecond)->Iterations(3);

// About 1 MB of curved paths with strokes and fills on a 1,000 × 800 page.
const Bytes& pathHeavySVG() {
    static const Bytes svg = [] {
        std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='800'>";
        unsigned state = 7;
        const auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 8) % 1000;
        };
        // Icon-sized shapes all over the page, as a sheet of symbols has.
        while (text.size() < 1'000'000) {
            const unsigned x = next() % 960;
            const unsigned y = next() % 760;
            const auto point = [&] { return std::to_string(x + next() % 40) + " " + std::to_string(y + next() % 40); };
            text += "<path fill='#" + std::to_string(100000 + next() * 899) +
                    "' fill-opacity='0.8' stroke='#333' d='M" + point();
            for (int i = 0; i < 6; ++i) {
                text += " C" + point() + " " + point() + " " + point();
            }
            text += " Z'/>";
        }
        text += "</svg>";
        return Bytes(text.begin(), text.end());
    }();
    return svg;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Bytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Bare librsvg and cairo: the document onto the surfaces asked for.
void bareSVG(bool allThree) {
    const Bytes& svg = pathHeavySVG();
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(svg.data(), svg.size(), &error);
    if (handle == nullptr) {
        std::abort();
    }
    const RsvgRectangle page{0, 0, 1000, 800};
    const auto draw = [&](cairo_surface_t* surface) {
        cairo_t* context = cairo_create(surface);
        rsvg_handle_render_document(handle, context, &page, nullptr);
        cairo_destroy(context);
    };
    Bytes pdf;
    Bytes eps;
    Bytes png;
    if (allThree) {
        cairo_surface_t* pdfSurface = cairo_pdf_surface_create_for_stream(append, &pdf, 1000, 800);
        draw(pdfSurface);
        cairo_surface_finish(pdfSurface);
        cairo_surface_destroy(pdfSurface);
        cairo_surface_t* psSurface = cairo_ps_surface_create_for_stream(append, &eps, 1000, 800);
        cairo_ps_surface_set_eps(psSurface, TRUE);
        draw(psSurface);
        cairo_surface_finish(psSurface);
        cairo_surface_destroy(psSurface);
    }
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 800);
    draw(image);
    cairo_surface_write_to_png_stream(image, append, &png);
    cairo_surface_destroy(image);
    g_object_unref(handle);
    benchmark::DoNotOptimize(png.data());
}

void layerSVGToPNG() {
    const plimo::SVGRendering rendering =
        plimo::renderSVG(pathHeavySVG(), {1000, 800}, {.pdf = false, .eps = false, .png = true});
    if (!rendering.pngData) {
        std::abort();
    }
}

void layerConversion() {
    std::promise<plimo::SVGConverterResult> done;
    std::future<plimo::SVGConverterResult> result = done.get_future();
    plimo::SVGConverter::sharedConverter().queue().addOperation(std::make_shared<plimo::ConvertOperation>(
        pathHeavySVG(), [&done](plimo::SVGConverterResult converted) { done.set_value(std::move(converted)); },
        // A budget far beyond the render time even on a loaded machine: this
        // measures the conversion, not its guard.
        std::chrono::minutes(10)));
    if (result.get().isEmpty()) {
        std::abort();
    }
}

void compareSVG(benchmark::State& state, const std::function<void()>& layer, bool allThree) {
    layer();
    bareSVG(allThree);
    Measurement ours;
    Measurement theirs;
    int runs = 0;
    for (auto _ : state) {
        inTurns(
            runs, [&] { ours.seconds += measure(layer).seconds; },
            [&] { theirs.seconds += measure([allThree] { bareSVG(allThree); }).seconds; });
        ++runs;
    }
    reportPair(state, ours, theirs, runs);
}

void SVGToPNG(benchmark::State& state) { compareSVG(state, layerSVGToPNG, false); }
BENCHMARK(SVGToPNG)->Unit(benchmark::kMillisecond)->Iterations(5);

void SVGConversion(benchmark::State& state) { compareSVG(state, layerConversion, true); }
BENCHMARK(SVGConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
