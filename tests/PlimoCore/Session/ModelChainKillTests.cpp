// The chain of model steps from version 12 killed at random moments, spread over
// every step and every replacement of the store: each kill leaves a whole store at
// its old version or a later complete one, and the next run carries it to the end.
// The child is this test program started again with variables and a filter.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Store/GraphStoreFile.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/PlimoCore/Session/ModelChain.hpp"
#include "tests/support/GraphFixture.hpp"
#include "tests/support/SpawnSelf.hpp"

namespace plimo::test {
namespace {

constexpr const char* kChildVariable = "PLIMO_CHAIN_KILL_CHILD";
constexpr const char* kContainerVariable = "PLIMO_CHAIN_KILL_CONTAINER";
constexpr const char* kMarkVariable = "PLIMO_CHAIN_KILL_MARK";
constexpr const char* kDataVariable = "PLIMO_CHAIN_KILL_DATA";
constexpr int kAssets = 10;  // per project

void installConfig(const std::string& container) {
    Config::setup(
        Config(Config::Service::local(),
               Config::Host{.name = "Plimo", .bundleID = "com.plimoapp.Plimo.test", .version = "1.0", .buildNumber = 1},
               container));
}

fs::path storeOf42() { return Config::current()->contentDirectory() / "user_42.sqlite"; }

std::optional<SessionConfig> configOf42() {
    return SessionConfig::forAccount("42", AccessToken{"tok", "sec"},
                                     SessionManager::sharedManager().persistentStoreCoordinator());
}

TEST(ModelChainKillChild, Work) {
    if (std::getenv(kChildVariable) == nullptr) {
        return;
    }
    setenv("XDG_DATA_HOME", std::getenv(kDataVariable), 1);
    installConfig(std::getenv(kContainerVariable));
    static ModelChainRegistration chain;
    std::ofstream(std::getenv(kMarkVariable)) << "started";
    if (auto config = configOf42()) {
        (void)config->performMigrationSync();
    }
    std::_Exit(0);
}

class ModelChainKillTest : public testing::Test {
protected:
    ModelChainKillTest() : container_("com.plimoapp.Plimo.chainkill-" + std::to_string(::getpid())) {
        installConfig(container_);
        chain_.emplace();
    }
    ~ModelChainKillTest() override { fs::remove_all(Config::current()->contentDirectory()); }

    fs::path content() const { return Config::current()->contentDirectory(); }
    fs::path mark() const { return content() / "child-started"; }

    pid_t startChild() {
        fs::remove(mark());
        const pid_t child =
            spawnSelf({std::string(kChildVariable) + "=1", std::string(kContainerVariable) + "=" + container_,
                       std::string(kMarkVariable) + "=" + mark().string(),
                       std::string(kDataVariable) + "=" + std::getenv("XDG_DATA_HOME")},
                      {"--gtest_filter=ModelChainKillChild.Work"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (child > 0 && !fs::exists(mark()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return fs::exists(mark()) ? child : -1;
    }

    void resetStore() {
        fs::remove_all(content() / "Backups");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(storeOf42().string() + suffix);
        }
        fs::create_directories(content());
        writeGraphStore(*catalog_, storeOf42());
    }

    const std::string container_;
    std::minstd_rand random_{20261214};
    std::optional<ModelChainRegistration> chain_;
    std::unique_ptr<ObjectGraph> catalog_ = graphFromFixture(legacyModel(12), chainCatalog(kAssets));
};

TEST_F(ModelChainKillTest, AKilledChainLeavesAWholeStoreThatTheNextRunCarriesToTheEnd) {
    resetStore();
    const pid_t first = startChild();
    ASSERT_GT(first, 0);
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    waitpid(first, &status, 0);
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
    ASSERT_EQ(fileVersion(storeOf42()), 20) << "the child's own run did not finish";
    const std::size_t assets = readGraphStore(legacyModel(20), storeOf42())->count("Asset");

    std::map<int, int> versionsLeft;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        resetStore();
        const pid_t child = startChild();
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random_() % (window.count() + 1)));
        kill(child, SIGKILL);
        waitpid(child, &status, 0);

        const int version = fileVersion(storeOf42());
        ++versionsLeft[version];
        ASSERT_TRUE(version >= 12 && version <= 20) << version;
        ASSERT_EQ(integrity(storeOf42()), "ok");
        ASSERT_NO_THROW(readGraphStore(legacyModel(version), storeOf42())) << "a whole store of its version";

        auto config = configOf42();
        ASSERT_TRUE(config.has_value());
        ASSERT_EQ(config->performMigrationSync(), std::nullopt);
        ASSERT_EQ(fileVersion(storeOf42()), 20);
        ASSERT_EQ(readGraphStore(legacyModel(20), storeOf42())->count("Asset"), assets);
        for (const auto& entry : fs::directory_iterator(content())) {
            ASSERT_FALSE(entry.is_directory() && entry.path().filename().string().size() == 36)
                << "a working folder stayed: " << entry.path();
        }
    }
    std::string spread;
    for (const auto& [version, count] : versionsLeft) {
        spread += " v" + std::to_string(version) + ": " + std::to_string(count);
    }
    std::printf("kills left%s (a whole run took %lld us)\n", spread.c_str(), static_cast<long long>(window.count()));
}

}  // namespace
}  // namespace plimo::test
