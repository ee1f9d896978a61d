/*
 * Checks how the info file is loaded, brought into its present form, changed in memory and saved.
 * Most tests write a file, call reload() and compare contents() with what they expect;
 * setCurrentUser() changes memory alone, and save() carries the change to disk. A failed save has
 * to leave both the old file and the contents in memory as they were. The last test starts this
 * program again as a child that saves without end, kills it at a random moment and reads the file
 * it left.
 */
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Defaults/UserDefaults.hpp"

#include "PlimoCore/Session/InfoFile.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// Compared for equality, so one extra bit for the group or for others fails a test.
constexpr auto kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

class InfoFileTest : public SessionCoreFixture {
protected:
    // reload() turns this default into a current user when the file is missing, so a value left
    // behind by another test would break the ones that expect empty contents.
    InfoFileTest() { Config::standardDefaults()->remove("currentUserID"); }

    // Reads the file anew at each call, which lets a test tell what was saved from what is only in
    // memory.
    static nlohmann::json onDisk() { return nlohmann::json::parse(test::readFile(InfoFile::path())); }
};

TEST_F(InfoFileTest, AMissingFileLeavesTheContentsEmptyWithoutAMessage) {
    InfoFile::reload();
    EXPECT_EQ(InfoFile::contents(), nlohmann::json::object());
    EXPECT_EQ(InfoFile::currentUser(), std::nullopt);
    EXPECT_EQ(recorder->count(), 0u);
    // Loading with nothing to convert must not create the file either.
    EXPECT_FALSE(fs::exists(InfoFile::path()));
}

TEST_F(InfoFileTest, FilesThatHoldNoObjectLoadEmpty) {
    struct Case {
        const char* name;
        const char* text;
        // Only text that fails to parse is reported; valid JSON of another type is dropped
        // silently.
        bool logs;
    };
    const Case cases[] = {
        {"array", R"(["42"])", false},
        {"fragment", R"("42")", false},
        {"invalid JSON", R"({"current_user": )", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(InfoFile::path(), c.text);
        InfoFile::reload();
        EXPECT_EQ(InfoFile::contents(), nlohmann::json::object());
        EXPECT_EQ(logged("Error opening info file: "), c.logs);
    }
}

TEST_F(InfoFileTest, OlderFormsBecomeCurrentUserAndUsers) {
    // The id under "user" moves to "current_user", and "users" is built anew: the entry "7" is
    // gone and "42" gets the build number. A key the conversion does not know, such as "theme", is
    // kept.
    const nlohmann::json converted = {
        {"current_user", "42"}, {"users", {{"42", {{"app_version", kBuildNumber}}}}}, {"theme", "dark"}};
    writeFile(InfoFile::path(), R"({"user": "42", "users": {"7": {}}, "theme": "dark"})");
    InfoFile::reload();
    EXPECT_EQ(InfoFile::contents(), converted);
    // No save() was called: reload() itself writes the converted form back.
    EXPECT_EQ(onDisk(), converted);

    // With the file gone, the id can only come from the default set next.
    fs::remove(InfoFile::path());
    Config::standardDefaults()->set("currentUserID", "42");
    InfoFile::reload();
    EXPECT_EQ(InfoFile::currentUser(), "42");
    EXPECT_EQ(onDisk(), (nlohmann::json{{"current_user", "42"}, {"users", {{"42", {{"app_version", kBuildNumber}}}}}}));
    EXPECT_EQ(Config::standardDefaults()->object("currentUserID"), std::nullopt) << "the default is gone";
    EXPECT_EQ(fs::status(InfoFile::path()).permissions(), kPrivateFile);
}

TEST_F(InfoFileTest, SettingTheCurrentUserAgainReplacesOnlyThatUsersEntry) {
    writeFile(InfoFile::path(), R"({"current_user": "7", "users": {"7": {"app_version": 1}}, "other": [1]})");
    InfoFile::reload();
    InfoFile::setCurrentUser("42", {{"app_version", 100}});
    // The second call for "42" puts 200 in place of 100, while "7" and "other" stay as loaded.
    InfoFile::setCurrentUser("42", {{"app_version", 200}, {"note", "x"}});
    EXPECT_EQ(InfoFile::contents(),
              (nlohmann::json{{"current_user", "42"},
                              {"users", {{"7", {{"app_version", 1}}}, {"42", {{"app_version", 200}, {"note", "x"}}}}},
                              {"other", {1}}}));
    EXPECT_EQ(onDisk()["current_user"], "7") << "nothing is written before save()";
    ASSERT_TRUE(InfoFile::save());
    EXPECT_EQ(onDisk(), InfoFile::contents());

    // A "users" value that is no object cannot take an entry, so it gives way to a new object that
    // holds only "9".
    writeFile(InfoFile::path(), R"({"users": "not an object"})");
    InfoFile::reload();
    InfoFile::setCurrentUser("9", {{"app_version", 3}});
    EXPECT_EQ(InfoFile::contents()["users"], (nlohmann::json{{"9", {{"app_version", 3}}}}));
}

TEST_F(InfoFileTest, AFailedSaveKeepsTheOldFileAndIsLogged) {
    InfoFile::setCurrentUser("42", {{"app_version", 1}});
    ASSERT_TRUE(InfoFile::save());
    const std::string before = readFile(InfoFile::path());
    // Each entry, such as "user-0":{"app_version":0}, takes at least 26 bytes, so 200 of them need
    // over 5,000 and go far past the limit set below.
    for (int i = 0; i < 200; ++i) {
        InfoFile::setCurrentUser("user-" + std::to_string(i), {{"app_version", i}});
    }
    {
        FileSizeLimit limit(before.size() + 16);  // the new contents do not fit, as on a full disk
        EXPECT_FALSE(InfoFile::save());
    }
    EXPECT_EQ(readFile(InfoFile::path()), before);
    EXPECT_TRUE(logged("Error saving info file: "));
    EXPECT_EQ(InfoFile::currentUser(), "user-199") << "the contents in memory stay";

    if (::geteuid() != 0) {  // root writes into read-only folders
        // The file itself stays writable, so overwriting it in place would succeed here. The save
        // fails because it needs to create an entry in the folder, which takes write permission on
        // the folder.
        fs::permissions(content(), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(InfoFile::save());
        // Without write permission given back, the files in this folder could not be removed
        // afterwards.
        fs::permissions(content(), fs::perms::owner_all);
        EXPECT_EQ(readFile(InfoFile::path()), before);
    }
}

// A process killed at any moment of a save leaves the old file or the new one,
// never a mix, and never one that others may read. The child is this test program
// running this same test with variables that send it into the saving loop, in the
// parent's data folder; its own temporary folder lies inside the parent's.
constexpr const char* kChildVariable = "PLIMO_INFO_FILE_CRASH_CHILD";
// Carries the parent's XDG_DATA_HOME under a name of its own, because the child's fixture is built
// before saveUntilKilled() can put the value back.
constexpr const char* kChildDataVariable = "PLIMO_INFO_FILE_CRASH_DATA";
// Must match the suite and name of the test below; otherwise the filter selects nothing and the
// child ends without saving.
constexpr const char* kTestName = "InfoFileTest.AKilledSaveLeavesTheOldOrTheNewFile";

// A large file makes each save take longer, so that the kill is more likely to land inside one.
constexpr int kUsers = 2000;

// Each round writes every user's entry and the current user with the round's
// number, so a file whose numbers disagree was torn.
[[noreturn]] void saveUntilKilled(const char* container) {
    // The variable and then the configuration are set to the parent's values, so that
    // InfoFile::path() names the very file the parent watches.
    setenv("XDG_DATA_HOME", std::getenv(kChildDataVariable), 1);
    Config::setup(
        Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo.test", "1.0", 1}, container));
    for (int round = 0;; ++round) {
        for (int user = 0; user < kUsers; ++user) {
            InfoFile::setCurrentUser(std::to_string(user), {{"app_version", round}});
        }
        // In round 5 this makes "5" the current user and gives its entry the number 5 once more.
        InfoFile::setCurrentUser(std::to_string(round), {{"app_version", round}});
        (void)InfoFile::save();
    }
}

pid_t startChild(const std::string& container, const fs::path& temporary) {
    return spawnSelf(
        {std::string(kChildVariable) + "=" + container,
         std::string(kChildDataVariable) + "=" + std::getenv("XDG_DATA_HOME"), "TMPDIR=" + temporary.string()},
        {std::string("--gtest_filter=") + kTestName});
}

TEST_F(InfoFileTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    // The same test body serves both processes; the variable is set only for the child, which
    // never gets past this branch.
    if (const char* container = std::getenv(kChildVariable)) {
        saveUntilKilled(container);
    }
    const std::string container = Config::current()->catalogContainer();
    const TempDir temporary;
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 8; ++run) {
        // Killed at a random moment after its first save, while it saves again and again.
        fs::remove(InfoFile::path());
        const pid_t child = startChild(container, temporary.path());
        ASSERT_GT(child, 0);
        // The file was removed at the start of the run, so its appearance proves that this child
        // has saved. The kill then follows 0 to 40 ms later.
        ASSERT_TRUE(killWhenReady(
            child, [] { return fs::exists(InfoFile::path()); }, std::chrono::seconds(30),
            std::chrono::microseconds(std::uniform_int_distribution(0, 40'000)(random))))
            << "the child ended by itself";
        ASSERT_TRUE(fs::exists(InfoFile::path())) << "the child never saved";
        // With exceptions turned off, broken text gives a discarded value, which is no object, so
        // the next line reports the run.
        const nlohmann::json read = nlohmann::json::parse(readFile(InfoFile::path()), nullptr, false);
        ASSERT_TRUE(read.is_object()) << "a torn file after run " << run;
        const std::string round = read["current_user"].get<std::string>();
        for (const auto& [user, entry] : read["users"].items()) {
            ASSERT_EQ(std::to_string(entry["app_version"].get<int>()), round) << "user " << user;
        }
        EXPECT_GE(read["users"].size(), std::size_t{kUsers});
        // Permissions narrowed only after the file is in place would leave a moment in which a
        // kill makes this fail.
        EXPECT_EQ(fs::status(InfoFile::path()).permissions(), kPrivateFile);
    }
}

}  // namespace
}  // namespace plimo::test
