/*
 * Reads font faces from files and from bytes in memory and compares the names, index and face
 * count reported. Real fonts come from the installed DejaVu family, found by PostScript name;
 * tests that need one are skipped where it is missing. Whatever is not a readable face has to come
 * back as nullopt, not as an exception or a half-filled face.
 */
#include "Platform/Fonts/FontFile.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Fonts/FontLookup.hpp"

#include "tests/support/FontFiles.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

TEST(FontFile, ReadsTheNamesTheFileStates) {
    struct Case {
        std::string postScriptName;
        std::string family;
        std::string style;
        std::string fullName;
    };
    const Case cases[] = {
        {"DejaVuSans", "DejaVu Sans", "Book", "DejaVu Sans"},
        {"DejaVuSans-Bold", "DejaVu Sans", "Bold", "DejaVu Sans Bold"},
        {"DejaVuSansMono", "DejaVu Sans Mono", "Book", "DejaVu Sans Mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postScriptName);
        const std::optional<FontFace> installed = findFontByPostScriptName(c.postScriptName);
        if (!installed) {
            // Skipping returns from the whole test, so the cases after a missing font are not run
            // either.
            GTEST_SKIP() << c.postScriptName << " is not installed";
        }
        // A copy outside every font folder: the file is read, not looked up.
        const test::TempDir folder;
        // The neutral file name says nothing about the font, so the names must come from its
        // contents.
        const std::filesystem::path copy = folder / "font.ttf";
        std::filesystem::copy_file(installed->file, copy);

        const std::optional<FontFace> face = readFontFile(copy);
        ASSERT_TRUE(face.has_value());
        EXPECT_EQ(face->postScriptName, c.postScriptName);
        EXPECT_EQ(face->family, c.family);
        EXPECT_EQ(face->style, c.style);
        EXPECT_EQ(face->fullName, c.fullName);
        EXPECT_EQ(face->faceCount, 1);
        EXPECT_EQ(face->file, copy.string());
        EXPECT_EQ(face->index, 0);

        // The same bytes from memory name the same face, with no file.
        const std::string bytes = test::readFile(copy);
        // The bytes are viewed, not copied, so `bytes` has to outlive the call.
        const std::optional<FontFace> fromBytes =
            readFontData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_TRUE(fromBytes.has_value());
        EXPECT_EQ(fromBytes->postScriptName, c.postScriptName);
        EXPECT_EQ(fromBytes->fullName, c.fullName);
        EXPECT_EQ(fromBytes->file, "");
    }
}

TEST(FontFile, RefusesWhatIsNoFontFace) {
    const test::TempDir folder;
    // The extension promises a font; only the contents can show that there is none.
    test::writeFile(folder / "notes.ttf", "these bytes are no font");
    test::writeFile(folder / "empty.otf", "");
    EXPECT_EQ(readFontFile(folder / "notes.ttf"), std::nullopt);
    EXPECT_EQ(readFontFile(folder / "empty.otf"), std::nullopt);
    EXPECT_EQ(readFontFile(folder / "missing.ttf"), std::nullopt);
    EXPECT_EQ(readFontFile(folder.path()), std::nullopt);

    // The checks above need no installed font and so have already run when this one skips the
    // rest.
    const std::optional<FontFace> installed = findFontByPostScriptName("DejaVuSans");
    if (!installed) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    // Indexes start at 0, so 1 is the first one past the end here.
    EXPECT_EQ(readFontFile(installed->file, 1), std::nullopt);  // a single-face file
    EXPECT_EQ(readFontFile(installed->file, -1), std::nullopt);

    const std::string words = "these bytes are no font";
    EXPECT_EQ(readFontData(std::span(reinterpret_cast<const std::uint8_t*>(words.data()), words.size())), std::nullopt);
    // An empty span is refused like any other bytes that hold no font.
    EXPECT_EQ(readFontData({}), std::nullopt);
}

TEST(FontFile, CountsTheFacesOfACollection) {
    const std::optional<FontFace> installed = findFontByPostScriptName("DejaVuSans");
    if (!installed) {
        GTEST_SKIP() << "DejaVu Sans is not installed";
    }
    // Packs the same font three times into one collection. Index 1 picks the second face, yet
    // faceCount still tells all 3, and the full name stays that of the packed font.
    const std::string collection = test::collectionOf(test::readFile(installed->file), 3);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(collection.data()), collection.size());
    const std::optional<FontFace> second = readFontData(bytes, 1);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->faceCount, 3);
    EXPECT_EQ(second->fullName, "DejaVu Sans");
}

}  // namespace
}  // namespace plimo
