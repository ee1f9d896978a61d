#include "Platform/Fonts/FontFile.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Fonts/FontLookup.hpp"

#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

TEST(FontFile, ReadsTheNamesTheFileStates) {
    struct Case {
        std::string postScriptName;
        std::string family;
        std::string style;
    };
    const Case cases[] = {
        {"DejaVuSans", "DejaVu Sans", "Book"},
        {"DejaVuSans-Bold", "DejaVu Sans", "Bold"},
        {"DejaVuSansMono", "DejaVu Sans Mono", "Book"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postScriptName);
        const std::optional<FontFace> installed = findFontByPostScriptName(c.postScriptName);
        if (!installed) {
            GTEST_SKIP() << c.postScriptName << " is not installed";
        }
        // A copy outside every font folder: the file is read, not looked up.
        const test::TempDir folder;
        const std::filesystem::path copy = folder / "font.ttf";
        std::filesystem::copy_file(installed->file, copy);

        const std::optional<FontFace> face = readFontFile(copy);
        ASSERT_TRUE(face.has_value());
        EXPECT_EQ(face->postScriptName, c.postScriptName);
        EXPECT_EQ(face->family, c.family);
        EXPECT_EQ(face->style, c.style);
        EXPECT_EQ(face->file, copy.string());
        EXPECT_EQ(face->index, 0);
    }
}

TEST(FontFile, RefusesWhatIsNoFontFace) {
    const test::TempDir folder;
    test::writeFile(folder / "notes.ttf", "these bytes are no font");
    test::writeFile(folder / "empty.otf", "");
    EXPECT_EQ(readFontFile(folder / "notes.ttf"), std::nullopt);
    EXPECT_EQ(readFontFile(folder / "empty.otf"), std::nullopt);
    EXPECT_EQ(readFontFile(folder / "missing.ttf"), std::nullopt);
    EXPECT_EQ(readFontFile(folder.path()), std::nullopt);

    const std::optional<FontFace> installed = findFontByPostScriptName("DejaVuSans");
    if (!installed) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    EXPECT_EQ(readFontFile(installed->file, 1), std::nullopt);  // a single-face file
    EXPECT_EQ(readFontFile(installed->file, -1), std::nullopt);
}

}  // namespace
}  // namespace plimo
