// The chain of model steps from version 12 killed at random moments, spread over
// every step and every replacement of the store: each kill leaves a whole store at
// its old version or a later complete one, and the next run carries it to the end.
// The child is this test program started again with variables and a filter.
#include <chrono>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "Platform/Store/GraphStoreFile.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/PlimoCore/Session/ModelChain.hpp"
#include "tests/support/GraphFixture.hpp"
#include "tests/support/KillableChild.hpp"

namespace plimo::test {
namespace {

constexpr const char* kChildTest = "ModelChainKillChild.Work";
constexpr int kAssets = 10;  // per project

fs::path storeOf42() { return Config::current()->contentDirectory() / "user_42.sqlite"; }

std::optional<SessionConfig> configOf42() {
    return SessionConfig::forAccount("42", AccessToken{"tok", "sec"},
                                     SessionManager::sharedManager().persistentStoreCoordinator());
}

TEST(ModelChainKillChild, Work) {
    if (!KillableChild::role()) {
        return;
    }
    KillableChild::enterParentContainer();
    static ModelChainRegistration chain;
    KillableChild::markStarted();
    if (auto config = configOf42()) {
        (void)config->performMigrationSync();
    }
    std::_Exit(0);
}

class ModelChainKillTest : public testing::Test {
protected:
    ModelChainKillTest() {
        child_.useOwnContainer();
        chain_.emplace();
    }

    fs::path content() const { return Config::current()->contentDirectory(); }

    void resetStore() {
        fs::remove_all(content() / "Backups");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(storeOf42().string() + suffix);
        }
        fs::create_directories(content());
        writeGraphStore(*catalog_, storeOf42());
    }

    KillableChild child_{"chainkill"};
    std::optional<ModelChainRegistration> chain_;
    std::unique_ptr<ObjectGraph> catalog_ = graphFromFixture(legacyModel(12), chainCatalog(kAssets));
};

TEST_F(ModelChainKillTest, AKilledChainLeavesAWholeStoreThatTheNextRunCarriesToTheEnd) {
    resetStore();
    const auto window = child_.timeOfWholeRun(kChildTest, "migrate");
    ASSERT_EQ(fileVersion(storeOf42()), 20) << "the child's own run did not finish";
    const std::size_t assets = readGraphStore(legacyModel(20), storeOf42())->count("Asset");

    std::map<int, int> versionsLeft;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        resetStore();
        const pid_t child = child_.start(kChildTest, "migrate");
        ASSERT_GT(child, 0);
        KillableChild::kill(child, child_.randomMoment(window));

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
