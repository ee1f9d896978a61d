// A maintenance task killed at any moment leaves a whole store: each task's changes
// all there or not at all (the download-status refresh: whole batches), no member
// pointing at a deleted account, and running the command again ends the work. An
// archive killed midway leaves no partial archive on the desktop.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Files/UserFolders.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ArchiveCatalog.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/PlimoCore/Session/CatalogArchives.hpp"
#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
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

// Runs only in the child: opens user 42's session, says it starts, then runs the
// command. Given the parent's home, it archives onto the parent's desktop.
[[noreturn]] void workAsChild(const std::string& command) {
    KillableChild::enterParentContainer();
    if (const std::string home = KillableChild::variable("home"); !home.empty()) {
        setenv("HOME", home.c_str(), 1);
    }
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

    // Accounts "U<n>" twice each, the second one's space member pointing at it (as an
    // older version, which kept no key unique, could leave them: the store refuses
    // such copies now and merges them when it opens); assets marked downloaded, every
    // other one without its file; all with error 3106.
    void writeStore() {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(storeOf42().string() + suffix);
        }
        fs::create_directories(Config::current()->assetDirectory());
        const auto stack = openStack();
        ObjectContext& main = *stack->mainContext();
        for (int index = 0; index < kAccounts; ++index) {
            auto account = main.insertNewObject<Account>(Account::entityName);
            account->setId("U" + std::to_string(index));
            for (int copy = 0; copy < 2; ++copy) {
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
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(storeOf42().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "DROP INDEX \"Account_natural_key\";"
                               "CREATE TEMP TABLE copies AS SELECT * FROM Account;"
                               "UPDATE copies SET pk = pk + 1000000;"
                               "INSERT INTO Account SELECT * FROM copies;"
                               "UPDATE ScopeMember SET account = account + 1000000"
                               " WHERE pk IN (SELECT max(pk) FROM ScopeMember GROUP BY account);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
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

TEST_F(MaintenanceKillTest, AKilledArchiveLeavesOnlyWholeArchivesOnTheDesktop) {
    writeStore();
    // Some 8 MB of notes, so that the copy and the packing take a while.
    runSql(storeOf42(), R"(UPDATE "Asset" SET "notes" = hex(randomblob(4000)))");
    fs::create_directories(fs::path(std::getenv("HOME")) / "Desktop");
    const fs::path desktop = userDesktopDirectory();
    const auto clearDesktop = [&] {
        for (const fs::path& archive : archivesIn(desktop)) {
            fs::remove(archive);
        }
    };
    clearDesktop();
    const std::map<std::string, std::string> parentHome = {{"home", std::getenv("HOME")}};
    const auto whole = child_.timeOfWholeRun(kChildTest, "catalog.archive", parentHome);
    ASSERT_EQ(archivesIn(desktop).size(), 1u);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        clearDesktop();
        const pid_t child = child_.start(kChildTest, "catalog.archive", parentHome);
        ASSERT_GT(child, 0);
        KillableChild::kill(child, child_.randomMoment(whole));
        for (const fs::path& archive : archivesIn(desktop)) {
            const TempDir unpacked;
            fs::path store;
            EXPECT_NO_THROW(store = unpackStore(archive, "42", unpacked.path())) << archive;
            EXPECT_EQ(integrity(store), "ok");
        }
    }

    // The next run clears what a killed one left behind and archives.
    clearDesktop();
    auto session = std::make_shared<Session>("42", std::nullopt, openStack());
    std::vector<std::string> lines;
    session->runAction("catalog.archive", [&](const std::string& line) { lines.push_back(line); });
    session->managedContext()->invalidate();
    EXPECT_EQ(lines.back(), "Archive saved to your desktop");
    EXPECT_EQ(archivesIn(desktop).size(), 1u);
    EXPECT_FALSE(fs::exists(ArchiveCatalog::workingFolder()));
}

}  // namespace
}  // namespace plimo::test
