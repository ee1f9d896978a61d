// The command-line front (`plimo login`, `status`, `sync`, `logout`) run as a user runs it,
// as a child process against the stand-in service, with the password on standard
// input. The child shares this test program's temporary home and settings.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/LibraryLock.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/TempDir.hpp"

extern char** environ;

namespace plimo {
namespace {

namespace fs = std::filesystem;
using test::CloudStandIn;

// The result of one finished run. The exit code stays -1 when the program could not be started,
// and is also -1 when a signal ended it, so neither case can pass for the 0, 1 or 2 that the tests
// expect.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Reads in binary so that stores can be compared byte for byte. A file that cannot be opened gives
// an empty string rather than an error, the same as an empty file, so callers that care check for
// existence or size themselves.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The plimo program of this build: tools/plimo beside the tests folder.
fs::path plimoProgram() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "plimo"; }

class PlimoTool : public testing::Test {
protected:
    // Runs `plimo arguments...` with `input` as its standard input and `variables`
    // ("NAME=value"; a bare "NAME" unsets it) over this program's environment.
    ToolRun plimo(const std::vector<std::string>& arguments, const std::string& input = "",
                  const std::vector<std::string>& variables = {}) {
        return runProgram(plimoProgram(), arguments, input, variables);
    }
    // As plimo(), for the program at `path`.
    ToolRun runProgram(const fs::path& path, const std::vector<std::string>& arguments, const std::string& input = "",
                       const std::vector<std::string>& variables = {}) {
        // Input and output go through files rather than pipes: the child can write any amount
        // without blocking on a full pipe while the parent sits in waitpid(), and it meets the end
        // of its input right after the given text. An empty input is therefore an immediate end of
        // file, not a wait for a terminal.
        test::writeFile(folder_ / "in", input);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, (folder_ / "in").c_str(), O_RDONLY, 0);
        // Truncating on open keeps a shorter output from ending in the tail of the previous run's,
        // since all runs of a test share the same three file names.
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const std::string program = path.string();
        // By convention the first argument is the program's own path; the caller's arguments
        // follow it.
        std::vector<std::string> argumentTexts = {program};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        // Keyed by name so that an override replaces the inherited entry instead of standing
        // beside it as a duplicate. The value holds the whole "NAME=value" text, which is the form
        // the child's environment needs.
        std::map<std::string, std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            // The name ends at the first '=', so a value may contain more of them:
            // "DBUS_SESSION_BUS_ADDRESS=unix:path=/x" is filed under DBUS_SESSION_BUS_ADDRESS.
            environment[text.substr(0, text.find('='))] = text;
        }
        for (const std::string& variable : variables) {
            if (variable.find('=') == std::string::npos) {
                environment.erase(variable);
            } else {
                environment[variable.substr(0, variable.find('='))] = variable;
            }
        }
        // posix_spawn() takes arrays of char pointers ended by a null pointer. These pointers lead
        // into the strings of argumentTexts and environment, so neither container may change from
        // here until the spawn has returned.
        std::vector<char*> argv;
        for (std::string& text : argumentTexts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& [name, text] : environment) {
            envp.push_back(text.data());
        }
        envp.push_back(nullptr);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        ToolRun run;
        // posix_spawn() returns its error number instead of setting errno. The failure is recorded
        // and the default ToolRun goes back, so the test carries on to its own expectations with
        // exit code -1.
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return run;
        }
        int status = 0;
        // The output files are read after the child has ended, so they are complete by then.
        waitpid(child, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit. A crash or abort ends in a signal
        // and becomes -1, which lets a test tell it from a plain failure with exit code 1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = contentsOf(folder_ / "out");
        run.err = contentsOf(folder_ / "err");
        return run;
    }

    // True when `text` occurs in a file under `root`.
    static bool foundUnder(const fs::path& root, const std::string& text) {
        // Compares raw bytes, so text stored inside a SQLite file is found as well as text in a
        // settings or log file. An empty search text would match the first regular file, so
        // callers must make sure that they have something to look for.
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && contentsOf(entry.path()).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // Declared before cloud_, because members are initialised in order of declaration and cloud_
    // is a reference obtained from this object.
    test::CloudFixture fixture_;
    CloudStandIn& cloud_ = fixture_.cloud();
    // Holds the in, out and err files of the latest run, each run overwriting the last, and the
    // mount point of the small disks.
    test::TempDir folder_;
    // A session bus that does not exist: no Secret Service answers.
    const std::string noBus_ = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/plimo-test-bus";
};

// Pins the two kinds of failure apart: 1 for a command that was understood but could not be done,
// 2 for a command line that makes no sense. Messages go to standard error with the "plimo: "
// prefix.
TEST_F(PlimoTool, WrongPasswordsAndWrongUsageFailWithTheirExitCodes) {
    cloud_.addUser("ann@example.com", "right horse");
    const ToolRun wrong = plimo({"login", "ann@example.com"}, "wrong horse\n", {noBus_});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "plimo: The email or password is incorrect\n");
    // The service received the password without the line break that ended it on standard input.
    // at(0) throws when no such request was recorded, which fails the test too.
    EXPECT_EQ(cloud_.requests("POST", "/login/json/").at(0).form.at("password"), "wrong horse");

    EXPECT_EQ(plimo({"login"}, "", {noBus_}).exitCode, 1) << "no email";
    // One case each for a surplus argument, an unknown command, an option without its value, an
    // unknown option, and an option that does not belong to the command.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"login", "a@b.c", "extra"}, {"frobnicate"}, {"--service"}, {"-x"}, {"status", "--script"}}) {
        EXPECT_EQ(plimo(arguments, "", {noBus_}).exitCode, 2);
    }
    const ToolRun unknown = plimo({"--service", "moon", "status"}, "", {noBus_});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no service environment is named \"moon\""), std::string::npos);
}

TEST_F(PlimoTool, WithoutAHomeFolderItSaysSoAndFailsWithoutCrashing) {
    // The two XDG variables are unset in both cases, since either could otherwise supply a folder
    // without HOME. The second case keeps HOME but gives it a relative path, which has to be
    // turned down just like a missing one.
    for (const std::vector<std::string>& unset : std::vector<std::vector<std::string>>{
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}, {"HOME=relative", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}}) {
        SCOPED_TRACE(unset.front());
        std::vector<std::string> variables = unset;
        variables.push_back(noBus_);
        const ToolRun run = plimo({"info"}, "", variables);
        EXPECT_EQ(run.exitCode, 1) << "a plain failure, not an abort";
        EXPECT_EQ(run.err,
                  "plimo: HOME is unset or not an absolute path: there is no private folder for settings, log and "
                  "catalog\n");
    }
}

TEST_F(PlimoTool, ASecondStandInOnAServedPortSaysSoAndEnds) {
    // The stand-in program beside the tool, when this build made it.
    const fs::path standIn = plimoProgram().parent_path().parent_path() / "tests" / "support" / "cloud" / "plimo-cloud";
    if (!fs::exists(standIn)) {
        GTEST_SKIP() << "this build has no plimo-cloud";
    }
    const std::string port = std::to_string(cloud_.port());
    const ToolRun second = runProgram(standIn, {"--port", port, "--web-port", "0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "Port " + port + " is in use: is another plimo-cloud running?\n");
}

TEST_F(PlimoTool, ANewUserLogsInChecksTheStatusAndLogsOut) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    cloud_.addUser("ann@example.com", "correct horse", "Ann");
    cloud_.setUserNotifications("ann@example.com", "Maintenance tonight");

    const ToolRun login = plimo({"login", "ann@example.com"}, "correct horse\n");
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.out.find("account: Ann <ann@example.com>"), std::string::npos) << login.out;
    // The store's name goes on after "user_" with a part that the test does not know, so the path
    // is matched up to there.
    EXPECT_NE(login.out.find("store: " + (Config::current()->contentDirectory() / "user_").string()), std::string::npos)
        << login.out;

    const ToolRun status = plimo({"status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Signed in."), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("service: local (" + cloud_.baseURL() + ")"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("notices: Maintenance tonight"), std::string::npos) << status.out;

    // No credential reached the disk: not the password, not the token that signed the refresh.
    const std::string authorization = cloud_.requests("GET", "/v4/me").at(0).headers.at("authorization");
    // The 13 is the length of oauth_token=" with its opening quote, so start points at the first
    // character of the value. With oauth_token="abc" the next quote lies three characters on, and
    // the token is abc.
    const std::size_t start = authorization.find("oauth_token=\"") + 13;
    const std::string token = authorization.substr(start, authorization.find('"', start) - start);
    // Without this check an empty token would be "found" in whichever file is read first, and the
    // search below would fail for the wrong reason.
    ASSERT_FALSE(token.empty());
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        SCOPED_TRACE(variable);
        EXPECT_FALSE(foundUnder(std::getenv(variable), "correct horse"));
        EXPECT_FALSE(foundUnder(std::getenv(variable), token));
    }

    const ToolRun logout = plimo({"logout"});
    EXPECT_EQ(logout.exitCode, 0);
    EXPECT_EQ(logout.out, "Signed out.\n");
    // Signed out is an answer, not an error: status still exits with 0. The exact comparison also
    // shows that no note about lost sign-ins is printed where a Secret Service is running.
    const ToolRun after = plimo({"status"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, "Signed out.\n");
}

TEST_F(PlimoTool, WithoutASecretServiceTheLoginLastsForItsRunOnly) {
    cloud_.addUser("bo@example.com", "pw");
    // No email is given as an argument, so the tool takes the first line of its input as the email
    // and the second as the password.
    const ToolRun login = plimo({"login"}, "bo@example.com\npw\n", {noBus_});
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.out.find("so this sign-in lasts for this run only"), std::string::npos) << login.out;

    const ToolRun status = plimo({"status"}, "", {noBus_});
    EXPECT_EQ(status.exitCode, 0);
    // Comparing the position with 0 demands that the output begins with this text, not merely that
    // it contains it.
    EXPECT_EQ(status.out.find("Signed out.\nnote: sign-ins are not kept on this machine"), 0u) << status.out;
    EXPECT_NE(status.out.find("so the last sign-in lasted for its run only"), std::string::npos) << status.out;
}

TEST_F(PlimoTool, SyncNeedsASessionThenBringsTheDemoSpace) {
    // This half needs no Secret Service, so it stands before the skip and runs on all machines.
    const ToolRun alone = plimo({"sync"}, "", {noBus_});
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_EQ(alone.err, "plimo: not signed in; run \"plimo login\" first\n");

    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    cloud_.addUser("cy@example.com", "pw", "Cy");
    cloud_.seedDemo("cy@example.com");
    ASSERT_EQ(plimo({"login", "cy@example.com"}, "pw\n").exitCode, 0);
    const ToolRun sync = plimo({"sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.err << sync.out;
    for (const char* line : {"No items to push", "Found 1 spaces", "Found 2 kits", "Brand Basics v", "Icons v0: done",
                             "Waiting to be pushed: nothing", "Sync complete."}) {
        EXPECT_NE(sync.out.find(line), std::string::npos) << line << "\n" << sync.out;
    }
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

// The mode bits of `path` ("700", "600"), or "missing".
std::string modeOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "missing";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%o", status.st_mode & 0777);
    return text;
}

// The store file of the one user signed in so far (in `content`, the content
// directory of this test's own data folder unless given).
fs::path onlyStore(const fs::path& content = Config::current()->contentDirectory()) {
    for (const auto& entry : fs::directory_iterator(content)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("user_") && name.ends_with(".sqlite")) {
            return entry.path();
        }
    }
    return {};
}

// Covers both ways a library can come about: created by the tool, and found on disk with modes 755
// and 644. The second login must bring these back to 700 and 600.
TEST_F(PlimoTool, TheLibraryIsPrivateToItsUserNewOrOld) {
    cloud_.addUser("di@example.com", "pw");
    ASSERT_EQ(plimo({"login", "di@example.com"}, "pw\n", {noBus_}).exitCode, 0);
    const fs::path content = Config::current()->contentDirectory();
    const fs::path store = onlyStore();
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(modeOf(content), "700");
    EXPECT_EQ(modeOf(store), "600");

    // A library that an earlier version left readable by everyone is tightened when it opens.
    fs::permissions(content, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(store,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    ASSERT_EQ(plimo({"login", "di@example.com"}, "pw\n", {noBus_}).exitCode, 0);
    EXPECT_EQ(modeOf(content), "700");
    EXPECT_EQ(modeOf(store), "600");
    // The side files may or may not exist once the tool has ended; SQLite normally removes them
    // when the last connection closes. If they are there, they hold library data and must be as
    // private as the store itself.
    for (const char* side : {"-wal", "-shm"}) {
        const std::string mode = modeOf(store.string() + side);
        EXPECT_TRUE(mode == "missing" || mode == "600") << side << " " << mode;
    }
}

TEST_F(PlimoTool, AStoreCutToHalfIsSetAsideAndTheSignInGoesOn) {
    cloud_.addUser("ed@example.com", "pw", "Ed");
    cloud_.seedDemo("ed@example.com");
    ASSERT_EQ(plimo({"login", "ed@example.com"}, "pw\n", {noBus_}).exitCode, 0);
    const fs::path store = onlyStore();
    ASSERT_FALSE(store.empty());
    // A leftover write-ahead log would hold pages of its own, so cutting the main file would no
    // longer be the whole of the damage being tested.
    ASSERT_FALSE(fs::exists(store.string() + "-wal")) << "the store closed whole";
    fs::resize_file(store, fs::file_size(store) / 2);

    const ToolRun login = plimo({"login", "ed@example.com"}, "pw\n", {noBus_});
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.out.find("Signed in."), std::string::npos) << login.out;
    EXPECT_NE(login.err.find("could not be read"), std::string::npos) << login.err;
    const fs::path backups = Config::current()->contentDirectory() / "Backups";
    EXPECT_NE(login.err.find(backups.string()), std::string::npos) << login.err;
    // Looks for the store's file name at any depth below Backups, so the test does not depend on
    // how the backups are arranged there.
    bool kept = false;
    for (const auto& entry : fs::recursive_directory_iterator(backups)) {
        kept = kept || entry.path().filename() == store.filename();
    }
    EXPECT_TRUE(kept) << "the damaged file is kept in the backups";

    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        return;  // the rest needs a sign-in that outlives its run
    }
    ASSERT_EQ(plimo({"login", "ed@example.com"}, "pw\n").exitCode, 0);
    // The login above left a readable store again, so it has to be damaged anew. status must cope
    // with the half file, and the second cut then halves whatever is there, so that sync also
    // opens a damaged store: 80 KiB would become 40, and 20 if status left it alone.
    fs::resize_file(store, fs::file_size(store) / 2);
    const ToolRun status = plimo({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Signed in."), std::string::npos) << status.out;
    fs::resize_file(store, fs::file_size(store) / 2);
    const ToolRun sync = plimo({"sync"});
    EXPECT_EQ(sync.exitCode, 0) << sync.err << sync.out;
    EXPECT_NE(sync.out.find("Sync complete."), std::string::npos) << sync.out;
    EXPECT_NE(sync.err.find("could not be read"), std::string::npos) << sync.err;
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

TEST_F(PlimoTool, AStoreDamagedBehindASoundHeaderIsSetAsideAndTheSignInGoesOn) {
    std::error_code ignored;
    fs::remove_all(Config::current()->contentDirectory(), ignored);  // no store of an earlier test's user
    cloud_.addUser("hal@example.com", "pw", "Hal");
    ASSERT_EQ(plimo({"login", "hal@example.com"}, "pw\n", {noBus_}).exitCode, 0);
    const fs::path store = onlyStore();
    ASSERT_FALSE(store.empty());
    ASSERT_FALSE(fs::exists(store.string() + "-wal")) << "the store closed whole";
    std::string bytes = contentsOf(store);
    // Guarantees that the fill below has something to overwrite. At exactly 16384 bytes it covers
    // 8192 up to 12288, one block of 4096; a file smaller than 12288 bytes would give a range
    // whose end lies before its start.
    ASSERT_GE(bytes.size(), 4U * 4096U);
    // The file keeps its length and its first 8192 bytes, so a look at the header or the size
    // finds nothing wrong and the damage shows only when the contents behind them are read.
    std::fill(bytes.begin() + 2 * 4096, bytes.end() - 4096, '\x5a');  // header and size stay sound
    test::writeFile(store, bytes);

    const ToolRun login = plimo({"login", "hal@example.com"}, "pw\n", {noBus_});
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.out.find("Signed in.\naccount: Hal <hal@example.com>"), std::string::npos) << login.out;
    EXPECT_NE(login.err.find("could not be read"), std::string::npos) << login.err;
    EXPECT_NE(login.err.find("damaged"), std::string::npos) << login.err;
    bool kept = false;
    for (const auto& entry : fs::recursive_directory_iterator(Config::current()->contentDirectory() / "Backups")) {
        // Compares the contents rather than the name, which proves that the backup is the damaged
        // file unaltered. Folders are passed over because they have no bytes to read.
        kept = kept || (entry.is_regular_file() && contentsOf(entry.path()) == bytes);
    }
    EXPECT_TRUE(kept) << "the damaged file is kept whole in the backups";
}

// The limit binds this whole process and its children, hence a process of its own.
TEST_F(PlimoTool, AFullDiskFailsTheSyncWithItsCauseKeepsTheLibraryAndTheNextSyncGoesOnPerProcess) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    std::error_code ignored;
    fs::remove_all(Config::current()->contentDirectory(), ignored);  // no store of an earlier test's user
    cloud_.addUser("fay@example.com", "pw", "Fay");
    cloud_.seedDemo("fay@example.com");
    // Signing in happens before any limit is set, so the store exists and the records of the demo
    // space are still to be fetched.
    ASSERT_EQ(plimo({"login", "fay@example.com"}, "pw\n").exitCode, 0);
    const fs::path store = onlyStore();
    ASSERT_FALSE(store.empty());
    struct Case {
        const char* name;
        rlim_t limit;
    };
    // The order matters. The first case relies on kits not yet in the store, since fetching them
    // is what needs the room; the sync that closes its round brings them in. The second case fails
    // on opening, so it does not need anything new to fetch.
    const Case cases[] = {
        // Room for SQLite's shared memory (32 KiB) and a few pages of its log, not
        // for the kits of the first sync.
        {"the sync cannot save", 36 * 1024},
        // No room for the shared memory: the store cannot even open.
        {"the store cannot open", 16 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew in each round, because the successful sync at the end of the round before may
        // have changed the store.
        const std::string before = contentsOf(store);
        ToolRun sync;
        {
            // Lives in a block of its own so that the limit is lifted before the follow-up sync,
            // which has to succeed.
            const test::FileSizeLimit full(c.limit);
            sync = plimo({"sync"});
        }
        EXPECT_EQ(sync.exitCode, 1) << sync.out << sync.err;
        EXPECT_EQ(sync.out.find("Sync complete."), std::string::npos) << sync.out;
        // Both streams are searched together, since the cause may be reported on either, depending
        // on how far the sync came.
        EXPECT_NE((sync.out + sync.err).find("There is no space left on the disk."), std::string::npos)
            << sync.out << sync.err;
        EXPECT_FALSE(fs::exists(Config::current()->contentDirectory() / "Backups")) << "the library stays in place";
        // True for the 16 KiB case (16384 < 32768) and false for the 36 KiB one. In the latter the
        // store does open and some of the work may be saved before the room runs out, so its bytes
        // are not compared.
        if (c.limit < 32 * 1024) {
            EXPECT_EQ(contentsOf(store), before) << "nothing was written";
        }
        const ToolRun next = plimo({"sync"});
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        EXPECT_NE(next.out.find("Sync complete."), std::string::npos) << next.out;
    }
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

// How often `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// A folder of `bytes` on a file system of its own: a tmpfs mounted in a mount
// namespace of this test's thread, which the programs it starts share. Not
// available() where this process may not mount.
class SmallDisk {
public:
    // The three steps run in this order and stop at the first failure. unshare() gives the thread
    // its own mount namespace, the private remount keeps later mounts from spreading back to the
    // rest of the system, and only then is the tmpfs mounted. Each usually needs privileges, so
    // failing here is an expected outcome that available() reports, not a test failure.
    SmallDisk(const fs::path& folder, std::size_t bytes) : folder_(folder) {
        fs::create_directories(folder);
        const std::string size = "size=" + std::to_string(bytes);
        available_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                     ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0;
    }
    // Unmounts only what was mounted. MNT_DETACH takes the file system out of the tree at once
    // even if something still has a file open on it. A SmallDisk local to a test goes before the
    // fixture's folder_ that contains its mount point.
    ~SmallDisk() {
        if (available_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    // A copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool available() const { return available_; }

    // Fills the disk until `room` bytes are left.
    void fill(std::size_t room) {
        struct statvfs space {};
        ASSERT_EQ(::statvfs(folder_.c_str(), &space), 0);
        // Counts the blocks open to ordinary users, in units of the fragment size, and widens
        // first so that the product is computed in 64 bits.
        const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
        // The difference taken below is unsigned and would wrap around if less than `room` were
        // free. It also means that a second fill() needs an empty() before it, because the old
        // filler still counts as used space here.
        ASSERT_GT(free, room);
        const int file = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        // Reserves real blocks, where merely setting the length would leave a sparse file that
        // takes no space. With 3 MiB free and 16 KiB of room the filler gets 3145728 - 16384 =
        // 3129344 bytes. The call returns its error number, so 0 means success.
        EXPECT_EQ(::posix_fallocate(file, 0, static_cast<off_t>(free - room)), 0);
        ::close(file);
    }
    // Gives the room back by deleting the filler; what the tool wrote on the disk stays.
    void empty() { fs::remove(folder_ / "filler"); }

private:
    fs::path folder_;
    bool available_ = false;
};

// A nearly full disk is a full disk: the command says so, the library stays where it
// is, and once there is room again the next sync and login go on.
TEST_F(PlimoTool, ANearlyFullDiskIsReportedAndLeavesTheLibraryInPlacePerProcess) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    // Mounted before the first run, so that the child processes started from this thread see the
    // tmpfs at this path.
    SmallDisk disk(folder_ / "small", 4 * 1024 * 1024);
    if (!disk.available()) {
        GTEST_SKIP() << "this process may not mount a file system (the file size limit test stands in)";
    }
    // Passed to each run that should use the small disk. This process keeps its own data folder,
    // which is why the path of the store has to be worked out separately below.
    const std::string onDisk = "XDG_DATA_HOME=" + (folder_ / "small").string();
    cloud_.addUser("gil@example.com", "pw", "Gil");
    cloud_.seedDemo("gil@example.com");
    ASSERT_EQ(plimo({"login", "gil@example.com"}, "pw\n", {onDisk}).exitCode, 0);
    ASSERT_EQ(plimo({"sync"}, "", {onDisk}).exitCode, 0);
    // The same content directory as this process's, under the small disk.
    const fs::path ours = Config::current()->contentDirectory();
    // Keeps the last two parts of the path and moves them under the small disk: for /a/b/c/d the
    // relative path is c/d, giving small/c/d. This holds as long as the content directory lies two
    // levels below the data folder.
    const fs::path content = folder_ / "small" / ours.lexically_relative(ours.parent_path().parent_path());
    const fs::path store = onlyStore(content);
    ASSERT_FALSE(store.empty());
    const std::string before = contentsOf(store);

    disk.fill(16 * 1024);
    // Repeated so that a failed run which used up space or left something half done would show in
    // the next one.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const ToolRun sync = plimo({"sync"}, "", {onDisk});
        EXPECT_EQ(sync.exitCode, 1) << sync.out << sync.err;
        EXPECT_NE(sync.err.find("There is no space left on the disk."), std::string::npos) << sync.err;
        // The log file on the full disk loses every line: said once, not once a line.
        EXPECT_LE(occurrences(sync.out, "could not write to file"), 1U) << sync.out;
    }
    EXPECT_FALSE(fs::exists(content / "Backups")) << "a full disk never passes for an unreadable library";
    // Compared after all three failed runs, so none of them altered the main store file.
    EXPECT_EQ(contentsOf(store), before);

    disk.empty();
    const ToolRun sync = plimo({"sync"}, "", {onDisk});
    EXPECT_EQ(sync.exitCode, 0) << sync.out << sync.err;
    EXPECT_NE(sync.out.find("Sync complete."), std::string::npos) << sync.out;

    // A login that cannot be stored leaves the sign-in that was: once there is room,
    // the user goes on without signing in again.
    disk.fill(16 * 1024);
    const ToolRun login = plimo({"login", "gil@example.com"}, "pw\n", {onDisk});
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_EQ(login.out.find("Signed in."), std::string::npos) << login.out;
    EXPECT_NE(login.err.find("There is no space left on the disk."), std::string::npos) << login.err;
    // Asked while the disk is still full: the earlier sign-in must have survived the failed login,
    // and reading it must not need any room.
    const ToolRun stillIn = plimo({"status"}, "", {onDisk});
    EXPECT_EQ(stillIn.exitCode, 0) << stillIn.err;
    EXPECT_NE(stillIn.out.find("Signed in."), std::string::npos) << stillIn.out;
    disk.empty();
    const ToolRun afterRoom = plimo({"sync"}, "", {onDisk});
    EXPECT_EQ(afterRoom.exitCode, 0) << afterRoom.out << afterRoom.err;
    const ToolRun again = plimo({"login", "gil@example.com"}, "pw\n", {onDisk});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Signed in."), std::string::npos) << again.out;
    EXPECT_EQ(plimo({"logout"}, "", {onDisk}).exitCode, 0);
}

// A file that finds no room on the disk is named with why, so the user knows to
// make room rather than to look at the network or the service.
TEST_F(PlimoTool, ADownloadWithoutRoomSaysWhyPerProcess) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    SmallDisk disk(folder_ / "small", 8 * 1024 * 1024);
    if (!disk.available()) {
        GTEST_SKIP() << "this process may not mount a file system";
    }
    const std::string onDisk = "XDG_DATA_HOME=" + (folder_ / "small").string();
    const std::int64_t id = cloud_.addUser("hal@example.com", "pw", "Hal");
    test::CloudSyncData& data = cloud_.data();
    const test::CloudPerson hal{.id = id, .email = "hal@example.com", .name = "Hal"};
    // The kit has to sit in a space of this user's, and the item is added before the version is
    // released so that the release includes it.
    const std::string kit = data.addKit(data.addSpace(hal, "Studio"), hal, "Photos");
    // Larger than the room left, so the records fit and the file does not.
    data.addAssetItem(kit, 0, data.addSection(kit, 0, "Shots"),
                      {.type = "PNG", .name = "Shot", .file = std::string(2 * 1024 * 1024, 'p')});
    data.releaseVersion(kit, "First");
    ASSERT_EQ(plimo({"login", "hal@example.com"}, "pw\n", {onDisk}).exitCode, 0);
    // Leaves 524288 bytes, while the picture has 2097152.
    disk.fill(512 * 1024);
    const ToolRun sync = plimo({"sync"}, "", {onDisk});
    EXPECT_EQ(sync.exitCode, 1) << sync.out << sync.err;
    // The line ends in a break right after the cause, so the whole message is pinned: the file by
    // its name with extension, then the reason.
    EXPECT_NE(sync.out.find("Download failed: Shot.png (There is no space left on the disk.)\n"), std::string::npos)
        << sync.out << sync.err;
    disk.empty();
    EXPECT_EQ(plimo({"logout"}, "", {onDisk}).exitCode, 0);
}

// A library file that is not a store of ours, or none at all, never locks its user
// out: the login and the sync go on with a new store and say why.
TEST_F(PlimoTool, AForeignEmptyOrDeletedStoreNeverLocksTheUserOut) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    std::error_code ignored;
    fs::remove_all(Config::current()->contentDirectory(), ignored);  // no store of an earlier test's user
    cloud_.addUser("ivy@example.com", "pw", "Ivy");
    cloud_.seedDemo("ivy@example.com");
    ASSERT_EQ(plimo({"login", "ivy@example.com"}, "pw\n").exitCode, 0);
    const fs::path store = onlyStore();
    ASSERT_FALSE(store.empty());
    // One way of spoiling the store and the words the tool should use about it. spoil runs after
    // the old files have been deleted, so it starts from nothing.
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* said;
        bool saidAtLogin;  // a login brings the account, so an empty or missing store is no news then
    };
    // Makes a valid SQLite database that has a table the tool does not know. The assertion inside
    // returns from the lambda alone, not from the test.
    const auto foreign = [&store] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "create table notes(x)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // "deleted" has nothing left to do in its spoil step, because the loop removes the store
    // before calling it.
    const Case cases[] = {
        {"another program's tables", foreign, "holds tables of another program", true},
        {"0 bytes", [&store] { test::writeFile(store, ""); }, "was empty", false},
        {"deleted", [] {}, "was missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The login comes first in each case, and the store is spoiled again before the sync, so
        // both commands meet the same damage. The sync relies on the sign-in kept by the Secret
        // Service, which does not live in the deleted files.
        for (const bool login : {true, false}) {
            SCOPED_TRACE(login ? "login" : "sync");
            // The empty suffix stands for the store itself. Its side files must go too, or an old
            // log would lie beside a new database that it does not belong to.
            for (const char* side : {"", "-wal", "-shm"}) {
                fs::remove(store.string() + side);
            }
            c.spoil();
            const ToolRun run = login ? plimo({"login", "ivy@example.com"}, "pw\n") : plimo({"sync"});
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            EXPECT_NE(run.out.find(login ? "Signed in." : "Sync complete."), std::string::npos) << run.out;
            if (!login || c.saidAtLogin) {
                EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
            }
            // After each repair a separate run must still find the user signed in, so the new
            // store really took the place of the old one.
            EXPECT_NE(plimo({"status"}).out.find("Signed in."), std::string::npos);
        }
    }
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

TEST_F(PlimoTool, WritersWaitForTheLibraryLockWhileReadersDoNot) {
    struct Case {
        LibraryLock::Role holder;
        std::string message;
    };
    // The test process holds the lock itself, so its own process number is the one the refused
    // tool must name.
    const std::string pid = std::to_string(::getpid());
    const Case cases[] = {
        {LibraryLock::Role::application,
         "plimo: The library is open in the Plimo application (pid " + pid + "); sync from there or quit it\n"},
        {LibraryLock::Role::tool, "plimo: The library is in use by another Plimo process (pid " + pid + ")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Held until the end of the loop body, then released, so that the next role can take the
        // lock. The role changes just the message: both kinds of holder keep writers out.
        const LibraryLock::Attempt held = LibraryLock::tryAcquire(Config::current()->contentDirectory(), c.holder);
        ASSERT_NE(held.lock, nullptr);
        // These four commands change the library. Exact comparison of both streams shows that they
        // give up at the lock, before printing anything else.
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"sync"}, {"login", "ann@example.com"}, {"logout"}, {"start-over"}}) {
            SCOPED_TRACE(command.front());
            const ToolRun refused = plimo(command, "pw\n", {noBus_});
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_EQ(refused.err, c.message);
            EXPECT_EQ(refused.out, "");
        }
        const ToolRun status = plimo({"status"}, "", {noBus_});
        EXPECT_EQ(status.exitCode, 0) << status.err;
        EXPECT_EQ(plimo({"info"}, "", {noBus_}).exitCode, 0);
    }
    // Checked after both rounds: the lock is taken before the password is sent, so a refused login
    // does not even reach the service.
    EXPECT_TRUE(cloud_.requests("POST", "/login/json/").empty()) << "a refused login sent nothing";
}

TEST_F(PlimoTool, ASyncWhoseDownloadsFailedSaysSoAndTheNextOneFetchesTheFiles) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    // Every test's stand-in numbers its users from the start: a store that an earlier
    // test's user of the same number left must not pass for this user's.
    std::error_code ignored;
    fs::remove_all(Config::current()->contentDirectory(), ignored);
    const std::int64_t id = cloud_.addUser("di@example.com", "pw", "Di");
    // One released kit: the second sync has no records to fetch, only the file.
    test::CloudSyncData& data = cloud_.data();
    const test::CloudPerson di{.id = id, .email = "di@example.com", .name = "Di"};
    const std::string kit = data.addKit(data.addSpace(di, "Studio"), di, "Photos");
    const std::string section = data.addSection(kit, 0, "Shots");
    const std::string item =
        data.addAssetItem(kit, 0, section, {.type = "PNG", .name = "Shot", .file = std::string(5000, 'p')});
    const std::int64_t released = data.releaseVersion(kit, "First");
    // The download path is built from the asset id that the released version carries, since that
    // is the version the sync fetches.
    const std::string assetID = data.itemBody(kit, released, item).value("asset_uuid", "");
    // The fault sits on this one file's download, so the records still arrive and the kit can be
    // installed without its picture.
    cloud_.injectFault("GET", "/v4/assets/" + assetID + "/download",
                       CloudStandIn::errorEnvelope(404, "Not found", nullptr, 404), 100);
    ASSERT_EQ(plimo({"login", "di@example.com"}, "pw\n").exitCode, 0);

    const ToolRun failed = plimo({"sync"});
    EXPECT_EQ(failed.exitCode, 1) << failed.out;
    // The number before " downloaded" is left open; what counts here is the one failure.
    EXPECT_NE(failed.out.find(" downloaded, 1 failed\n"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("Download failed: Shot.png (The service answered with status 404.)\n"), std::string::npos)
        << failed.out;
    EXPECT_EQ(failed.out.find("Sync complete."), std::string::npos) << failed.out;
    EXPECT_NE(failed.err.find("plimo: 1 asset file(s) could not be downloaded; the next sync tries them again"),
              std::string::npos)
        << failed.err;

    // The released version is installed: only its missing file is fetched.
    cloud_.clearFaults();
    // Forgets the requests of the login and the failed sync, so that the count below covers the
    // second sync alone.
    cloud_.clearRecord();
    const ToolRun next = plimo({"sync"});
    EXPECT_EQ(next.exitCode, 0) << next.err << next.out;
    EXPECT_NE(next.out.find("Asset files: 1 downloaded, 0 failed\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("Downloaded Shot.png\n"), std::string::npos) << "by name, not file id\n" << next.out;
    EXPECT_NE(next.out.find("Sync complete."), std::string::npos) << next.out;
    // Adds up the requests by the end of their path, whichever asset they ask for: a sync that
    // fetched more than the missing file, or fetched it twice, would give more than 1.
    std::size_t downloads = 0;
    for (const auto& request : cloud_.requests()) {
        downloads += request.path.ends_with("/download") ? 1 : 0;
    }
    EXPECT_EQ(downloads, 1U);
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

TEST_F(PlimoTool, EveryRecordASyncDropsCountsAmongTheRefused) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    std::error_code ignored;
    fs::remove_all(Config::current()->contentDirectory(), ignored);
    const std::int64_t id = cloud_.addUser("jo@example.com", "pw", "Jo");
    test::CloudSyncData& data = cloud_.data();
    const test::CloudPerson jo{.id = id, .email = "jo@example.com", .name = "Jo"};
    const std::string kit = data.addKit(data.addSpace(jo, "Studio"), jo, "Notes");
    const std::string section = data.addSection(kit, 0, "Ideas");
    (void)data.addTextItem(kit, 0, section, "heading", "Kept");
    // Three items are made in the normal way and then lose their uuid. It becomes two blanks
    // rather than nothing, so a check for an empty string alone would let them through. The
    // heading added before them stays sound, and the expected count is therefore exactly 3.
    for (const char* note : {"one", "two", "three"}) {
        // Records that name no item: a blank uuid.
        data.updateItem(kit, 0, data.addTextItem(kit, 0, section, "inline_note", note), {{"uuid", "  "}});
    }
    ASSERT_EQ(plimo({"login", "jo@example.com"}, "pw\n").exitCode, 0);
    const ToolRun sync = plimo({"sync"});
    EXPECT_NE(sync.out.find("3 records from the service were refused; see the log"), std::string::npos) << sync.out;
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

// Every file under `root` with its bytes, but for the tool's log and SQLite's shared
// memory, which every reader of an open store marks.
std::map<std::string, std::string> libraryFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.starts_with("log") && !name.ends_with("-shm")) {
            files[fs::relative(entry.path(), root).string()] = contentsOf(entry.path());
        }
    }
    return files;
}

TEST_F(PlimoTool, StatusOnlyLooksEvenBesideAWriterHoldingTheLibrary) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    std::error_code ignored;
    fs::remove_all(Config::current()->contentDirectory(), ignored);  // no store of an earlier test's user
    cloud_.addUser("gus@example.com", "pw", "Gus");
    cloud_.seedDemo("gus@example.com");
    cloud_.setUserNotifications("gus@example.com", "Back soon");
    ASSERT_EQ(plimo({"login", "gus@example.com"}, "pw\n").exitCode, 0);
    ASSERT_EQ(plimo({"sync"}).exitCode, 0);
    const fs::path content = Config::current()->contentDirectory();
    const fs::path store = onlyStore();
    ASSERT_FALSE(store.empty());

    // The test plays the writer and keeps the lock to the end, so each status below runs beside a
    // held library.
    const LibraryLock::Attempt writer = LibraryLock::tryAcquire(content, LibraryLock::Role::tool);
    ASSERT_NE(writer.lock, nullptr);
    // Takes a picture of the library on both sides of one status run and demands that they are
    // equal. The caller gives the account name it expects, which tells where status read it from.
    const auto signedIn = [&](const std::string& name) {
        const std::map<std::string, std::string> before = libraryFiles(content);
        const ToolRun status = plimo({"status"});
        EXPECT_EQ(status.exitCode, 0) << status.err;
        EXPECT_NE(status.out.find("Signed in.\naccount: " + name + " <gus@example.com>"), std::string::npos)
            << status.out;
        EXPECT_NE(status.out.find("store: " + store.string() + "\n"), std::string::npos) << status.out;
        EXPECT_NE(status.out.find("notices: Back soon"), std::string::npos) << status.out;
        EXPECT_EQ(libraryFiles(content), before) << "status changed the library";
    };
    {
        SCOPED_TRACE("the writer has the store closed");
        ASSERT_FALSE(fs::exists(store.string() + "-wal"));
        signedIn("Gus");
        // libraryFiles() leaves the shared memory file out, so its absence has to be checked
        // separately.
        EXPECT_FALSE(fs::exists(store.string() + "-shm")) << "status made SQLite's side files";
        EXPECT_FALSE(fs::exists(store.string() + "-wal"));
    }
    {
        SCOPED_TRACE("the writer has a commit in the store's log");
        sqlite3* db = nullptr;
        // This connection stays open during the status run, because closing the last connection
        // would normally move the log into the store and delete it.
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        // With automatic checkpoints off, the update stays in the "-wal" file and the main file
        // still says "Gus". A status that read the main file alone would print the old name, so
        // finding "Gus Moved" proves that it read the log too.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; UPDATE \"Account\" SET \"name\" = 'Gus Moved'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_GT(fs::file_size(store.string() + "-wal"), 0U);
        signedIn("Gus Moved");  // what is stored, not the service's name, which is never saved
        sqlite3_close(db);
    }
}

}  // namespace
}  // namespace plimo
