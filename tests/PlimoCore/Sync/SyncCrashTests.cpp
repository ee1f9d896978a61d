// A process killed at random points while it pulls and kit-syncs leaves a store
// that opens consistent, with no token ahead of its data; the next sync then brings
// every object of the service exactly once. The child is this test program itself,
// started again to run the one test below that only a child runs.
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChildVariable = "PLIMO_SYNC_CRASH_CHILD";

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<KitSyncOperation::VersionRef> demoVersions(const std::string& brand, const std::string& icons) {
    return {{brand, 0}, {brand, 1}, {icons, 0}};
}

Task::Status runOn(const std::shared_ptr<TaskQueue>& queue, const std::shared_ptr<Task>& task) {
    queue->addOperation(task);
    queue->waitUntilAllOperationsAreFinished(60s);
    return task->state();
}

// Only in the child: syncs the demo content round after round until killed,
// dropping every token between rounds so each round writes everything again.
TEST(SyncCrashChild, SyncsUntilKilled) {
    const std::string store = variable(kChildVariable);
    if (store.empty()) {
        GTEST_SKIP() << "runs only as the child of SyncCrash";
    }
    const std::shared_ptr<UserDefaults> settings = Config::settings();
    settings->set("oauth-consumer-key", test::CloudStandIn::kConsumerKey);
    settings->set("oauth-consumer-secret", test::CloudStandIn::kConsumerSecret);
    settings->set("service-local-api", variable("PLIMO_SYNC_CRASH_CLOUD"));
    settings->set("service-local-www", variable("PLIMO_SYNC_CRASH_CLOUD"));
    Config::setup(Config(Config::Service::local(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 42},
                         "com.plimoapp.Plimo"));
    auto stack = ManagedObjectContext::make(store, ManagedObjectContext::StoreType::sqlite, currentModel());
    auto session = std::make_shared<Session>(variable("PLIMO_SYNC_CRASH_USER"), std::nullopt, stack);
    session->setAccessToken(
        AccessToken{.token = variable("PLIMO_SYNC_CRASH_TOKEN"), .secret = variable("PLIMO_SYNC_CRASH_SECRET")});
    Session::setCurrent(session);
    ObjectContext& background = *stack->backgroundContext();
    for (;;) {
        (void)runOn(session->syncQueue(), PullTask::make(session));
        for (const auto& ref : demoVersions(variable("PLIMO_SYNC_CRASH_BRAND"), variable("PLIMO_SYNC_CRASH_ICONS"))) {
            (void)runOn(session->syncQueue(), std::make_shared<KitSyncOperation>(ref, session));
        }
        background.performAndWait([&] {
            for (const auto& row : Meta::fetchGroup(MetaGroup::SyncToken, &background)) {
                background.deleteObject(*row);
            }
            for (const auto& ref :
                 demoVersions(variable("PLIMO_SYNC_CRASH_BRAND"), variable("PLIMO_SYNC_CRASH_ICONS"))) {
                if (const auto version = KitVersion::fetch(ref.kitID, ref.version, &background)) {
                    version->resetContentSync();
                }
            }
            background.save();
        });
    }
}

// One SQL answer of a read-only connection, as an integer (-1 on failure).
std::int64_t queryNumber(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
}

std::string queryText(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
}

class SyncCrash : public test::SyncFixture {
protected:
    // The store as a killed child left it: intact, and every "synced" token and the
    // pull's tokens backed by their data.
    void checkStore(const std::filesystem::path& path) {
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (opened != SQLITE_OK) {
            sqlite3_close_v2(db);
            FAIL() << "the store does not open: " << opened;
        }
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(queryNumber(db,
                              "SELECT count(*) FROM (SELECT 1 FROM \"Item\" GROUP BY \"id\", \"versionNumber\" "
                              "HAVING count(*) > 1)"),
                  0);
        if (queryNumber(db, "SELECT count(*) FROM \"Meta\" WHERE \"group\" = 'SyncToken'") > 0) {
            EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"Meta\" WHERE \"group\" = 'SyncToken'"), 4);
            EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"ScopeKit\""), 2);
            EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"KitVersion\""), 3);
            EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"KitMember\""), 4);
        }
        for (const auto& ref : demoVersions(demo.brandKitID, demo.iconsKitID)) {
            const std::string where =
                " WHERE \"kitID\" = '" + ref.kitID + "' AND \"versionNumber\" = " + std::to_string(ref.version);
            if (queryText(db, "SELECT \"sectionsToken\" FROM \"KitVersion\"" + where) == "synced") {
                EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"Section\"" + where),
                          static_cast<std::int64_t>(data().sectionIDs(ref.kitID, ref.version).size()));
            }
            if (queryText(db, "SELECT \"itemsToken\" FROM \"KitVersion\"" + where) == "synced") {
                EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"Item\"" + where),
                          static_cast<std::int64_t>(data().itemIDs(ref.kitID, ref.version).size()));
            }
        }
        sqlite3_close_v2(db);
    }
};

TEST_F(SyncCrash, KilledAtRandomPointsTheStoreStaysConsistentAndTheNextSyncCompletes) {
    data().setPageSize(3);
    // The child has its own store; this session's stays unused until the end.
    const std::filesystem::path store = folder / "child.sqlite";
    const std::vector<std::string> variables = {
        std::string(kChildVariable) + "=" + store.string(),
        "PLIMO_SYNC_CRASH_CLOUD=" + cloud().baseURL(),
        "PLIMO_SYNC_CRASH_USER=" + std::to_string(userID),
        "PLIMO_SYNC_CRASH_TOKEN=" + session->accessToken()->token,
        "PLIMO_SYNC_CRASH_SECRET=" + session->accessToken()->secret,
        "PLIMO_SYNC_CRASH_BRAND=" + demo.brandKitID,
        "PLIMO_SYNC_CRASH_ICONS=" + demo.iconsKitID,
    };
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delay(20, 600);
    for (int kill = 0; kill < 100; ++kill) {
        const std::size_t before = cloud().requests().size();
        const pid_t child = test::spawnSelf(variables, {"--gtest_filter=SyncCrashChild.SyncsUntilKilled"});
        ASSERT_GT(child, 0);
        // Killed once it works: after its first request, at a random point of its sync.
        for (int wait = 0; wait < 1000 && cloud().requests().size() == before; ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself at kill " << kill;
        checkStore(store);
        if (HasFailure()) {
            FAIL() << "after kill " << kill;
        }
    }

    // The next sync over the same store completes with every object once.
    auto reopened = ManagedObjectContext::make(store, ManagedObjectContext::StoreType::sqlite, currentModel());
    auto survivor = std::make_shared<Session>(std::to_string(userID), email, reopened);
    survivor->setAccessToken(session->accessToken());
    Session::setCurrent(survivor);
    ASSERT_TRUE(runOn(survivor->syncQueue(), PullTask::make(survivor)).isCompleted());
    for (const auto& ref : demoVersions(demo.brandKitID, demo.iconsKitID)) {
        ASSERT_TRUE(runOn(survivor->syncQueue(), std::make_shared<KitSyncOperation>(ref, survivor)).isCompleted());
    }
    reopened->backgroundContext()->performAndWait([] {});
    reopened.reset();
    survivor.reset();
    Session::setCurrent(session);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const auto& ref : demoVersions(demo.brandKitID, demo.iconsKitID)) {
        const std::string where =
            " WHERE \"kitID\" = '" + ref.kitID + "' AND \"versionNumber\" = " + std::to_string(ref.version);
        EXPECT_EQ(queryNumber(db, "SELECT count(DISTINCT \"id\") FROM \"Item\"" + where),
                  static_cast<std::int64_t>(data().itemIDs(ref.kitID, ref.version).size()));
        EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"Item\"" + where),
                  static_cast<std::int64_t>(data().itemIDs(ref.kitID, ref.version).size()));
        EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"Section\"" + where),
                  static_cast<std::int64_t>(data().sectionIDs(ref.kitID, ref.version).size()));
    }
    EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"ScopeKit\""), 2);
    EXPECT_EQ(queryNumber(db, "SELECT count(*) FROM \"Meta\" WHERE \"group\" = 'SyncToken'"), 4);
    sqlite3_close_v2(db);
}

}  // namespace
}  // namespace plimo
