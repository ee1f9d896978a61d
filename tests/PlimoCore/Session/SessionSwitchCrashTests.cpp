// A process killed at any moment of making a session current or of signing out
// leaves a state that the next start reads cleanly: the info file parses, and the
// remembered user either comes back with a token or is asked to log in.
//
// The child is this test program running this same test with variables that send
// it into a loop of login, setCurrent and logOut against its own stand-in, in the
// parent's data folder and with the Secret Service under an application name of
// this run's own, so no other test's credentials are touched.
#include <chrono>
#include <cstdlib>
#include <random>

#include "Platform/Files/FileSystem.hpp"

#include "PlimoCore/Session/Credentials.hpp"

#include "tests/PlimoCore/Session/AccountFixture.hpp"
#include "tests/support/SpawnSelf.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using SessionSwitchCrash = AccountFixture;

constexpr const char* kChildVariable = "PLIMO_SWITCH_CRASH_CHILD";
constexpr const char* kChildDataVariable = "PLIMO_SWITCH_CRASH_DATA";
constexpr const char* kTestName = "SessionSwitchCrash.AKilledSwitchOrLogOutLeavesAReadableState";

// The Config of both processes: the parent's catalog container, an application
// name that names this run's keychain service.
void installSharedConfig(const std::string& container) {
    Config::setup(Config(Config::Service::local(),
                         Config::Host{.name = "PlimoCrash" + container.substr(container.rfind('-') + 1),
                                      .bundleID = "com.plimoapp.Plimo.test",
                                      .version = "1.0",
                                      .buildNumber = 100},
                         container));
    Keychain::setShared(nullptr);  // the Secret Service
    InfoFile::reload();
}

TEST_F(SessionSwitchCrash, AKilledSwitchOrLogOutLeavesAReadableState) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        GTEST_SKIP() << "needs the Secret Service that scripts/with-services starts";
    }
    if (const char* container = std::getenv(kChildVariable)) {
        setenv("XDG_DATA_HOME", std::getenv(kChildDataVariable), 1);
        installSharedConfig(container);
        for (int round = 0;; ++round) {
            const std::shared_ptr<Session> session = signIn("user" + std::to_string(round % 3) + "@example.com");
            if (round % 2 == 0) {
                Session::logOut();
            } else {
                Session::removeCurrent();
            }
        }
    }
    const std::string container =
        Config::current()->catalogContainer() + "-" + std::to_string(::getpid());  // names the keychain service
    installSharedConfig(container);
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        const pid_t child = spawnSelf({std::string(kChildVariable) + "=" + container,
                                       std::string(kChildDataVariable) + "=" + std::getenv("XDG_DATA_HOME")},
                                      {std::string("--gtest_filter=") + kTestName});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(killWhenReady(
            child, [] { return fs::exists(InfoFile::path()); }, std::chrono::seconds(60),
            std::chrono::milliseconds(std::uniform_int_distribution(0, 600)(random))))
            << "the child ended by itself";
        ASSERT_TRUE(fs::exists(InfoFile::path())) << "the child never made a session current";

        const nlohmann::json read = nlohmann::json::parse(readFile(InfoFile::path()), nullptr, false);
        ASSERT_TRUE(read.is_object()) << "a torn info file";
        InfoFile::reload();  // the next start
        const std::optional<SessionConfig> remembered = SessionConfig::lastUsed();
        if (remembered) {
            EXPECT_EQ(remembered->accountID(), InfoFile::currentUser());
            EXPECT_FALSE(remembered->accessToken().token.empty());
            const std::shared_ptr<Session> session = Session::setCurrent(*remembered);
            EXPECT_TRUE(session) << "the remembered user's store opens";
            Session::removeCurrent();
        }
    }
    deleteCredentials();
}

}  // namespace
}  // namespace plimo::test
