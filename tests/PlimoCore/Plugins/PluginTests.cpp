/*
 * Installs and updates a plug-in bundle between throwaway folders and checks which version ends up
 * installed, what is refused, and that a failed copy leaves the old bundle in place. The fixture
 * points the shared settings for host and resources at its temp folder, where carry puts the
 * bundle to install; makeBundle can plant an earlier copy in the plug-in folder. A marker file
 * reading "new" or "old" tells the two apart afterwards. Log lines and bus messages are the other
 * evidence the tests read.
 */
#include "PlimoCore/Plugins/Plugin.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "tests/support/BusListener.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// A resource folder with a plug-in of a chosen version, a host program, and the
// plug-in folder under the test home, emptied for each test.
class PluginInstallation : public testing::Test {
protected:
    // The plug-in folder lies outside the temp folder, so a copy from an earlier test would still
    // be there unless removed here. The host script needs its execute right, since a file without
    // one does not count as an installed host.
    PluginInstallation() {
        Logger::addDestination(logged);
        fs::remove_all(pluginFolder());
        writeFile(folder / "host", "#!/bin/sh\n");
        fs::permissions(folder / "host", fs::perms::owner_all);
        Config::settings()->set("sketch-host-path", (folder / "host").string());
        Config::settings()->set("resource-directory", (folder / "resources").string());
    }
    // The settings are shared beyond this fixture. They are removed in the destructor body, which
    // runs before the members are destroyed, so they never point into a temp folder that has
    // already gone.
    ~PluginInstallation() override {
        Config::settings()->remove("sketch-host-path");
        Config::settings()->remove("resource-directory");
    }

    static fs::path pluginFolder() { return Config::applicationSupportURL() / "plimo-sketch-host" / "Plugins"; }
    static fs::path installed() { return pluginFolder() / "Plimo.sketchplugin"; }

    // A plug-in bundle at `bundle` with `version` (none: no version file) and a marker file.
    static void makeBundle(const fs::path& bundle, std::optional<std::string> version, const std::string& marker) {
        fs::create_directories(bundle / "Contents" / "Sketch");
        writeFile(bundle / "Contents" / "Sketch" / "marker", marker);
        // An empty optional leaves the file out altogether, which is a different case from a
        // version file whose text is no number.
        if (version) {
            writeFile(bundle / "Contents" / "Sketch" / "version", *version);
        }
    }
    void carry(const std::string& version) { makeBundle(folder / "resources" / "Plimo.sketchplugin", version, "new"); }
    static std::string installedMarker() { return readFile(installed() / "Contents" / "Sketch" / "marker"); }
    // Matches part of a line, among all messages recorded since the fixture was built, so a test
    // can look for them after several calls.
    bool logged_(std::string_view text) const {
        const auto messages = logged->messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    TempDir folder;
    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>();
};

TEST_F(PluginInstallation, InstallAndUpdateFollowTheVersions) {
    struct Case {
        const char* name;
        std::optional<std::string> installedVersion;  // "none": nothing installed
        bool update;
        // Text, so that one column can hold both the bool of an update and the PluginResult of an
        // install.
        std::string resultText;
        std::string markerAfter;
        int posts;
    };
    // The carried version is 3 throughout. An update replaces a copy whose version differs in
    // either direction, so 5 goes down to 3, and one whose version cannot be read; " 3\n" still
    // reads as 3 and is left alone. An install replaces even an equal version.
    const Case cases[] = {
        {"install fresh", "none", false, "installed", "new", 1},
        {"install over any copy", "3", false, "updated", "new", 1},
        {"update without a copy", "none", true, "false", "", 0},
        {"update at the same version", " 3\n", true, "false", "old", 0},
        {"update a higher version down", "5", true, "true", "new", 1},
        {"update a copy without version file", std::nullopt, true, "true", "new", 1},
        {"update a copy whose version is no number", "three", true, "true", "new", 1},
    };
    carry("3");
    EXPECT_EQ(Plugin::resourceVersion(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusListener bus;
        // Removes the folder itself too, so the later is_directory check shows that the call made
        // it, even when nothing was installed.
        fs::remove_all(pluginFolder());
        // An empty optional also compares unequal to "none", so that case does get a bundle, only
        // without a version file.
        if (c.installedVersion != "none") {
            makeBundle(installed(), c.installedVersion, "old");
        }
        std::string result;
        if (c.update) {
            result = Plugin::updateSketchPluginIfNeeded() ? "true" : "false";
        } else {
            result = Plugin::installSketchPlugin() == Plugin::PluginResult::installed ? "installed" : "updated";
        }
        EXPECT_EQ(result, c.resultText);
        EXPECT_EQ(fs::exists(installed()) ? installedMarker() : "", c.markerAfter);
        EXPECT_TRUE(fs::is_directory(pluginFolder()));
        // Counts the entries beside the bundle as well: one when a copy is installed, none
        // otherwise.
        EXPECT_EQ(std::distance(fs::directory_iterator(pluginFolder()), fs::directory_iterator()),
                  fs::exists(installed()) ? 1 : 0)
            << "no staging copy is left behind";
        if (bus.available()) {
            // An expected message gets up to 5000 ms to arrive; where none is expected, 200 ms is
            // the window in which a stray one would show up.
            const auto received = bus.received(c.posts, std::chrono::milliseconds(c.posts > 0 ? 5000 : 200));
            EXPECT_EQ(received, std::vector<std::string>(c.posts, "DidInstallPlugin com.plimoapp.Plimo"));
        }
    }
    // The recorder gathers lines over the whole loop, so these come from different rows; "from
    // version 5 to 3", for example, belongs to the row that starts with 5.
    EXPECT_TRUE(logged_("Not updating Sketch plugin. Not previously installed."));
    EXPECT_TRUE(logged_("Current Sketch plugin already installed (3)"));
    EXPECT_TRUE(logged_("Updating Sketch plugin from version 5 to 3"));
    EXPECT_TRUE(logged_("error reading version file ["));
}

TEST_F(PluginInstallation, AMissingHostOrResourceRefusesBeforeTouchingAnything) {
    carry("3");
    makeBundle(installed(), "1", "old");
    Config::settings()->set("sketch-host-path", (folder / "missing").string());
    EXPECT_FALSE(Plugin::isSketchInstalled());
    for (const bool update : {false, true}) {
        try {
            // The two calls return different types, so both arms are cast to void to make the
            // conditional expression valid.
            update ? (void)Plugin::updateSketchPluginIfNeeded() : (void)Plugin::installSketchPlugin();
            ADD_FAILURE() << "no host, yet it installed";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), Plugin::PluginError::applicationNotFound);
        }
    }
    // This host exists, unlike the one before, and lacks just the execute right.
    writeFile(folder / "not-executable", "#!/bin/sh\n");
    fs::permissions(folder / "not-executable", fs::perms::owner_read);
    Config::settings()->set("sketch-host-path", (folder / "not-executable").string());
    EXPECT_FALSE(Plugin::isSketchInstalled()) << "a file without execute rights is no program";

    // With a working host back in place, the resource folder, which was never created, is the only
    // thing left to refuse on.
    Config::settings()->set("sketch-host-path", (folder / "host").string());
    Config::settings()->set("resource-directory", (folder / "empty").string());
    try {
        (void)Plugin::installSketchPlugin();
        ADD_FAILURE() << "no resource, yet it installed";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), Plugin::PluginError::pluginNotFound);
    }
    EXPECT_TRUE(logged_("Unable to find sketch plugin in bundle"));
    EXPECT_EQ(Plugin::resourceVersion(), 0);
    // The version 1 copy has outlived three refused calls: an update, an install without a host,
    // and an install without a resource.
    EXPECT_EQ(installedMarker(), "old");
}

#ifdef PLIMO_SKETCH_HOST_PATH
// A program of a build folder finds the host of the same build, as Plimo finds
// the one scripts/run builds, without the setting; the setting still decides.
TEST_F(PluginInstallation, WithoutTheSettingTheHostOfTheSameBuildIsFound) {
    Config::settings()->remove("sketch-host-path");
    EXPECT_EQ(Plugin::hostProgram(), fs::path(PLIMO_SKETCH_HOST_PATH));
    EXPECT_TRUE(Plugin::isSketchInstalled());
    carry("4");
    EXPECT_EQ(Plugin::installSketchPlugin(), Plugin::PluginResult::installed);
    // The path does not exist, yet it is returned as it stands: a wrong setting is not replaced by
    // the host of the build.
    Config::settings()->set("sketch-host-path", (folder / "elsewhere").string());
    EXPECT_EQ(Plugin::hostProgram(), folder / "elsewhere");
    EXPECT_FALSE(Plugin::isSketchInstalled());
}
#endif

TEST_F(PluginInstallation, AskingWhetherItIsInstalledMakesThePluginFolder) {
    EXPECT_FALSE(fs::exists(pluginFolder()));
    EXPECT_FALSE(Plugin::isSketchPluginInstalled());
    EXPECT_TRUE(fs::is_directory(pluginFolder()));
    fs::remove_all(pluginFolder());
    fs::create_directories(pluginFolder().parent_path());
    // With a plain file at that path the folder cannot be made, and the question must still be
    // answered with false instead of an exception.
    writeFile(pluginFolder(), "a file where the folder belongs");
    EXPECT_FALSE(Plugin::isSketchPluginInstalled());
}

TEST_F(PluginInstallation, AFailedCopyKeepsTheInstalledPlugin) {
    carry("4");
    // A named pipe is no regular file, folder or link, so copying the bundle fails on it. Versions
    // 4 and 2 differ, which makes the update try the copy instead of returning early.
    ASSERT_EQ(::mkfifo((folder / "resources" / "Plimo.sketchplugin" / "Contents" / "pipe").c_str(), 0600), 0);
    makeBundle(installed(), "2", "old");
    BusListener bus;
    EXPECT_THROW((void)Plugin::updateSketchPluginIfNeeded(), std::filesystem::filesystem_error);
    EXPECT_THROW((void)Plugin::installSketchPlugin(), std::filesystem::filesystem_error);
    EXPECT_EQ(installedMarker(), "old");
    EXPECT_EQ(Plugin::versionForPlugin(installed()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(pluginFolder()), fs::directory_iterator()), 1);
    if (bus.available()) {
        EXPECT_TRUE(bus.received(1, std::chrono::milliseconds(300)).empty()) << "nothing was posted";
    }
}

TEST_F(PluginInstallation, ACopyCutShortByAFullDiskKeepsTheInstalledPlugin) {
    carry("4");
    // 1 << 20 bytes is 1 MiB, sixteen times the 64 KiB limit set in the child, so the copy cannot
    // finish.
    writeFile(folder / "resources" / "Plimo.sketchplugin" / "Contents" / "large", std::string(1 << 20, 'x'));
    makeBundle(installed(), "2", "old");
    const pid_t child = ::fork();
    if (child == 0) {
        // In a child: the file-size limit holds for the whole process.
        const FileSizeLimit limit(64 * 1024);
        // Exit code 0 means the update threw, 1 that it returned. _exit skips destructors and exit
        // handlers, so the child does not tear down the fixture whose folders the parent goes on
        // to check.
        try {
            (void)Plugin::updateSketchPluginIfNeeded();
            ::_exit(1);
        } catch (const std::exception&) {
            ::_exit(0);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WIFEXITED also rules out a child killed by SIGXFSZ: the failed write has to surface as an
    // exception.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy should have failed";
    EXPECT_EQ(installedMarker(), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(pluginFolder()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace plimo::test
