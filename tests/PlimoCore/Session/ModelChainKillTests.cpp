// The chain of model steps from version 12 killed at random moments, spread over
// every step and every replacement of the store: each kill leaves a whole store at
// its old version or a later complete one, and the next run carries it to the end.
// The child is this test program started again with variables and a filter; it is
// stopped at each kill point while the parent copies what a kill there would leave.
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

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

constexpr const char* kChainChildTest = "ModelChainKillChild.Work";
constexpr int kChainAssets = 10;  // per project

fs::path chainStore() { return Config::current()->contentDirectory() / "user_42.sqlite"; }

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
            fs::remove(chainStore().string() + suffix);
        }
        fs::create_directories(content());
        writeGraphStore(*catalog_, chainStore());
    }

    KillableChild child_{"chainkill"};
    std::optional<ModelChainRegistration> chain_;
    std::unique_ptr<ObjectGraph> catalog_ = graphFromFixture(legacyModel(12), chainCatalog(kChainAssets));
};

TEST_F(ModelChainKillTest, AKilledChainLeavesAWholeStoreThatTheNextRunCarriesToTheEnd) {
    resetStore();
    const auto window = child_.timeOfWholeRun(kChainChildTest, "migrate");
    ASSERT_EQ(fileVersion(chainStore()), 20) << "the child's own run did not finish";
    const std::size_t assets = readGraphStore(legacyModel(20), chainStore())->count("Asset");

    // One child runs the chain, stopped at each kill point to copy what a kill there
    // would leave; each copy is then checked and carried to the end in turn.
    resetStore();
    const std::vector<fs::path> left = child_.foldersLeftByKills(kChainChildTest, "migrate", window, 100, content());
    ASSERT_FALSE(left.empty()) << "the child failed";

    std::map<int, int> versionsLeft;
    for (std::size_t round = 0; round < left.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        KillableChild::restoreFolder(left[round], content());
        const int version = fileVersion(chainStore());
        ++versionsLeft[version];
        ASSERT_TRUE(version >= 12 && version <= 20) << version;
        ASSERT_EQ(integrity(chainStore()), "ok");
        ASSERT_NO_THROW(readGraphStore(legacyModel(version), chainStore())) << "a whole store of its version";

        auto config = configOf42();
        ASSERT_TRUE(config.has_value());
        ASSERT_EQ(config->performMigrationSync(), std::nullopt);
        ASSERT_EQ(fileVersion(chainStore()), 20);
        ASSERT_EQ(readGraphStore(legacyModel(20), chainStore())->count("Asset"), assets);
        ASSERT_TRUE(KillableChild::holdsNoWorkingFolder(content()));
    }
    std::string spread;
    for (const auto& [version, count] : versionsLeft) {
        spread += " v" + std::to_string(version) + ": " + std::to_string(count);
    }
    std::printf("kills left%s (a whole run took %lld us)\n", spread.c_str(), static_cast<long long>(window.count()));
}

}  // namespace
}  // namespace plimo::test
