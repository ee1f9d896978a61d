/*
 * Tests a settings store that keeps JSON values by key in one file and saves with every change.
 * Most tests open a second UserDefaults on the same path, so that they see what reached the disk
 * and not what the first object holds in memory. Besides plain round trips they cover changes made
 * by others in between, files that are broken, untrusted or linked, and writes that fail. The
 * folder tests alter HOME and XDG_CONFIG_HOME for the whole process and have to put them back, as
 * the last test reads the latter.
 */
#include "Platform/Defaults/UserDefaults.hpp"

#include "Platform/Files/UserFolders.hpp"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

TEST(UserDefaults, ValuesSurviveInTheSuitesFile) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    {
        // The first object is gone before the file is read again, so the values below can only
        // come from disk.
        UserDefaults defaults(file);
        defaults.set("request-timeout", 90);
        defaults.set("name", "Plimo");
        defaults.set("info", {{"minimum_osx_build", 12}});
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.doubleValue("request-timeout"), 90);
    EXPECT_EQ(reread.string("name"), "Plimo");
    ASSERT_TRUE(reread.dictionary("info"));
    EXPECT_EQ((*reread.dictionary("info"))["minimum_osx_build"], 12);
    // Asking for the wrong kind gives no value, the same answer as for a missing key, and does not
    // throw.
    EXPECT_FALSE(reread.dictionary("name")) << "text is not a dictionary";
    EXPECT_EQ(reread.string("missing"), std::nullopt);

    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask 0077 picks out the group's and other users' permission bits.
    EXPECT_EQ(status.st_mode & 0077, 0u) << "deployment keys live here: owner only";
}

TEST(UserDefaults, AChangeWritesBackOnlyItsOwnKeyOverWhatOthersWroteMeanwhile) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    // This object's view of the file goes stale on purpose once the other one writes. A change has
    // to read the file again, alter its single key and save the result; saving the stale view
    // would bring back show-type and lose oauth-consumer-key.
    UserDefaults application(file);
    application.set("dashboard-frame", "first");
    application.set("show-type", true);
    // Another process (a stand-in service started by hand, the user's editor) adds,
    // changes and removes settings while this one runs.
    UserDefaults other(file);
    other.set("oauth-consumer-key", "key");
    other.set("dashboard-frame", "theirs");
    other.remove("show-type");

    application.set("dashboard-frame", "on quit");
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("oauth-consumer-key"), "key");
    EXPECT_EQ(reread.string("dashboard-frame"), "on quit");
    EXPECT_FALSE(reread.object("show-type")) << "a removal by another process stays removed";
    EXPECT_EQ(application.string("oauth-consumer-key"), "key") << "the change read the file again";

    other.set("support-email", "support@plimo.local");
    // Removing follows the same rule as setting, even for a key that does not exist:
    // support-email, written by the other object just before, must survive both removals.
    application.remove("absent");
    application.remove("dashboard-frame");
    EXPECT_EQ(UserDefaults(file).string("support-email"), "support@plimo.local");
    EXPECT_FALSE(UserDefaults(file).object("dashboard-frame"));
}

// Text is parsed as a number and true counts as 1. Text that is no number gives 0, as an absent
// key does, so a caller cannot tell these cases from a stored 0.
TEST(UserDefaults, DoubleReadingOfEachKind) {
    test::TempDir folder;
    UserDefaults defaults(folder / "suite.json");
    defaults.set("number", 42.5);
    defaults.set("text", "90");
    defaults.set("words", "ninety");
    defaults.set("flag", true);
    EXPECT_EQ(defaults.doubleValue("number"), 42.5);
    EXPECT_EQ(defaults.doubleValue("text"), 90);
    EXPECT_EQ(defaults.doubleValue("words"), 0);
    EXPECT_EQ(defaults.doubleValue("flag"), 1);
    EXPECT_EQ(defaults.doubleValue("absent"), 0);
    defaults.remove("number");
    EXPECT_EQ(defaults.doubleValue("number"), 0);
}

TEST(UserDefaults, ABrokenFileIsKeptAsideNotOverwritten) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    test::writeFile(file, "{\"request-timeout\": 90,");  // cut short
    UserDefaults defaults(file);
    // Opening a broken file does not throw. The problem is kept for the caller to ask about, and
    // the settings read as absent.
    EXPECT_NE(defaults.readProblem(), "");
    EXPECT_EQ(defaults.doubleValue("request-timeout"), 0);

    defaults.set("name", "Plimo");
    // After the first change the broken text is found unaltered under the added ending ".corrupt",
    // and the file under the old name is valid again.
    EXPECT_EQ(test::readFile(folder / "suite.json.corrupt"), "{\"request-timeout\": 90,");
    UserDefaults reread(file);
    EXPECT_EQ(reread.readProblem(), "");
    EXPECT_EQ(reread.string("name"), "Plimo");
}

TEST(UserDefaults, AFailedWriteKeepsThePreviousValue) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "locked" / "suite.json";
    UserDefaults defaults(file);
    defaults.set("name", "before");
    // Mode 0500 allows reading the folder but not creating or renaming anything in it. The
    // existing file itself could still be written in place, so the expected failure relies on
    // saving through a new file. The mode is set back at the end so that the contents can be
    // deleted.
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0500), 0);
    if (::geteuid() != 0) {  // root ignores folder permissions
        EXPECT_THROW(defaults.set("name", "after"), std::system_error);
        // The value in memory must go back as well, or the object would report a setting that was
        // never saved.
        EXPECT_EQ(defaults.string("name"), "before");
    }
    ::chmod((folder / "locked").c_str(), 0700);
}

TEST(UserDefaults, AValueWithNoJSONFormIsRefusedAndChangesNothing) {
    test::TempDir folder;
    const std::filesystem::path file = folder / "suite.json";
    UserDefaults defaults(file);
    defaults.set("name", "before");
    const std::string before = test::readFile(file);
    // JSON text has to be valid UTF-8. The bytes ff fe never are, and c3 in the next line opens a
    // two-byte character that does not follow. Both must surface as std::system_error, the same
    // type as a failed write.
    EXPECT_THROW(defaults.set("name", std::string("\xff\xfe")), std::system_error);
    EXPECT_THROW(defaults.set("other", nlohmann::json{{"nested", std::string("a\xc3")}}), std::system_error);
    EXPECT_EQ(defaults.string("name"), "before");
    EXPECT_FALSE(defaults.dictionary("other"));
    EXPECT_EQ(test::readFile(file), before);
}

// Keeps the permission bits, including set-id and sticky, and drops the file type. stat follows
// links, so for a link this gives the mode of its target.
mode_t modeOf(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
}

TEST(UserDefaults, TrustFollowsOwnerAndModeAndEveryWriteLeavesTheOwnerAlone) {
    struct Case {
        mode_t mode;
        bool otherOwner;  // needs root to arrange; skipped otherwise
        bool trusted;
    };
    // What counts is who may change the file, not who may read it: 0644 is trusted, while 0620 and
    // 0602 are not, because the group or others can write. A foreign owner spoils even 0600.
    const Case cases[] = {
        {0600, false, true},  {0644, false, true},  {0400, false, true}, {0620, false, false},
        {0602, false, false}, {0666, false, false}, {0600, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << (c.otherOwner ? " owned by another user" : ""));
        if (c.otherOwner && ::geteuid() != 0) {
            continue;
        }
        test::TempDir folder;
        const std::filesystem::path file = folder / "suite.json";
        test::writeFile(file, R"({"oauth-consumer-secret": "planted", "theme": "dark"})");
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        UserDefaults defaults(file);
        EXPECT_EQ(defaults.trustProblem().empty(), c.trusted) << defaults.trustProblem();
        EXPECT_EQ(defaults.string("theme"), "dark") << "other settings are still read";

        defaults.set("name", "Plimo");
        // Saving always ends in 0600, whatever the mode was before: 0644 is tightened, and 0400
        // gains the owner's write bit.
        EXPECT_EQ(modeOf(file), 0600u);
        UserDefaults reread(file);
        EXPECT_EQ(reread.trustProblem(), "");
        // For a trusted file the old settings are carried over, so the secret is expected to be
        // there exactly when c.trusted is true.
        EXPECT_EQ(reread.string("name"), "Plimo");
        // An untrusted file is kept aside and none of its values reach the user's own file.
        EXPECT_EQ(reread.string("oauth-consumer-secret").has_value(), c.trusted);
        EXPECT_EQ(std::filesystem::exists(folder / "suite.json.untrusted"), !c.trusted);
    }
}

TEST(UserDefaults, ALinkedFileIsWrittenWhereTheLinkPoints) {
    test::TempDir folder;
    std::filesystem::create_directories(folder / "dotfiles");
    const std::filesystem::path target = folder / "dotfiles" / "suite.json";
    const std::filesystem::path link = folder / "suite.json";
    test::writeFile(target, R"({"theme": "dark"})");
    // Readable by others but writable only by the owner, so still trusted. The write through the
    // link then has to tighten the target's mode.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::filesystem::create_symlink(target, link);

    UserDefaults defaults(link);
    defaults.set("name", "Plimo");
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
    EXPECT_EQ(modeOf(target), 0600u);
    // Opened by its real path, to prove that the new value went into the target.
    UserDefaults reread(target);
    EXPECT_EQ(reread.string("theme"), "dark");
    EXPECT_EQ(reread.string("name"), "Plimo");

    // A link to a file others may change is set aside, not written through.
    const std::filesystem::path shared = folder / "shared.json";
    test::writeFile(shared, R"({"theme": "planted"})");
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    const std::filesystem::path second = folder / "second.json";
    std::filesystem::create_symlink(shared, second);
    UserDefaults other(second);
    // Trust is judged by the file behind the link.
    EXPECT_NE(other.trustProblem(), "");
    other.set("name", "Plimo");
    EXPECT_EQ(test::readFile(shared), R"({"theme": "planted"})");
    EXPECT_FALSE(std::filesystem::is_symlink(second));
    EXPECT_EQ(modeOf(second), 0600u);
    // It is the link that gets the new name. The shared file stays where it was, and a private
    // regular file takes the link's old place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "second.json.untrusted"));
}

TEST(UserFolders, AHomeThatIsUnsetOrRelativeIsRefusedWithItsReason) {
    const char* const savedHome = std::getenv("HOME");
    // Copied because a later setenv or unsetenv may invalidate the pointer getenv returned. The
    // pointers themselves serve from here on only to tell whether the variable was set.
    const std::string restoreHome = savedHome ? savedHome : "";
    const char* const savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string restoreConfig = savedConfig ? savedConfig : "";
    // The cast gives the null entry the type const char*, without which the list would have no
    // common element type.
    for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(home ? home : "(unset)");
        ::unsetenv("XDG_CONFIG_HOME");
        // XDG_CONFIG_HOME was cleared just before, so that the lookup has to fall back on HOME.
        home ? ::setenv("HOME", home, 1) : ::unsetenv("HOME");
        try {
            (void)userConfigDirectory();
            ADD_FAILURE() << "no refusal";
        } catch (const NoHomeFolder& error) {
            EXPECT_NE(std::string(error.what()).find("HOME is unset or not an absolute path"), std::string::npos);
        }
    }
    // A variable that was unset is unset again and not set to empty text.
    savedHome ? ::setenv("HOME", restoreHome.c_str(), 1) : ::unsetenv("HOME");
    savedConfig ? ::setenv("XDG_CONFIG_HOME", restoreConfig.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
}

TEST(UserDefaults, SuitesAreSharedAndLiveUnderTheConfigHome) {
    const std::shared_ptr<UserDefaults> suite = UserDefaults::suite("com.example.Suite");
    // Asking twice for a name gives the same object, so its users within the process see each
    // other's changes directly.
    EXPECT_EQ(suite, UserDefaults::suite("com.example.Suite"));
    // Needs XDG_CONFIG_HOME to be set in the test process, since a path cannot be made from the
    // null that getenv would return otherwise.
    EXPECT_EQ(suite->file(), std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "com.example.Suite.json");
}

}  // namespace
}  // namespace plimo
