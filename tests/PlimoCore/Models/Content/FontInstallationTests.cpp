// Installing a text style's font into the user font folder and removing it again,
// over the tests' private fontconfig configuration (see TestFonts), whose font
// folders include "$XDG_DATA_HOME/fonts" and so the application's own folder.
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Fonts/FontListing.hpp"

#include "PlimoCore/Models/Catalog/AssetFileHandling.hpp"
#include "PlimoCore/Models/Catalog/InstalledFontProvider.hpp"
#include "PlimoCore/Models/Content/FontInstallation.hpp"

#include "tests/support/CatalogFixture.hpp"
#include "tests/support/FontFiles.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TestFonts.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The family and display name are the same for all tests. Only the font name and the type vary,
// because the installed path is built from these two.
json fontMeta(const std::string& fontName, const std::string& type) {
    return {
        {"family", "Plimo TestA"}, {"font_name", fontName}, {"display_name", "Plimo TestA Bold"}, {"extension", type}};
}

// The optional can be dereferenced unchecked, since `fontMeta` fills in all four required texts.
FontDescription description(const std::string& fontName, const std::string& type) {
    return *fontDescriptionFromMetaValue(fontMeta(fontName, type));
}

// Separators and control characters become "_", leading dots are dropped, and a name of which
// nothing is left gives no component.
TEST(SafeFileComponent, KeepsOneComponentInsideItsFolder) {
    struct Case {
        std::string name;
        std::optional<std::string> component;
    };
    // For "../x" the slash turns into "_" and the leading dots go, which leaves "_x". The name
    // with a zero byte needs its explicit length 3, since a plain literal would end at "a". In the
    // last case "é" takes two bytes, 256 in all; a cut at 255 would split it, so it goes entirely
    // and 254 bytes remain.
    const Case cases[] = {
        {"Logo", "Logo"},
        {"../x", "_x"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there", "tab_here"},
        {"..", std::nullopt},
        {".", std::nullopt},
        {" . . ", std::nullopt},
        {"", std::nullopt},
        {".hidden", "hidden"},
        {"/etc/passwd", "_etc_passwd"},
        {"Brand Logo.final", "Brand Logo.final"},
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(254, 'a') + "é", std::string(254, 'a')},  // never half a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeFileComponent(c.name), c.component);
    }
    // The second argument is the limit in bytes; the cases above show 255 when it is left out.
    EXPECT_EQ(safeFileComponent("abcdef", 3), "abc");
}

TEST(InstalledFontPath, HyphensForSpacesAndALowerCaseWhitelistedExtension) {
    // The paths are only computed and compared, so this folder need not exist.
    const fs::path folder = "/fonts/Plimo";
    struct Case {
        std::string fontName;
        std::string type;
        std::optional<fs::path> path;
    };
    // The extension is matched without regard to case but is not trimmed, so "otf " is refused.
    // The name goes through the same replacement as above, while dots inside it stay. In the long
    // case ".woff2" takes 6 bytes, so the name is cut to 249 and the whole file name keeps to 255.
    const Case cases[] = {
        {"My Font Bold", "OTF", folder / "My-Font-Bold.otf"},
        {"Inter-Bold", "TTF", folder / "Inter-Bold.ttf"},
        {"Inter", "ttc", folder / "Inter.ttc"},
        {"Inter", "Woff", folder / "Inter.woff"},
        {"Inter", "woff2", folder / "Inter.woff2"},
        {"Inter", "desktop", std::nullopt},
        {"Inter", "", std::nullopt},
        {"Inter", "otf ", std::nullopt},
        {"Inter", "/../../x", std::nullopt},
        {"../x", "otf", folder / "_x.otf"},
        {"a/b", "otf", folder / "a_b.otf"},
        {std::string("a\0b", 3), "otf", folder / "a_b.otf"},
        {"..", "otf", std::nullopt},
        {"/home/me/.config/autostart/evil", "ttf", folder / "_home_me_.config_autostart_evil.ttf"},
        {std::string(300, 'a'), "woff2", folder / (std::string(249, 'a') + ".woff2")},  // 255 bytes in all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fontName + " / " + c.type);
        EXPECT_EQ(installedFontPath(description(c.fontName, c.type), folder), c.path);
    }
}

// The font folder and fontconfig's view of it outlive a single test, so each test has to leave
// both as it found them.
class FontInstallationTest : public CatalogFixture {
protected:
    void SetUp() override {
        // One test relies on DejaVu Sans being known to fontconfig. Skipping in SetUp keeps the
        // test body from running at all.
        if (!TestFonts::use().available()) {
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        }
    }
    // The files go first and fontconfig rescans afterwards; the other way round it would still
    // list the removed fonts. The error code overload keeps `remove_all` from throwing, which in a
    // destructor would end the process.
    ~FontInstallationTest() override {
        std::error_code ignored;
        fs::remove_all(dataHome() / "fonts", ignored);
        refreshInstalledFonts();
    }

    static fs::path dataHome() { return Config::applicationSupportURL(); }
    static fs::path fontFolder() { return dataHome() / "fonts" / "Plimo"; }

    // A downloaded text style whose font is `fontName` of `type`, its file holding `bytes`.
    std::shared_ptr<Asset> textStyle(const std::string& id, const std::string& fontName, const std::string& type,
                                     const std::string& bytes) {
        auto asset = makeAsset(id, AssetType::textStyle);
        // The name of the installed file comes from this metadata, its content from the stored
        // bytes. The two need not agree, which some tests make use of.
        asset->setMetaValue(fontMeta(fontName, type), AssetMeta::Key::font);
        storeFile(*asset, bytes);
        return asset;
    }

    // Success gives an empty text, so comparing with an expected message also fails when the call
    // unexpectedly succeeded.
    static std::string message(const Result<void>& result) { return result.ok() ? "" : result.error()->message; }

    LoggerReset loggerReset;
};

TEST_F(FontInstallationTest, AnInstalledFontIsFoundAtOnceAndGoneAfterRemoval) {
    const std::string bytes = TestFonts::uniqueFont("PlimoInstA");
    // The font name has to be the one inside the generated font, the tag followed by "-Bold", or
    // fontconfig would not find it after the installation.
    auto asset = textStyle("A1", "PlimoInstA-Bold", "TTF", bytes);
    // This one description is asked before and after each step, so its answers have to be looked
    // up on every call and not kept from the first.
    const FontDescription font = *asset->fontDescription();
    EXPECT_FALSE(font.isInstalled());
    EXPECT_FALSE(font.installedByPlimo());

    ASSERT_TRUE(asset->installFont().ok());
    EXPECT_EQ(readFile(fontFolder() / "PlimoInstA-Bold.ttf"), bytes);
    EXPECT_TRUE(font.isInstalled());  // fontconfig rescanned in this process
    EXPECT_TRUE(font.installedByPlimo());
    // Fonts installed for text styles are not offered as new ones.
    const InstalledFontProvider provider;
    for (const FontFamily& family : provider.allFamilies()) {
        EXPECT_NE(family.name, "Plimo TestA");
    }

    ASSERT_TRUE(asset->uninstallFont().ok());
    EXPECT_FALSE(fs::exists(fontFolder() / "PlimoInstA-Bold.ttf"));
    EXPECT_FALSE(font.isInstalled());
    EXPECT_FALSE(font.installedByPlimo());
}

TEST_F(FontInstallationTest, AFileAlreadyAtThePathIsKept) {
    // The content is no font, so fontconfig does not know the name. That matters because
    // `installFont` succeeds early for a known font and would never come to the occupied path.
    writeFile(fontFolder() / "PlimoInstB-Bold.ttf", "the user's own file");
    auto asset = textStyle("A1", "PlimoInstB-Bold", "ttf", TestFonts::uniqueFont("PlimoInstB"));
    // The capture encloses just the one call, so the text holds nothing but what the installation
    // printed.
    testing::internal::CaptureStdout();
    const Result<void> result = asset->installFont();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(printed.starts_with("Failed to install font: ")) << printed;
    EXPECT_EQ(readFile(fontFolder() / "PlimoInstB-Bold.ttf"), "the user's own file");
    EXPECT_EQ(listTree(fontFolder()), std::set<std::string>{"PlimoInstB-Bold.ttf"});  // no temporary left
}

TEST_F(FontInstallationTest, AFontKnownFromElsewhereIsNeitherCopiedNorRemoved) {
    // The name belongs to a system font while the stored file holds a different one. Whether a
    // font counts as installed is decided by name, so the file plays no part.
    auto asset = textStyle("A1", "DejaVuSans", "ttf", TestFonts::uniqueFont("PlimoInstC"));
    const FontDescription font = *asset->fontDescription();
    ASSERT_TRUE(font.isInstalled());

    // A font that is already available counts as success although nothing was copied. Success of
    // `installFont` therefore does not imply `installedByPlimo`.
    EXPECT_TRUE(asset->installFont().ok());
    EXPECT_FALSE(font.installedByPlimo());
    EXPECT_TRUE(listTree(fontFolder()).empty());

    testing::internal::CaptureStdout();
    const Result<void> removal = asset->uninstallFont();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message(removal), "Only fonts installed by Plimo can be removed");
    // The line is printed because the font is installed, though not by the application. For a font
    // that is not known at all the same error comes without a line, as the next test shows.
    EXPECT_EQ(printed, "Failed to uninstall font: Only fonts installed by Plimo can be removed\n");
    EXPECT_TRUE(font.isInstalled());
}

// Right after an installation fontconfig may not report the font yet (here: it
// never will, the file is no font); the file at the application's path is removed all the same.
TEST_F(FontInstallationTest, RemovalNeedsOnlyTheFileAtTheApplicationsPath) {
    // `installFont` would refuse this asset for its type. `uninstallFont` asks for neither type
    // nor download, only for the font metadata and the file.
    auto asset = makeAsset("A1", AssetType::png);  // neither a text style nor downloaded
    // The space becomes a hyphen and the extension lower case, which gives the name of the file
    // written next.
    asset->setMetaValue(fontMeta("PlimoInstD Bold", "OTF"), AssetMeta::Key::font);
    writeFile(fontFolder() / "PlimoInstD-Bold.otf", "not yet seen by fontconfig");
    const FontDescription font = *asset->fontDescription();
    // The two questions have different sources: `installedByPlimo` looks for the file at the
    // application's path, `isInstalled` asks fontconfig. Either can be true without the other.
    EXPECT_TRUE(font.installedByPlimo());
    EXPECT_FALSE(font.isInstalled());

    ASSERT_TRUE(asset->uninstallFont().ok());
    EXPECT_FALSE(font.installedByPlimo());
    EXPECT_TRUE(listTree(fontFolder()).empty());

    // Nothing there and nothing known: a failure, but no line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(message(asset->uninstallFont()), "Only fonts installed by Plimo can be removed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Each asset fails exactly one condition and meets the others, so the message shows which check
// refused it.
TEST_F(FontInstallationTest, MissingPreconditionsChangeNothing) {
    const std::string bytes = TestFonts::uniqueFont("PlimoInstE");
    auto notDownloaded = textStyle("A1", "PlimoInstE-Bold", "ttf", bytes);
    // `textStyle` hands out a downloaded asset, so the flag is taken back here.
    notDownloaded->setIsDownloaded(false);
    auto image = makeAsset("A2", AssetType::png);
    // With a font and the download flag set, the type is the only thing wrong with this asset.
    image->setMetaValue(fontMeta("PlimoInstE-Bold", "ttf"), AssetMeta::Key::font);
    image->setIsDownloaded(true);
    auto fontless = makeAsset("A3", AssetType::textStyle);
    fontless->setIsDownloaded(true);

    EXPECT_EQ(message(notDownloaded->installFont()), "The font file is not downloaded");
    EXPECT_EQ(message(image->installFont()), "The asset is not a text style");
    EXPECT_EQ(message(fontless->installFont()), "The text style has no font");
    // The font metadata is the one condition that removal shares with installation.
    EXPECT_EQ(message(fontless->uninstallFont()), "The text style has no font");
    EXPECT_TRUE(listTree(fontFolder()).empty());
}

TEST_F(FontInstallationTest, TheFolderIsMadeOnFirstReadAndItsAbsenceFailsInstallation) {
    fs::remove_all(dataHome() / "fonts");
    // Merely asking creates the folder; the answer is no because the new folder is empty.
    EXPECT_FALSE(description("PlimoInstF-Bold", "ttf").installedByPlimo());
    EXPECT_TRUE(fs::is_directory(fontFolder()));

    // A file where the user font folder should be: the folder cannot be made.
    fs::remove_all(dataHome() / "fonts");
    // A plain file in the way stops the folder from being created even for root, whom missing
    // write permission would not stop.
    writeFile(dataHome() / "fonts", "not a folder");
    auto asset = textStyle("A1", "PlimoInstF-Bold", "ttf", TestFonts::uniqueFont("PlimoInstF"));
    testing::internal::CaptureStdout();
    const Result<void> result = asset->installFont();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(message(result), "The font folder cannot be created");
    EXPECT_EQ(printed, "Failed to install font: The font folder cannot be created\n");
    // A folder that cannot be made reads as "not installed", without an exception.
    EXPECT_FALSE(asset->fontDescription()->installedByPlimo());
    EXPECT_EQ(readFile(dataHome() / "fonts"), "not a folder");
}

TEST_F(FontInstallationTest, NamesFromOutsideNeverReachBeyondTheFolder) {
    // These are the files that "../victim" and "../../victim" would hit if the names were joined
    // to the font folder as they stand.
    writeFile(dataHome() / "fonts" / "victim.otf", "someone else's font");
    writeFile(dataHome() / "victim.otf", "someone else's file");
    // Taken after the victims are written and before the first asset is made, so the later
    // comparison sees whatever the loop adds.
    const std::set<std::string> before = listTree(dataHome());
    const std::string bytes = TestFonts::uniqueFont("PlimoInstG");
    // The name and the type are both tried as a way out of the folder, by parent steps, an
    // absolute path, a separator and a zero byte.
    const std::pair<std::string, std::string> crafted[] = {
        {"../victim", "otf"}, {"../../victim", "otf"}, {"..", "otf"},        {"/tmp/evil", "ttf"},
        {"a/b", "otf"},       {"victim", "desktop"},   {"victim", "../otf"}, {std::string("x\0y", 3), "otf"},
    };
    int id = 0;
    for (const auto& [name, type] : crafted) {
        SCOPED_TRACE(name + " / " + type);
        // Every asset gets its own identifier, from C1 to C8, so none replaces the one before it.
        auto asset = textStyle("C" + std::to_string(++id), name, type, bytes);
        // The second removal meets a path that the first has already cleared. The output is
        // captured only to keep it out of the test log.
        testing::internal::CaptureStdout();
        (void)asset->installFont();
        (void)asset->uninstallFont();
        (void)asset->uninstallFont();
        testing::internal::GetCapturedStdout();
        // Checked in every round, so the trace names the pair that did the damage.
        EXPECT_EQ(readFile(dataHome() / "fonts" / "victim.otf"), "someone else's font");
        EXPECT_EQ(readFile(dataHome() / "victim.otf"), "someone else's file");
    }
    // Everything that changed lies inside the application's font folder or is the
    // test's own catalogue.
    for (const std::string& path : listTree(dataHome())) {
        // Only new paths are judged here. A lost or changed victim has already shown in the loop.
        if (!before.contains(path)) {
            EXPECT_TRUE(path.starts_with("fonts/Plimo") || path.starts_with("catalog-")) << path;
        }
    }
    // Joining an absolute path with `/` discards the folder in front of it, so "/tmp/evil" would
    // land exactly here if it were not cleaned first.
    EXPECT_FALSE(fs::exists("/tmp/evil.ttf"));
}

// A copy that fails midway (a full disk, a killed process) leaves no partial font
// at the installed path; a later look finds either nothing or the whole file.
TEST_F(FontInstallationTest, AnInterruptedInstallationLeavesNoPartialFont) {
    const fs::path source = folder / "big.ttf";
    // At 8 MiB the file is far above the limit set below, and its copy takes long enough for a
    // kill to fall into the middle.
    const std::string big(8 * 1024 * 1024, 'f');
    writeFile(source, big);
    const FontDescription font = description("PlimoKill-Bold", "ttf");
    const fs::path installed = fontFolder() / "PlimoKill-Bold.ttf";
    (void)font.installedByPlimo();  // makes the folder

    // The file size limit applies to a whole process, so it is set in a child and the test's own
    // writes stay unlimited.
    const pid_t full = ::fork();
    ASSERT_GE(full, 0);
    if (full == 0) {
        // By default this signal ends the process, and the error path of the installation would
        // never run.
        std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG, as on a full disk
        // Writing stops after 64 KiB, a small part of the 8 MiB. The child leaves through `_exit`,
        // so it runs none of the exit handlers and flushes none of the buffers copied from the
        // test process.
        const rlimit limit{64 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(installFontFile(font, source).ok() ? 0 : 3);
    }
    int status = 0;
    ::waitpid(full, &status, 0);
    // Exit code 3 stands for a reported failure. Code 0 would mean that the installation claimed
    // success, and death by a signal is no exit at all.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    // The child was still running when the copy failed, so it has to have removed its temporary
    // file as well.
    EXPECT_TRUE(listTree(fontFolder()).empty());

    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        // Installing and removing in turn keeps a copy under way nearly all the time, so the kill
        // can come at any point of either.
        while (true) {
            (void)installFontFile(font, source);
            (void)uninstallFontFile(font);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Both outcomes are right, depending on where the kill fell. The rest of the folder is not
    // checked, because a killed process has no chance to remove its temporary file.
    if (fs::exists(installed)) {
        EXPECT_EQ(fs::file_size(installed), big.size());
        EXPECT_EQ(readFile(installed), big);
    }
}

}  // namespace
}  // namespace plimo::test
