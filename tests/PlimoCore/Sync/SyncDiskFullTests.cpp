// A disk that fills during a page's save fails the kit sync with a clear error; the
// store reopens with the pages committed before, and the next run completes.
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Notify/NotificationCenter.hpp"

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Blocks until the session's own queue has drained, for at most 60 seconds, and then reads the
// task's state. The result of the wait is dropped, so callers judge the outcome by the returned
// state alone.
Task::Status runOn(Session& session, const std::shared_ptr<Task>& task) {
    session.syncQueue()->addOperation(task);
    session.syncQueue()->waitUntilAllOperationsAreFinished(60s);
    return task->state();
}

class SyncDiskFull : public test::SyncFixture {};

TEST_F(SyncDiskFull, AFullDiskFailsTheKitSyncAndTheStoreReopensWithTheCommittedPages) {
    // Small pages split the version's content over several saves, so that some can be committed
    // before the disk fills.
    data().setPageSize(3);
    const std::filesystem::path store = folder / "disk.sqlite";
    const std::string& kit = demo.brandKitID;
    const std::vector<std::string> items = data().itemIDs(kit, 1);
    {
        // The test needs a real file that can hit a size limit and be opened again, so it builds
        // its own store beside the fixture's.
        auto stackOnDisk = ManagedObjectContext::make(store, ManagedObjectContext::StoreType::sqlite, currentModel());
        auto owner = std::make_shared<Session>(std::to_string(userID), email, stackOnDisk);
        owner->setAccessToken(session->accessToken());
        // The current session is shared state: it is switched to the local one here and must be
        // put back before this block ends.
        Session::setCurrent(owner);
        // The pull runs before any limit applies, because the kit sync and the later KitVersion
        // fetch rely on the version row it stores.
        ASSERT_TRUE(runOn(*owner, PullTask::make(owner)).isCompleted());
        std::uintmax_t largest = 0;
        for (const char* suffix : {"", "-wal"}) {
            std::error_code ignored;
            largest = std::max(largest, std::filesystem::file_size(store.string() + suffix, ignored));
        }
        // The version's status as the tool and the application see it.
        std::mutex seen;
        std::vector<std::string> statuses;
        std::string statusError;
        // Declared after the mutex, the list and the error text, which the callback captures by
        // reference, so the token is destroyed before them.
        const ObservationToken watching = NotificationCenter::defaultCenter().addObserver(
            SyncNotification::kitSyncStatus(kit, 1), [&](const Notification& notification) {
                const std::lock_guard lock(seen);
                const auto* word = notification.info<std::string>(std::string(SyncNotification::statusKey));
                // A notification without a status is kept as "?", so that it shows up in the check
                // of the last status instead of vanishing.
                statuses.push_back(word != nullptr ? *word : "?");
                if (const auto* error = notification.info<std::string>(std::string(SyncNotification::errorKey))) {
                    statusError = *error;
                }
            });
        // Lives outside the limited block, so the checks on it run once writes work again.
        Task::Status status = Task::Status::incomplete();
        {
            // Room for a page or two, then every write past the limit fails.
            const test::FileSizeLimit limit(largest + 12 * 1024);
            status = runOn(*owner, std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kit, 1}, owner));
            // The empty block waits behind work already queued on the context, so pending saves
            // meet the limit before it is lifted.
            stackOnDisk->backgroundContext()->performAndWait([] {});
        }
        ASSERT_TRUE(status.isFailed());
        // A full disk has no code of its own here, so the message has to carry the cause.
        EXPECT_EQ(status.error()->code, SyncError::Code::unknown);
        EXPECT_NE(status.error()->message.find("There is no space left on the disk."), std::string::npos)
            << status.error()->message;
        {
            const std::lock_guard lock(seen);
            ASSERT_FALSE(statuses.empty());
            EXPECT_EQ(statuses.back(), "error") << "a version whose content was not stored is not left syncing";
            EXPECT_EQ(statusError, status.error()->message);
        }
        // Queue and context are drained before the session and its stack go out of scope and the
        // same file is opened again.
        owner->syncQueue()->waitUntilAllOperationsAreFinished(10s);
        stackOnDisk->backgroundContext()->performAndWait([] {});
        Session::setCurrent(session);
    }

    // Reopened: intact, and the items token is never ahead of the items stored.
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing store fails here; a newly created empty database would
    // pass the integrity check.
    ASSERT_EQ(sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close_v2(db);

    auto reopened = ManagedObjectContext::make(store, ManagedObjectContext::StoreType::sqlite, currentModel());
    auto survivor = std::make_shared<Session>(std::to_string(userID), email, reopened);
    survivor->setAccessToken(session->accessToken());
    Session::setCurrent(survivor);
    std::optional<std::string> itemsToken;
    reopened->backgroundContext()->performAndWait(
        [&] { itemsToken = KitVersion::fetch(kit, 1, reopened->backgroundContext().get())->itemsToken(); });
    // An empty token passes too: it means no item page was recorded. Only "synced" would claim
    // that all items are stored.
    EXPECT_NE(itemsToken, "synced");
    ASSERT_TRUE(runOn(*survivor, std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{kit, 1}, survivor))
                    .isCompleted());
    std::size_t stored = 0;
    reopened->backgroundContext()->performAndWait([&] {
        stored = reopened->backgroundContext()->count(
            FetchRequest("Item", equal("kitID", Value(kit)) && equal("versionNumber", Value(std::int64_t{1}))));
    });
    // Equality catches both directions: items lost in the failed run and items stored twice by the
    // second one.
    EXPECT_EQ(stored, items.size());
    Session::setCurrent(session);
}

}  // namespace
}  // namespace plimo
