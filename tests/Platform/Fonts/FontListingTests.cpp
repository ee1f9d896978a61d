/*
 * Checks how installed fonts are grouped into families, ordered, typed and refreshed, using a
 * prepared set of test fonts. The fixture sets that font set up before each of its tests and skips
 * them when the DejaVu fonts are missing. The listing is a snapshot: a font file written or
 * removed counts only after refreshInstalledFonts(), so tests that change files refresh before
 * they look again. The last test lets several threads list fonts while another keeps refreshing.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "Platform/Fonts/FontFileType.hpp"
#include "Platform/Fonts/FontListing.hpp"

#include "tests/support/FontFiles.hpp"
#include "tests/support/TestFonts.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

class FontListingTest : public testing::Test {
protected:
    // A skip in SetUp() keeps the test body from running, so the tests can rely on the fonts being
    // there.
    void SetUp() override {
        if (!test::TestFonts::use().available()) {
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        }
    }

    // Returns a pointer into `families`, valid only as long as that vector lives unchanged, or
    // null when no family has exactly this name.
    static const InstalledFamily* family(const std::vector<InstalledFamily>& families, const std::string& name) {
        const auto found = std::find_if(families.begin(), families.end(),
                                        [&](const InstalledFamily& family) { return family.name == name; });
        return found == families.end() ? nullptr : &*found;
    }

    // Keeps the order of `faces`, so that callers can check the order as well as the names.
    static std::vector<std::string> postScriptNames(const std::vector<FontFace>& faces) {
        std::vector<std::string> names;
        for (const FontFace& face : faces) {
            names.push_back(face.postScriptName);
        }
        return names;
    }

    static fs::path userFonts() { return fs::path(std::getenv("XDG_DATA_HOME")) / "fonts"; }
};

TEST_F(FontListingTest, FamiliesAreSortedEachWithItsRegularFace) {
    const std::vector<InstalledFamily> families = installedFamilies();
    std::vector<std::string> names;
    for (const InstalledFamily& family : families) {
        names.push_back(family.name);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));  // the fixture's names differ in letters, not case
    // The condensed faces also carry the family "DejaVu Sans Condensed"; the first
    // English name wins, so they join "DejaVu Sans".
    EXPECT_EQ(family(families, "DejaVu Sans Condensed"), nullptr);

    struct Case {
        std::string family;
        std::string postScriptName;
        std::string file;
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVuSans", "DejaVuSans.ttf"},  // not ExtraLight, Oblique or Condensed
        {"DejaVu Serif", "DejaVuSerif", "DejaVuSerif.ttf"},
        {"Collected Family", "CollectedFaces", "Collected.ttc"},
        {"Fixture Only", "FixtureOnly", "FixtureOnly.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const InstalledFamily* found = family(families, c.family);
        ASSERT_NE(found, nullptr);
        ASSERT_FALSE(found->faces.empty());
        // The first face stands for the family, so it has to be the regular one.
        const FontFace& regular = found->faces.front();
        EXPECT_EQ(regular.postScriptName, c.postScriptName);
        // Only the last path component is compared; the folder depends on where the fonts are
        // installed.
        EXPECT_EQ(fs::path(regular.file).filename(), c.file);
        EXPECT_EQ(regular.format, "TrueType");
    }
    // Every face comes with its family, the regular one first.
    const InstalledFamily* sans = family(families, "DejaVu Sans");
    ASSERT_NE(sans, nullptr);
    std::vector<std::string> listed;
    for (const FontFace& face : sans->faces) {
        EXPECT_EQ(face.family, "DejaVu Sans");
        listed.push_back(face.postScriptName);
    }
    std::vector<std::string> members;
    for (const FontFace& face : familyMembers("DejaVu Sans")) {
        members.push_back(face.postScriptName);
    }
    // Both lists are sorted because only their membership is compared here; the order of members
    // has a test of its own.
    std::sort(listed.begin(), listed.end());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(listed, members);
}

TEST_F(FontListingTest, MembersComeInWeightSlantWidthOrder) {
    // Weight decides first, then slant, then width. Within the book weight the two upright faces
    // come before the two oblique ones, and in each pair the condensed face comes first; the four
    // bold faces repeat that pattern after them.
    EXPECT_EQ(
        postScriptNames(familyMembers("DejaVu Sans")),
        (std::vector<std::string>{"DejaVuSans-ExtraLight", "DejaVuSansCondensed", "DejaVuSans",
                                  "DejaVuSansCondensed-Oblique", "DejaVuSans-Oblique", "DejaVuSansCondensed-Bold",
                                  "DejaVuSans-Bold", "DejaVuSansCondensed-BoldOblique", "DejaVuSans-BoldOblique"}));
    const std::vector<FontFace> collected = familyMembers("Collected Family");
    // Stops the test on a wrong count, since the lines below index both elements.
    ASSERT_EQ(collected.size(), 2U);
    EXPECT_EQ(collected[0].index, 0);
    EXPECT_EQ(collected[1].index, 1);

    // Only the exact name that the family listing shows opens a family.
    EXPECT_TRUE(familyMembers("dejavu sans").empty());
    EXPECT_TRUE(familyMembers("DejaVu Sans Condensed").empty());
    EXPECT_TRUE(familyMembers("No Such Family").empty());
    EXPECT_TRUE(familyMembers("").empty());
}

TEST(FontFileType, ComesFromExtensionFormatAndIndex) {
    struct Case {
        const char* file;
        const char* format;
        int index;
        std::string_view type;
    };
    // The extension and the format decide together: .otf is OpenType even with TrueType outlines,
    // while .ttf becomes OpenType with CFF and a plain font with PCF. A named instance sits in the
    // upper 16 bits of the index: 3 << 16 is 196608, whose lower 16 bits are 0, so it is still the
    // first face. Index 1 is a later face, which makes even a .ttf a collection. Without a file
    // there is no type.
    const Case cases[] = {
        {"/f/A.otf", "CFF", 0, kOpenTypeFontType},
        {"/f/A.OTF", "TrueType", 0, kOpenTypeFontType},
        {"/f/A.ttf", "TrueType", 0, kTrueTypeFontType},
        {"/f/A.TTF", "", 0, kTrueTypeFontType},  // read from a file: the extension decides
        {"/f/A.ttf", "CFF", 0, kOpenTypeFontType},
        {"/f/A.ttf", "TrueType", 3 << 16, kTrueTypeFontType},  // a named instance, not a later face
        {"/f/A.ttf", "TrueType", 1, "public.truetype-collection-font"},
        {"/f/A.ttc", "TrueType", 0, "public.truetype-collection-font"},
        {"/f/A.otc", "CFF", 0, "public.truetype-collection-font"},
        {"/f/A.woff", "TrueType", 0, "org.w3.woff"},
        {"/f/A.woff2", "CFF", 0, "org.w3.woff2"},
        {"/f/A.pfb", "Type 1", 0, "com.adobe.postscript-font"},
        {"/f/A.pcf.gz", "PCF", 0, "public.font"},
        {"/f/A.ttf", "PCF", 0, "public.font"},
        {"", "TrueType", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.format + " " + std::to_string(c.index));
        // Just these three fields are filled in, so the type cannot depend on the font's names.
        FontFace face;
        face.file = c.file;
        face.format = c.format;
        face.index = c.index;
        EXPECT_EQ(fontFileType(face), c.type);
        // Only the two single-font types are supported; collections, WOFF, Type 1 and the rest are
        // not.
        EXPECT_EQ(isSupportedFontType(fontFileType(face)), c.type == kOpenTypeFontType || c.type == kTrueTypeFontType);
    }
}

TEST_F(FontListingTest, ARefreshSeesFontsWrittenAndRemovedSince) {
    const fs::path file = userFonts() / "Refresh" / "Listed.ttf";
    // The font is built under a name of its own, so no installed font can answer the lookups
    // below.
    test::writeBytes(file, test::TestFonts::uniqueFont("PlimoListA"));
    EXPECT_EQ(findFontByPostScriptName("PlimoListA-Bold"), std::nullopt);  // not read yet

    ASSERT_TRUE(refreshInstalledFonts());
    const std::optional<FontFace> found = findFontByPostScriptName("PlimoListA-Bold");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->file, file.string());

    fs::remove(file);
    // A refresh must also drop fonts whose file is gone, not just add new ones.
    ASSERT_TRUE(refreshInstalledFonts());
    EXPECT_EQ(findFontByPostScriptName("PlimoListA-Bold"), std::nullopt);
}

TEST_F(FontListingTest, AFontTheProgramLoadsItselfIsNotInstalled) {
    // As a toolkit loads a text style's font file to draw its sample.
    const fs::path file = userFonts().parent_path() / "Loaded" / "Own.ttf";
    // The file goes beside the user's font folder, not into it, so a scan of that folder does not
    // find it.
    test::writeBytes(file, test::TestFonts::uniqueFont("PlimoListB"));
    // Null means the current configuration. Fontconfig keeps fonts added this way in a set apart
    // from the system's, and the lookup must leave that set out.
    ASSERT_EQ(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())), FcTrue);
    EXPECT_EQ(findFontByPostScriptName("PlimoListB-Bold"), std::nullopt);
    // Empties the application's set again, so that later tests in this process do not meet the
    // font.
    FcConfigAppFontClear(nullptr);
}

class FontListingConcurrency : public FontListingTest {};

// A refresh replaces fontconfig's configuration; listings on other threads must
// never read the one being freed (AddressSanitizer and ThreadSanitizer watch).
TEST_F(FontListingConcurrency, ListingsRunSafelyWhileFontsAreRefreshed) {
    std::atomic<bool> done = false;
    std::atomic<int> listings = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            // Each reader goes on listing until told to stop, so its lookups can fall before,
            // during or after a refresh; each one must still find fonts.
            while (!done) {
                EXPECT_FALSE(installedFaces().empty());
                EXPECT_TRUE(findFontByPostScriptName("DejaVuSans").has_value());
                ++listings;
            }
        });
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(refreshInstalledFonts());
    }
    // The refreshes may be over before the readers have properly started. Waiting for ten listings
    // makes sure that the readers did some work before they are stopped.
    while (listings < 10) {
        std::this_thread::yield();
    }
    done = true;
    // The readers hold references to `done` and `listings`, so they must end before those go out
    // of scope; destroying a thread that was not joined would also terminate the program.
    for (std::thread& reader : readers) {
        reader.join();
    }
}

}  // namespace
}  // namespace plimo
