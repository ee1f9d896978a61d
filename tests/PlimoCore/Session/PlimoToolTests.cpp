// The command-line front (`plimo login`, `status`, `sync`, `logout`) run as a user runs it,
// as a child process against the stand-in service, with the password on standard
// input. The child shares this test program's temporary home and settings.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/TempDir.hpp"

extern char** environ;

namespace plimo {
namespace {

namespace fs = std::filesystem;
using test::CloudStandIn;

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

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
    // ("NAME=value") over this program's environment.
    ToolRun plimo(const std::vector<std::string>& arguments, const std::string& input = "",
                  const std::vector<std::string>& variables = {}) {
        test::writeFile(folder_ / "in", input);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, (folder_ / "in").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const std::string program = plimoProgram().string();
        std::vector<std::string> argumentTexts = {program};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::map<std::string, std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            environment[text.substr(0, text.find('='))] = text;
        }
        for (const std::string& variable : variables) {
            environment[variable.substr(0, variable.find('='))] = variable;
        }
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
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << program;
            return run;
        }
        int status = 0;
        waitpid(child, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = contentsOf(folder_ / "out");
        run.err = contentsOf(folder_ / "err");
        return run;
    }

    // True when `text` occurs in a file under `root`.
    static bool foundUnder(const fs::path& root, const std::string& text) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && contentsOf(entry.path()).find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    test::CloudFixture fixture_;
    CloudStandIn& cloud_ = fixture_.cloud();
    test::TempDir folder_;
    // A session bus that does not exist: no Secret Service answers.
    const std::string noBus_ = "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/plimo-test-bus";
};

TEST_F(PlimoTool, WrongPasswordsAndWrongUsageFailWithTheirExitCodes) {
    cloud_.addUser("ann@example.com", "right horse");
    const ToolRun wrong = plimo({"login", "ann@example.com"}, "wrong horse\n", {noBus_});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(wrong.err, "plimo: The email or password is incorrect\n");
    EXPECT_EQ(cloud_.requests("POST", "/login/json/").at(0).form.at("password"), "wrong horse");

    EXPECT_EQ(plimo({"login"}, "", {noBus_}).exitCode, 1) << "no email";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"login", "a@b.c", "extra"}, {"frobnicate"}, {"--service"}, {"-x"}}) {
        EXPECT_EQ(plimo(arguments, "", {noBus_}).exitCode, 2);
    }
    const ToolRun unknown = plimo({"--service", "moon", "status"}, "", {noBus_});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no service environment is named \"moon\""), std::string::npos);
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
    EXPECT_NE(login.out.find("store: " + (Config::current()->contentDirectory() / "user_").string()), std::string::npos)
        << login.out;

    const ToolRun status = plimo({"status"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    EXPECT_NE(status.out.find("Signed in."), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("service: local (" + cloud_.baseURL() + ")"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("notices: Maintenance tonight"), std::string::npos) << status.out;

    // No credential reached the disk: not the password, not the token that signed the refresh.
    const std::string authorization = cloud_.requests("GET", "/v4/me").at(0).headers.at("authorization");
    const std::size_t start = authorization.find("oauth_token=\"") + 13;
    const std::string token = authorization.substr(start, authorization.find('"', start) - start);
    ASSERT_FALSE(token.empty());
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        SCOPED_TRACE(variable);
        EXPECT_FALSE(foundUnder(std::getenv(variable), "correct horse"));
        EXPECT_FALSE(foundUnder(std::getenv(variable), token));
    }

    const ToolRun logout = plimo({"logout"});
    EXPECT_EQ(logout.exitCode, 0);
    EXPECT_EQ(logout.out, "Signed out.\n");
    const ToolRun after = plimo({"status"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, "Signed out.\n");
}

TEST_F(PlimoTool, WithoutASecretServiceTheLoginLastsForItsRunOnly) {
    cloud_.addUser("bo@example.com", "pw");
    const ToolRun login = plimo({"login"}, "bo@example.com\npw\n", {noBus_});
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.out.find("so this sign-in lasts for this run only"), std::string::npos) << login.out;

    const ToolRun status = plimo({"status"}, "", {noBus_});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out.find("Signed out.\nnote: sign-ins are not kept on this machine"), 0u) << status.out;
    EXPECT_NE(status.out.find("so the last sign-in lasted for its run only"), std::string::npos) << status.out;
}

TEST_F(PlimoTool, SyncNeedsASessionThenBringsTheDemoSpace) {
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
    data.releaseVersion(kit, "First");
    const std::string assetID = data.itemBody(kit, 0, item).value("asset_uuid", "");
    cloud_.injectFault("GET", "/v4/assets/" + assetID + "/download",
                       CloudStandIn::errorEnvelope(404, "Not found", nullptr, 404), 100);
    ASSERT_EQ(plimo({"login", "di@example.com"}, "pw\n").exitCode, 0);

    const ToolRun failed = plimo({"sync"});
    EXPECT_EQ(failed.exitCode, 1) << failed.out;
    EXPECT_NE(failed.out.find(" downloaded, 1 failed\n"), std::string::npos) << failed.out;
    EXPECT_EQ(failed.out.find("Sync complete."), std::string::npos) << failed.out;
    EXPECT_NE(failed.err.find("plimo: 1 asset file(s) could not be downloaded; the next sync tries them again"),
              std::string::npos)
        << failed.err;

    // The released version is installed: only its missing file is fetched.
    cloud_.clearFaults();
    cloud_.clearRecord();
    const ToolRun next = plimo({"sync"});
    EXPECT_EQ(next.exitCode, 0) << next.err << next.out;
    EXPECT_NE(next.out.find("Asset files: 1 downloaded, 0 failed\n"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("Sync complete."), std::string::npos) << next.out;
    std::size_t downloads = 0;
    for (const auto& request : cloud_.requests()) {
        downloads += request.path.ends_with("/download") ? 1 : 0;
    }
    EXPECT_EQ(downloads, 1U);
    EXPECT_EQ(plimo({"logout"}).exitCode, 0);
}

}  // namespace
}  // namespace plimo
