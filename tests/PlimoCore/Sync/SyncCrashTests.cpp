// A process killed at random points while it pulls and kit-syncs leaves a store
// that opens consistent, with no token ahead of its data; the next sync then brings
// every object of the service exactly once. The child is this test program itself,
// started again to run the one test below that only a child runs. The parent stops
// it at random moments of that work: stopped (SIGSTOP), a copy of its store files is
// what a kill at that moment would leave on disk, so one child gives many kill points
// without a process start each; the last point of every child is a real SIGKILL, and
// the next child goes on over what it left.
#include <functional>
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/OpenStoreFiles.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSyncChildTest = "SyncCrashChild.SyncsUntilKilled";
constexpr int kSyncChildren = 4;
constexpr int kSyncStopsPerChild = 24;  // and one kill: 100 points in all

using test::KillableChild;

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
    if (!KillableChild::role()) {
        GTEST_SKIP() << "runs only as the child of SyncCrash";
    }
    const std::shared_ptr<Session> session = test::SyncFixture::childSession();
    const auto versions = demoVersions(KillableChild::variable("BRAND"), KillableChild::variable("ICONS"));
    ObjectContext& background = *session->backgroundMOC();
    KillableChild::markStarted();
    for (;;) {
        (void)runOn(session->syncQueue(), PullTask::make(session));
        for (const auto& ref : versions) {
            (void)runOn(session->syncQueue(), std::make_shared<KitSyncOperation>(ref, session));
        }
        background.performAndWait([&] {
            for (const auto& row : Meta::fetchGroup(MetaGroup::SyncToken, &background)) {
                background.deleteObject(*row);
            }
            for (const auto& ref : versions) {
                if (const auto version = KitVersion::fetch(ref.kitID, ref.version, &background)) {
                    version->resetContentSync();
                }
            }
            background.save();
        });
    }
}

// Steps the one-row query `sql` and hands its row, when there is one, to `read`; a
// query that fails is reported with SQLite's code and message (a busy store reads
// differently from a damaged one).
void queryRow(sqlite3* db, const std::string& sql, const std::function<void(sqlite3_stmt*)>& read) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    if (result == SQLITE_OK) {
        result = sqlite3_step(statement);
    }
    if (result == SQLITE_ROW) {
        read(statement);
    } else if (result != SQLITE_DONE) {
        ADD_FAILURE() << sql << ": SQLite " << sqlite3_extended_errcode(db) << " (" << sqlite3_errmsg(db) << ")";
    }
    sqlite3_finalize(statement);
}

// One SQL answer as an integer (-1 on failure or without a row).
std::int64_t queryNumber(sqlite3* db, const std::string& sql) {
    std::int64_t value = -1;
    queryRow(db, sql, [&](sqlite3_stmt* row) { value = sqlite3_column_int64(row, 0); });
    return value;
}

std::string queryText(sqlite3* db, const std::string& sql) {
    std::string value;
    queryRow(db, sql, [&](sqlite3_stmt* row) {
        if (sqlite3_column_text(row, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        }
    });
    return value;
}

class SyncCrash : public test::SyncFixture {
protected:
    // A client restarted over the store at `path` pulls and kit-syncs to the end, and
    // the store then holds every object of the service exactly once.
    void syncToTheEndAndCheck(const std::filesystem::path& path) {
        {
            auto reopened = ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel());
            auto survivor = std::make_shared<Session>(std::to_string(userID), email, reopened);
            survivor->setAccessToken(session->accessToken());
            Session::setCurrent(survivor);
            EXPECT_TRUE(runOn(survivor->syncQueue(), PullTask::make(survivor)).isCompleted());
            for (const auto& ref : demoVersions(demo.brandKitID, demo.iconsKitID)) {
                EXPECT_TRUE(
                    runOn(survivor->syncQueue(), std::make_shared<KitSyncOperation>(ref, survivor)).isCompleted());
            }
            reopened->backgroundContext()->performAndWait([] {});
            Session::setCurrent(session);
        }
        // Read once the survivor's store has closed: its last holders (the merges it
        // queued on the main queue, a task thread ending) let it go after this scope,
        // and its close checkpoints the log under an exclusive lock.
        ASSERT_TRUE(drainMainQueueUntil([&] { return !isStoreFileOpen(path); }, 60s))
            << "the survivor's store stayed open";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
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
    // The children have their own store, each going on over what the one before left;
    // this session's stays unused until the end.
    const std::filesystem::path store = folder / "child.sqlite";
    std::map<std::string, std::string> variables = childVariables(store);
    variables["BRAND"] = demo.brandKitID;
    variables["ICONS"] = demo.iconsKitID;
    KillableChild children("synccrash");
    int points = 0;
    for (int each = 0; each < kSyncChildren; ++each) {
        const pid_t child = children.start(kSyncChildTest, "pull", variables);
        ASSERT_GT(child, 0);
        test::ChildReaper reaper{child};
        for (int stop = 0; stop < kSyncStopsPerChild; ++stop, ++points) {
            SCOPED_TRACE("point " + std::to_string(points));
            // At a random point of its sync, which begins right after the mark.
            std::this_thread::sleep_for(20ms + children.randomMoment(580ms));
            int status = 0;
            ASSERT_TRUE(KillableChild::stop(child, &status))
                << "the child ended by itself (" << KillableChild::describeEnd(status) << ")";
            const std::filesystem::path copy = KillableChild::copyStore(store, folder / "stopped.sqlite");
            checkStore(copy);
            // A run over what a kill here would leave completes the sync.
            syncToTheEndAndCheck(copy);
            if (HasFailure()) {
                return;
            }
            KillableChild::resume(child);
        }
        SCOPED_TRACE("point " + std::to_string(points++));
        reaper.child = -1;
        ASSERT_TRUE(KillableChild::kill(child, 20ms + children.randomMoment(580ms))) << "the child ended by itself";
        checkStore(store);
        if (HasFailure()) {
            return;
        }
    }
    // The next sync over the store of the last kill completes with every object once.
    syncToTheEndAndCheck(store);
}

}  // namespace
}  // namespace plimo
