/*
 * Copies the DejaVu fonts into the test home, adds two renamed ones and points fontconfig at the
 * result. Any early return leaves available() false.
 */
#include "tests/support/TestFonts.hpp"

#include <cstdlib>
#include <optional>

#include "Platform/Fonts/FontListing.hpp"

#include "tests/support/FontFiles.hpp"

namespace plimo::test {

namespace fs = std::filesystem;

const TestFonts& TestFonts::use() {
    // A function-local static, so the setup runs once, on the first call.
    static const TestFonts fonts;
    return fonts;
}

TestFonts::TestFonts() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || !fs::is_directory(kDejaVuFolder)) {
        return;
    }
    folder_ = fs::path(home) / "test-fonts";
    fs::create_directories(folder_);
    for (const fs::directory_entry& entry : fs::directory_iterator(kDejaVuFolder)) {
        if (entry.path().extension() == ".ttf") {
            fs::copy_file(entry.path(), folder_ / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
    const std::optional<std::string> mono = fontBytes(kDejaVuFolder / "DejaVuSansMono.ttf");
    const std::optional<std::string> serif = fontBytes(kDejaVuFolder / "DejaVuSerif.ttf");
    if (!mono || !serif) {
        return;
    }
    // The family name (with spaces) and the PostScript name (without) are replaced separately,
    // each by a text of equal length: 16 characters for the family, 14 for the other.
    const std::string collected =
        renamedInFont(renamedInFont(*mono, "DejaVu Sans Mono", "Collected Family"), "DejaVuSansMono", "CollectedFaces");
    writeBytes(folder_ / "Collected.ttc", collectionOf(collected, 2));
    const std::string own =
        renamedInFont(renamedInFont(*serif, "DejaVu Serif", "Fixture Only"), "DejaVuSerif", "FixtureOnly");
    writeBytes(folder_ / "Plimo" / "FixtureOnly.ttf", own);

    const fs::path configuration = fs::path(home) / "test-fonts.conf";
    writeBytes(configuration, fontConfiguration({folder_}));
    // Must be set before the refresh below, which makes fontconfig read its configuration again.
    setenv("FONTCONFIG_FILE", configuration.c_str(), 1);
    available_ = refreshInstalledFonts();
}

std::string TestFonts::uniqueFont(const std::string& base) {
    const std::optional<std::string> bold = fontBytes(kDejaVuFolder / "DejaVuSans-Bold.ttf");
    // Ten characters is the length of "DejaVuSans", which `base` replaces; another length, or a
    // missing font, gives an empty string.
    if (!bold || base.size() != 10) {
        return {};
    }
    return renamedInFont(renamedInFont(*bold, "DejaVu Sans", "Plimo TestA"), "DejaVuSans", base);
}

}  // namespace plimo::test
