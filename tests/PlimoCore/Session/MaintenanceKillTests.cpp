// A maintenance task killed at any moment leaves a whole store: each task's changes
// all there or not at all (the download-status refresh: whole batches), no member
// pointing at a deleted account, and running the command again ends the work.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/support/KillableChild.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChildTest = "MaintenanceKillChild.Work";
constexpr int kAssets = 1000;
constexpr int kAccounts = 150;

fs::path storeOf42() { return Config::current()->contentDirectory() / "user_42.sqlite"; }

std::shared_ptr<ManagedObjectContext> openStack() {
    return ManagedObjectContext::make(storeOf42(), ManagedObjectContext::StoreType::sqlite, currentModel());
}

// Runs only in the child: opens user 42's session, says it starts, then runs the command.
[[noreturn]] void workAsChild(const std::string& command) {
    KillableChild::enterParentContainer();
    auto session = std::make_shared<Session>("42", std::nullopt, openStack());
    KillableChild::markStarted();
    session->runAction(command, [](const std::string&) {});
    std::_Exit(0);
}

// In the child (its role is the command to run) this runs the work and never
// returns; in the parent it does nothing.
TEST(MaintenanceKillChild, Work) {
    if (const std::optional<std::string> command = KillableChild::role()) {
        workAsChild(*command);
    }
}

class MaintenanceKillTest : public testing::Test {
protected:
    MaintenanceKillTest() { child_.useOwnContainer(); }

    // Accounts "U<n>" twice each, the second one's space member pointing at it;
    // assets marked downloaded, every other one without its file; all with error 3106.
    void writeStore() {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(storeOf42().string() + suffix);
        }
        fs::create_directories(Config::current()->assetDirectory());
        const auto stack = openStack();
        ObjectContext& main = *stack->mainContext();
        for (int index = 0; index < kAccounts; ++index) {
            for (int copy = 0; copy < 2; ++copy) {
                auto account = main.insertNewObject<Account>(Account::entityName);
                account->setId("U" + std::to_string(index));
                auto member = main.insertNewObject<ScopeMember>(ScopeMember::entityName);
                member->setAccount(account);
            }
        }
        for (int index = 0; index < kAssets; ++index) {
            auto asset = main.insertNewObject<Asset>(Asset::entityName);
            asset->setID("A" + std::to_string(index));
            asset->setType("PNG");
            asset->setValue("syncError", 3106);
            asset->setIsDownloaded(true);
            if (index % 2 == 0) {
                std::ofstream(Config::current()->assetDirectory() / ("A" + std::to_string(index) + ".png")) << "x";
            }
        }
        main.save();
        stack->invalidate();
    }

    std::size_t count(ObjectContext& main, const std::string& entity, const Predicate& predicate) {
        return main.count(FetchRequest(entity, predicate));
    }

    // Checks the invariants of a store after a kill and returns the counts of
    // accounts, failed assets and assets marked downloaded.
    std::tuple<std::size_t, std::size_t, std::size_t> inspect() {
        const auto stack = openStack();
        ObjectContext& main = *stack->mainContext();
        const auto rows = main.fetchDictionaries([] {
            FetchRequest request("ScopeMember");
            request.propertiesToFetch = {makeExpressionDescription("account", "account.id", AttributeType::text)};
            return request;
        }());
        for (const Dictionary& row : rows) {
            EXPECT_TRUE(row.contains("account") && row.at("account").text() != nullptr) << "a member lost its account";
        }
        const auto result = std::tuple{count(main, "Account", truePredicate()),
                                       count(main, "Asset", notEqual("syncError", Value(std::int64_t{0}))),
                                       count(main, "Asset", equal("isDownloaded", Value(true)))};
        stack->invalidate();
        return result;
    }

    KillableChild child_{"maintenance-kill"};
};

TEST_F(MaintenanceKillTest, AKilledTaskLeavesItsChangesWholeAndTheNextRunEndsIt) {
    for (const char* command : {"validate.accounts", "recovery.reset(all=1)", "sync.refresh-download-status"}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(command) + " round " + std::to_string(round));
            writeStore();
            const pid_t child = child_.start(kChildTest, command);
            ASSERT_GT(child, 0);
            // A moment within the first 60 ms of the work.
            KillableChild::kill(child, child_.randomMoment(std::chrono::microseconds(59'999)));

            const auto [accounts, failed, downloaded] = inspect();
            EXPECT_TRUE(accounts == 2 * kAccounts || accounts == kAccounts) << accounts;
            EXPECT_TRUE(failed == kAssets || failed == 0) << failed;
            // Each saved batch of 200 holds 100 assets whose files are gone.
            EXPECT_EQ((kAssets - downloaded) % 100, 0u) << downloaded;

            auto session = std::make_shared<Session>("42", std::nullopt, openStack());
            session->runAction(command, [](const std::string&) {});
            session->managedContext()->invalidate();
            const auto [accountsAfter, failedAfter, downloadedAfter] = inspect();
            if (std::string(command) == "validate.accounts") {
                EXPECT_EQ(accountsAfter, static_cast<std::size_t>(kAccounts));
            } else if (std::string(command) == "recovery.reset(all=1)") {
                EXPECT_EQ(failedAfter, 0u);
            } else {
                EXPECT_EQ(downloadedAfter, static_cast<std::size_t>(kAssets / 2));
            }
        }
    }
}

}  // namespace
}  // namespace plimo::test
