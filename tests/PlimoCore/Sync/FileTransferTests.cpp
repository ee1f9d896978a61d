// Asset files between the session and the stand-in service: uploads with their
// answers and pools, downloads with their notifications, and both ends of a file
// moving from one device to another.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Sync/DownloadTask.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "PlimoCore/Sync/UploadTask.hpp"
#include "PlimoCore/Utilities/UUID.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::CloudStandIn;
using Code = SyncError::Code;

Date nowDate() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

class TransferTest : public test::SyncFixture {
protected:
    void SetUp() override {
        stack->setDelegate(session);
        session->setUploadHandler(Session::uploadPoolHandler());
        // As make() links them; tasks that a test runs itself go straight onto the queues.
        session->uploadQueue()->setDelegate(session);
        session->downloadQueue()->setDelegate(session);
        // The pull comes first because it brings the kit versions that the kit sync then looks up.
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session))
                        .isCompleted());
        // The kit sync queues downloads. They have to end before the record is cleared, or their
        // requests would turn up in a test's counts.
        settle();
        cloud().clearRecord();
    }

    // Waits until no transfer is queued, running or about to be released.
    void settle() {
        // One pass is not enough: a finished transfer can queue work on the process queue or the
        // background context, and that can start another transfer. The rounds repeat until nothing
        // is left, 200 at the most.
        for (int round = 0; round < 200; ++round) {
            // An empty block that is waited for lets the blocks queued ahead of it finish first.
            session->processQueue()->sync([] {});
            ASSERT_TRUE(session->uploadQueue()->waitUntilAllOperationsAreFinished(60s));
            ASSERT_TRUE(session->downloadQueue()->waitUntilAllOperationsAreFinished(60s));
            background().performAndWait([] {});
            session->processQueue()->sync([] {});
            // The queues and the session's own lists are checked separately, since an operation
            // can have left its queue while the session still lists it. Uploads held back in the
            // pool are not counted, so settle() returns while they wait.
            if (session->uploadQueue()->operationCount() == 0 && session->downloadQueue()->operationCount() == 0 &&
                session->uploadOpsCount() == 0 && session->downloadOpsCount() == 0) {
                return;
            }
        }
        FAIL() << "transfers did not settle";
    }

    // A new PNG asset placed in `section` (the draft's first section by default),
    // its file `bytes` stored and waiting for its upload; saved. Its id.
    std::string newAsset(const std::string& bytes, const std::string& sectionID = "") {
        std::string id;
        background().performAndWait([&] {
            const auto version = KitVersion::fetch(demo.iconsKitID, 0, &background());
            const std::shared_ptr<Section> section =
                sectionID.empty() ? version->firstActiveSection() : Section::fetch(sectionID, 0, &background());
            // The row starts as a file that has yet to be sent: new, present on disk, with a
            // matching hash and no last sync date. That combination makes the first upload a POST.
            auto asset = background().insertNewObject<Asset>(Asset::entityName);
            asset->setID(newUUIDString());
            asset->setScopeID(demo.spaceID);
            asset->setType("PNG");
            asset->setName("Upload");
            asset->setFileHash(hexString(sha1(bytes)));
            asset->setIsFileNew(true);
            asset->setCreatedAt(nowDate());
            // The path comes from the asset's own fields, so the file is written after the id is
            // set.
            test::writeFile(*asset->fileURL(), bytes);
            asset->setIsDownloaded(true);
            // Starts as a heading item, then gets the asset type, the asset and its id, so that
            // the item refers to the asset both by relation and by id.
            const std::shared_ptr<Item> item = Item::heading("Upload", *section);
            item->setItemType(ItemType::asset);
            item->setAsset(asset);
            item->setAssetID(asset->id());
            // Saved inside the block, so that other contexts can find the asset by its id as soon
            // as this returns.
            session->saveBackgroundMOC();
            id = asset->id();
        });
        return id;
    }

    // Runs `change` with the asset on the background context, then saves.
    void changeAsset(const std::string& id, const std::function<void(Asset&)>& change) {
        background().performAndWait([&] {
            // The asset must exist, since the result of the fetch is used without a check.
            change(*Asset::fetch(id, &background()));
            session->saveBackgroundMOC();
        });
    }

    template <typename T>
    T readAsset(const std::string& id, const std::function<T(const Asset*)>& read) {
        T value{};
        // The reader gets null when the asset is gone, which one test relies on. The pointer is
        // good just for the length of the call, so a reader should return a plain value and not
        // the asset or a reference into it.
        background().performAndWait([&] { value = read(Asset::fetch(id, &background()).get()); });
        return value;
    }

    // queueUpload() for the first item of the asset, on the background context.
    void queueUpload(const std::string& id) {
        background().performAndWait([&] {
            const auto asset = Asset::fetch(id, &background());
            // The session queues uploads by item, so the asset needs at least one; newAsset()
            // gives it one.
            session->queueUpload(*std::dynamic_pointer_cast<Item>(asset->items().front()));
        });
    }

    // The queued upload of asset `id` once its transfer has begun (up to five seconds).
    std::shared_ptr<UploadTask> uploadUnderWay(const std::string& id) {
        // Generous: on a loaded machine under the sanitizers a queued upload can take
        // seconds to start.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::shared_ptr<UploadTask> task;
        // A listed task may still be waiting for its turn, so the loop goes on until it has a
        // transfer. When the 30 seconds run out it returns whatever it found last, which can be
        // null.
        while (!(task && task->transfer()) && std::chrono::steady_clock::now() < deadline) {
            task = session->uploadOperation(id);
            std::this_thread::sleep_for(10ms);
        }
        return task;
    }

    // True when no failed upload waits in the session's pool to be sent again.
    bool uploadPoolIsEmpty() {
        bool empty = false;
        // The pool is read on the process queue, so that the look cannot overlap with work the
        // session does there.
        session->processQueue()->sync([&] { empty = session->uploadPool().errorPool.empty(); });
        return empty;
    }

    // Runs one task of its own on the queue it belongs to and waits for it.
    Task::Status runTransfer(const std::shared_ptr<AssetFileTransfer>& task, TaskQueue& queue) {
        // Goes straight to the queue and past the session's queueing, so nothing merges this task
        // with another or holds it back.
        queue.addOperation(task);
        EXPECT_TRUE(queue.waitUntilAllOperationsAreFinished(60s));
        // Lets blocks already waiting on the background context finish, so that the asset's new
        // state is there when the test reads it.
        background().performAndWait([] {});
        return task->state();
    }

    Task::Status upload(const std::string& id) {
        // Makes a new task on each call; tests call it twice for one asset to see how the second
        // attempt differs from the first.
        return runTransfer(std::make_shared<UploadTask>(id, demo.spaceID, session), *session->uploadQueue());
    }

    std::size_t requestCount(const std::string& method, const std::string& path) {
        // Counts from the last time the record was cleared, which is the end of SetUp unless the
        // test clears it again.
        return cloud().requests(method, path).size();
    }
};

TEST_F(TransferTest, AFileUploadedOnOneDeviceIsDownloadedOnAnother) {
    // The hex escape ends at the P, which is not a hex digit, so the string starts with the single
    // byte 0x89 and then "PNG".
    const std::string bytes = "\x89PNG one device's file";
    const std::string id = newAsset(bytes);
    queueUpload(id);
    settle();
    EXPECT_EQ(data().fileUploads(id), 1);
    EXPECT_EQ(data().assetFile(id), bytes);
    EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isFileNew(); }));
    EXPECT_TRUE(readAsset<bool>(id, [](const Asset* asset) { return asset->lastSync().has_value(); }));

    // The second device shares the asset directory here, so the file leaves it first.
    const auto path = readAsset<std::filesystem::path>(id, [](const Asset* asset) { return *asset->fileURL(); });
    // Left in place, the file would already be there for the second session, and the test would
    // pass without a download.
    std::filesystem::remove(path);
    test::TempDir otherFolder;
    // A store of its own, so the second session knows the asset only through what the service
    // tells it.
    auto otherStack = ManagedObjectContext::make(otherFolder / "user_other.sqlite",
                                                 ManagedObjectContext::StoreType::sqlite, currentModel());
    auto other = std::make_shared<Session>(session->accountID(), email, otherStack);
    other->setAccessToken(session->accessToken());
    auto pull = PullTask::make(other);
    other->syncQueue()->addOperation(pull);
    auto kitSync = std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, other);
    // Both operations go onto one queue; the dependency keeps the kit sync from starting before
    // the pull has brought in the kit.
    kitSync->addDependency(pull);
    other->syncQueue()->addOperation(kitSync);
    ASSERT_TRUE(other->syncQueue()->waitUntilAllOperationsAreFinished(60s));
    ASSERT_TRUE(kitSync->state().isCompleted());
    // Waits for background work left by the kit sync before looking at the download queue, which
    // might otherwise still be empty and count as finished.
    otherStack->backgroundContext()->performAndWait([] {});
    ASSERT_TRUE(other->downloadQueue()->waitUntilAllOperationsAreFinished(60s));
    // The downloaded flag is read from the store below, so pending background work has to end
    // first.
    otherStack->backgroundContext()->performAndWait([] {});

    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(test::readFile(path), bytes);
    bool downloaded = false;
    otherStack->backgroundContext()->performAndWait(
        [&] { downloaded = Asset::fetch(id, otherStack->backgroundContext().get())->isDownloaded(); });
    EXPECT_TRUE(downloaded);
    other->invalidate();
}

TEST_F(TransferTest, NewFilesArePostedAndSyncedOnesReplacedUnderTheirID) {
    const std::string id = newAsset("first bytes");
    ASSERT_TRUE(upload(id).isCompleted());
    const auto posts = cloud().requests("POST", "/v4/assets/");
    ASSERT_EQ(posts.size(), 1U);
    // The body is the bare file, 11 bytes, with nothing wrapped around it; the description of the
    // asset travels in the header checked next.
    EXPECT_EQ(posts[0].bodyBytes, std::string("first bytes").size());
    EXPECT_TRUE(posts[0].headers.contains("x-plimo-asset-meta"));

    // A replaced file: the service answers the asset form with a new file id, and the
    // stored file moves to that name.
    const std::string replaced = "second, longer bytes";
    // Taken before the second upload, because the path changes when the service's new file id
    // arrives.
    const auto oldPath = readAsset<std::filesystem::path>(id, [](const Asset* asset) { return *asset->fileURL(); });
    changeAsset(id, [&](Asset& asset) {
        test::writeFile(*asset.fileURL(), replaced);
        asset.setFileHash(hexString(sha1(replaced)));
        // The asset already has a last sync date from the first upload. Together with a new file,
        // that makes the task replace with a PUT where it would otherwise create with a POST.
        asset.setIsFileNew(true);
    });
    auto task = std::make_shared<UploadTask>(id, demo.spaceID, session);
    ASSERT_TRUE(runTransfer(task, *session->uploadQueue()).isCompleted());
    EXPECT_EQ(task->operationType(), UploadTask::OperationType::replace);
    EXPECT_EQ(requestCount("PUT", "/v4/assets/" + id), 1U);
    EXPECT_EQ(data().assetFile(id), replaced);
    const auto newPath = readAsset<std::filesystem::path>(id, [](const Asset* asset) { return *asset->fileURL(); });
    EXPECT_NE(newPath, oldPath);
    EXPECT_EQ(test::readFile(newPath), replaced);
    // The file must have moved and not been copied: a file left under the old name would belong to
    // no asset.
    EXPECT_FALSE(std::filesystem::exists(oldPath));
    EXPECT_FLOAT_EQ(task->progress(), 1.0F);
}

TEST_F(TransferTest, RefusedUploadsMarkTheAssetByTheirCode) {
    // What to set up and what to expect: the task's error code, or none when the upload should
    // succeed, and the three fields that decide what happens to the asset next.
    struct Case {
        const char* name;
        std::function<void(const std::string& id)> arrange;
        Code status;
        std::int64_t syncError;
        bool lastSyncSet;
        bool fileNew;
    };
    const auto fault = [this](CloudStandIn::Fault injected) {
        // The fault is captured by value, because the returned function runs later, when the
        // parameter is gone.
        return [this, injected](const std::string&) { cloud().injectFault("POST", "/v4/assets/", injected); };
    };
    // Refusals that a plain retry cannot cure leave their number on the asset, such as 413 or
    // 3103. A duplicate leaves 0 but sets the last sync date, so that the next attempt replaces.
    // In each failing case the file stays marked as new. The size limit of 4 is below the 13 bytes
    // of "refused bytes".
    const Case cases[] = {
        {"too big", [this](const std::string&) { cloud().setUploadSizeLimit(4); }, Code::fileTooBig, 413, false, true},
        {"deprecated", fault(CloudStandIn::errorEnvelope(900, "Old")), Code::deprecatedAction, 900, false, true},
        {"limit", fault(CloudStandIn::errorEnvelope(3103, "Limit")), Code::assetLimitExceeded, 3103, false, true},
        {"invalid file still on disk", fault(CloudStandIn::errorEnvelope(3300, "Invalid")), Code::invalidFile, 3300,
         false, true},
        {"duplicate: the next upload replaces", fault(CloudStandIn::errorEnvelope(3101, "Duplicate")),
         Code::duplicateAsset, 0, true, true},
        {"not found on create only logs", fault(CloudStandIn::errorEnvelope(3100, "Gone")), Code::assetNotFound, 0,
         false, true},
        {"wrong hash", [this](const std::string&) { data().setWrongFileHash(true); }, Code::unknown, 0, false, true},
        {"answer without a body", fault(CloudStandIn::emptyBody()), Code::connectionFailed, 100, false, true},
        {"answer in chunks", fault(CloudStandIn::chunked()), Code::none, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new asset for each case, so an error number or sync date from the one before cannot
        // affect the result.
        const std::string id = newAsset("refused bytes");
        c.arrange(id);
        const Task::Status status = upload(id);
        // The limit and the wrong hash are settings that would last into the next case, so both
        // are put back whether or not this case used them.
        cloud().setUploadSizeLimit(std::nullopt);
        data().setWrongFileHash(false);
        if (c.status == Code::none) {
            EXPECT_TRUE(status.isCompleted());
        } else {
            ASSERT_TRUE(status.isFailed());
            EXPECT_EQ(status.error()->code, c.status);
        }
        EXPECT_EQ(readAsset<std::int64_t>(id, [](const Asset* asset) { return asset->syncError(); }), c.syncError);
        EXPECT_EQ(readAsset<bool>(id, [](const Asset* asset) { return asset->lastSync().has_value(); }), c.lastSyncSet);
        EXPECT_EQ(readAsset<bool>(id, [](const Asset* asset) { return asset->isFileNew(); }), c.fileNew);
    }
}

TEST_F(TransferTest, ReplacementsTheServiceNoLongerKnowsAreCreatedAgain) {
    const std::string id = newAsset("bytes");
    ASSERT_TRUE(upload(id).isCompleted());
    // The sync date from the first upload is kept, so this attempt is a PUT, the request the fault
    // below is set for.
    changeAsset(id, [](Asset& asset) { asset.setIsFileNew(true); });
    cloud().injectFault("PUT", "/v4/assets/" + id, CloudStandIn::errorEnvelope(3100, "Asset not found"));
    const Task::Status status = upload(id);
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, Code::assetNotFound);
    // With the sync date gone, the next upload creates the asset again. Were it kept, each attempt
    // would be another PUT for an id the service does not know.
    EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->lastSync().has_value(); }));
}

TEST_F(TransferTest, AMissingLocalFileEndsTheUploadWithoutARequest) {
    // The same missing file is tried with and without a last sync date, because the mark left on
    // the asset differs.
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced ? "synced" : "never synced");
        const std::string id = newAsset("gone");
        changeAsset(id, [&](Asset& asset) {
            std::filesystem::remove(*asset.fileURL());
            if (synced) {
                asset.setLastSync(nowDate());
            }
        });
        // The task completes rather than fails, and the asset stops counting as new, so it is not
        // queued again for a file that is not there.
        EXPECT_TRUE(upload(id).isCompleted());
        EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isFileNew(); }));
        // An asset that was synced before keeps a clean record, since the service holds a file for
        // it. One that was not gets 3410.
        EXPECT_EQ(readAsset<std::int64_t>(id, [](const Asset* asset) { return asset->syncError(); }),
                  synced ? 0 : 3410);
    }
    for (const auto& request : cloud().requests()) {
        EXPECT_FALSE(request.path.starts_with("/v4/assets/")) << request.method << " " << request.path;
    }
}

TEST_F(TransferTest, ARefusedAssetWithoutActiveItemsIsRemovedWithItsFile) {
    const std::string id = newAsset("orphan");
    std::filesystem::path path;
    changeAsset(id, [&](Asset& asset) {
        // Only a file with a file id of its own is removed with its asset.
        const std::filesystem::path old = *asset.fileURL();
        // Setting the file id changes the path the asset reports, so the old path is taken first
        // and the file is then renamed to match the new one.
        asset.setFileID("F" + id);
        path = *asset.fileURL();
        std::filesystem::rename(old, path);
        for (const auto& item : asset.items()) {
            // With its items deleted, no active item refers to the asset; that is what turns the
            // refusal into a removal.
            std::dynamic_pointer_cast<Item>(item)->setStatus("deleted");
        }
    });
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::errorEnvelope(900, "Old"));
    // The same 900 answer fails the upload of an asset that is still in use. Here the task
    // completes, because removing the asset settles the matter.
    EXPECT_TRUE(upload(id).isCompleted());
    EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset != nullptr; }));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(TransferTest, EveryFileWaitingIsQueuedAgainAtTheNextStartAndStoredOnce) {
    const std::vector<std::string> ids = {newAsset("one"), newAsset("two"), newAsset("three")};
    // As if uploads had been cut off by the end of the last run: nothing is queued.
    session->queueAllUploads();
    settle();
    for (const std::string& id : ids) {
        EXPECT_EQ(data().fileUploads(id), 1) << id;
        EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isFileNew(); }));
    }
    // The files are no longer marked as new, so a second call must add no request to the three
    // already made.
    session->queueAllUploads();
    settle();
    EXPECT_EQ(requestCount("POST", "/v4/assets/"), ids.size()) << "nothing is sent twice";
}

TEST_F(TransferTest, UploadsRunAFewAtATime) {
    std::vector<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        ids.push_back(newAsset("file " + std::to_string(i)));
    }
    // Slow answers, as from a service far away: without a bound they pile up.
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::delayed(100ms), static_cast<int>(ids.size()));
    session->queueAllUploads();
    std::size_t mostAtOnce = 0;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::size_t stored = 0;
    while (stored < ids.size() && std::chrono::steady_clock::now() < deadline) {
        std::size_t running = 0;
        stored = 0;
        for (const std::string& id : ids) {
            const std::shared_ptr<UploadTask> task = session->uploadOperation(id);
            // The conditional applies to the whole test before it, so an asset without a listed
            // task adds 0.
            running += task && task->isExecuting() ? 1 : 0;
            stored += data().fileUploads(id) > 0 ? 1 : 0;
        }
        mostAtOnce = std::max(mostAtOnce, running);
        std::this_thread::sleep_for(5ms);
    }
    settle();
    for (const std::string& id : ids) {
        EXPECT_EQ(data().fileUploads(id), 1) << id;
    }
    // Seeing at least two together shows that uploads do overlap; without this check, the upper
    // bound would also hold for uploads sent one by one.
    EXPECT_GT(mostAtOnce, 1U) << "several at once";
    EXPECT_LE(mostAtOnce, Session::kConcurrentUploads);
}

TEST_F(TransferTest, AnUploadWhoseAnswerWasLostEndsSyncedWithTheFileStoredOnce) {
    const std::string id = newAsset("answer lost");
    ASSERT_TRUE(upload(id).isCompleted());
    // As if the answer had never arrived: the asset still waits for its first upload.
    changeAsset(id, [](Asset& asset) {
        // Puts the row back to its state before the upload while the service keeps the file, which
        // is what a lost answer leaves behind.
        asset.setIsFileNew(true);
        asset.setLastSync(std::nullopt);
    });
    // A POST again, since there is no sync date. The service already has the asset and refuses it
    // as a duplicate, and that refusal sets the date.
    const Task::Status refused = upload(id);
    ASSERT_TRUE(refused.isFailed());
    EXPECT_EQ(refused.error()->code, Code::duplicateAsset);
    EXPECT_TRUE(upload(id).isCompleted());  // now a replacement of the stored file
    EXPECT_EQ(requestCount("PUT", "/v4/assets/" + id), 1U);
    EXPECT_EQ(data().assetFile(id), "answer lost");
    EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isFileNew(); }));
    EXPECT_TRUE(readAsset<bool>(id, [](const Asset* asset) { return asset->lastSync().has_value(); }));
}

TEST_F(TransferTest, OneAssetIsUploadedOnceHoweverOftenItIsAsked) {
    const std::string id = newAsset("once");
    // Keeps the first upload running while the later requests for the same asset come in.
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::delayed(300ms));
    queueUpload(id);
    queueUpload(id);
    // Lets the first two requests be handled, so the third one meets an upload that is already
    // listed and not one still on its way.
    session->processQueue()->sync([] {});
    queueUpload(id);
    settle();
    EXPECT_EQ(requestCount("POST", "/v4/assets/"), 1U);
    EXPECT_EQ(data().fileUploads(id), 1);
}

TEST_F(TransferTest, UploadsWaitForTheirSectionToReachTheService) {
    std::string sectionID;
    background().performAndWait([&] {
        // Made on this device and not yet pushed, so the service does not know the section the
        // asset belongs to.
        sectionID = KitVersion::fetch(demo.iconsKitID, 0, &background())->createSection("New", nullptr)->id();
        session->saveBackgroundMOC();
    });
    const std::string id = newAsset("waits for its section", sectionID);
    queueUpload(id);
    settle();
    // settle() has returned although the upload is still held back: it is in neither a queue nor
    // the session's list of uploads.
    EXPECT_EQ(data().fileUploads(id), 0);

    // The completed push releases it.
    session->uploadQueue()->setDelegate(session);
    // SetUp links the session to the two transfer queues. Here it must also hear that the push has
    // ended, so it becomes the sync queue's delegate as well.
    session->syncQueue()->setDelegate(session);
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    settle();
    EXPECT_EQ(data().fileUploads(id), 1);
}

TEST_F(TransferTest, AnUnsavedAssetOnTheMainThreadWaitsForTheMainSave) {
    const std::string id = newAsset("unsaved");
    ObjectContext& main = *session->mainMOC();
    const auto asset = Asset::fetch(id, &main);
    // The change is left unsaved in the main context, and that is what holds the upload back.
    asset->setName("Renamed, not saved");
    // Called directly because the queueUpload() helper would fetch the asset on the background
    // context, where there is no unsaved change.
    session->queueUpload(*std::dynamic_pointer_cast<Item>(asset->items().front()));
    settle();
    EXPECT_EQ(data().fileUploads(id), 0);

    // The save is the only step between the two checks, so it must be what releases the upload.
    session->saveMainMOC();
    settle();
    EXPECT_EQ(data().fileUploads(id), 1);
}

TEST_F(TransferTest, AFailedUploadWaitsUntilAnotherCompletesWithNoneLeft) {
    const std::string failing = newAsset("fails first");
    // Hits the first upload alone, so the later retry of the same asset can succeed.
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::errorEnvelope(3103, "Limit"));
    queueUpload(failing);
    settle();
    EXPECT_EQ(data().fileUploads(failing), 0);
    std::size_t parked = 0;
    // Failed uploads are kept by space. The lookup adds an empty entry when there is none, so the
    // size is then 0 and not an error.
    session->processQueue()->sync([&] { parked = session->uploadPool().errorPool[demo.spaceID].size(); });
    EXPECT_EQ(parked, 1U);

    const std::string next = newAsset("succeeds");
    // Another upload in the same space; its success is the sign that the service accepts files
    // again, and the parked one follows.
    queueUpload(next);
    settle();
    EXPECT_EQ(data().fileUploads(next), 1);
    EXPECT_EQ(data().fileUploads(failing), 1);  // released and sent again
}

TEST_F(TransferTest, ACancelledUploadIsNotParked) {
    const std::string id = newAsset("cancelled");
    // The answer waits until the stand-in stops: it never outruns the cancel, however slow the machine.
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::delayed(10min));
    queueUpload(id);
    const std::shared_ptr<UploadTask> task = uploadUnderWay(id);
    ASSERT_TRUE(task);
    task->cancel();
    settle();
    // Cancelled and not failed: a failed upload is parked and sent again later, which would bring
    // back a transfer that was stopped on purpose.
    EXPECT_TRUE(task->state().isCancelled());
    EXPECT_TRUE(uploadPoolIsEmpty());
}

// The completion of a cancelled transfer arrives on another thread and may reach the
// task before anything else has ended it.
TEST_F(TransferTest, AnUploadWhoseTransferWasCancelledEndsCancelledAndIsNotParked) {
    const std::string id = newAsset("transfer cancelled");
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::delayed(10min));
    queueUpload(id);
    const std::shared_ptr<UploadTask> task = uploadUnderWay(id);
    ASSERT_TRUE(task);
    // Hands the task the transport's cancelled error without calling cancel() first, so the task
    // must tell from the error kind that this is a cancellation and not a failure to park.
    task->didComplete(TransportError{.kind = TransportError::Kind::cancelled, .message = "cancelled"});
    settle();
    EXPECT_TRUE(task->state().isCancelled());
    EXPECT_TRUE(uploadPoolIsEmpty());
}

TEST_F(TransferTest, TheKitSyncDownloadsEveryMissingFileButColours) {
    // SetUp's kit sync queued them.
    std::size_t missing = 0;
    std::size_t colours = 0;
    background().performAndWait([&] {
        for (const auto& asset : PMObject::_query<Asset>(std::nullopt, {}, 0, &background())) {
            if (asset->assetType() == AssetType::color) {
                ++colours;
            } else if (asset->hasDownloadableContent() &&
                       (!asset->isDownloaded() || !std::filesystem::exists(*asset->fileURL()))) {
                ++missing;
            }
        }
    });
    EXPECT_EQ(missing, 0U);
    std::size_t downloads = 0;
    // SetUp cleared the record after the downloads had ended, so a download listed here would have
    // been started since then.
    for (const auto& request : cloud().requests()) {
        downloads += request.path.ends_with("/download") ? 1 : 0;
    }
    EXPECT_EQ(downloads, 0U) << "nothing left to fetch once settled";
}

// SetUp has already fetched the kit's files, so a download test first takes one away again.
class DownloadTest : public TransferTest {
protected:
    // The first asset of the icons kit with a file, made to miss it.
    std::string missingFile() {
        std::string id;
        background().performAndWait([&] {
            for (const auto& asset : PMObject::_query<Asset>(std::nullopt, {}, 0, &background())) {
                // Takes the first asset that can have a file, whether or not an earlier call has
                // already removed it. A test that calls this repeatedly may get the same asset,
                // with its earlier changes still in place.
                if (asset->hasDownloadableContent() && id.empty()) {
                    id = asset->id();
                    std::error_code ignored;
                    std::filesystem::remove(*asset->fileURL(), ignored);
                    // The flag and the disk have to agree that the file is missing, or the asset
                    // would not look like one to download.
                    asset->setIsDownloaded(false);
                }
            }
            session->saveBackgroundMOC();
        });
        return id;
    }

    // The statuses posted for `fileKey` while `action` runs.
    std::vector<std::string> statuses(const std::string& fileKey, const std::function<void()>& action) {
        // Notifications can be posted from other threads, so the list is written and read under a
        // lock. The observer's token is declared after both and so is destroyed before them.
        std::mutex mutex;
        std::vector<std::string> seen;
        const ObservationToken token = NotificationCenter::defaultCenter().addObserver(
            AssetFileNotification::name(fileKey), [&](const Notification& notification) {
                const auto value = AssetFileNotification::from(notification);
                const std::lock_guard lock(mutex);
                // A notification that cannot be read is kept as "?", so it breaks the comparison
                // where skipping it would hide it.
                seen.emplace_back(value ? rawValue(value->action().status()) : "?");
            });
        // The action has to wait for its transfer to end; a status posted after it returns could
        // be missing from the result.
        action();
        const std::lock_guard lock(mutex);
        return seen;
    }

    Task::Status download(const std::string& id) {
        // The key is read just before the task is made, so it reflects changes the test has made
        // to the asset.
        const auto key = readAsset<std::string>(id, [](const Asset* asset) { return asset->fileKey(); });
        return runTransfer(std::make_shared<DownloadTask>(id, key, demo.spaceID, session), *session->downloadQueue());
    }
};

TEST_F(DownloadTest, AMissingFileIsFetchedWithTheAssetsTokenAndAnnounced) {
    const std::string id = missingFile();
    const auto key = readAsset<std::string>(id, [](const Asset* asset) { return asset->fileKey(); });
    const auto token = readAsset<std::string>(id, [](const Asset* asset) { return *asset->accessToken(); });
    Task::Status status = Task::Status::incomplete();
    // The download runs while the statuses are collected and leaves its result in the outer
    // variable for the checks that follow.
    EXPECT_EQ(statuses(key, [&] { status = download(id); }),
              (std::vector<std::string>{"pending", "inProgress", "complete"}));
    EXPECT_TRUE(status.isCompleted());
    const auto requests = cloud().requests("GET", "/v4/assets/" + id + "/download");
    ASSERT_EQ(requests.size(), 1U);
    // The comparison covers the whole query: the asset's token is its one parameter.
    EXPECT_EQ(requests[0].query, (std::vector<std::pair<std::string, std::string>>{{"token", token}}));
    EXPECT_EQ(test::readFile(readAsset<std::filesystem::path>(id, [](const Asset* a) { return *a->fileURL(); })),
              *data().assetFile(id));
    EXPECT_TRUE(readAsset<bool>(id, [](const Asset* asset) { return asset->isDownloaded(); }));
}

TEST_F(DownloadTest, FilesOnDiskNeverSyncedAssetsAndRefusalsEndWithoutAFile) {
    // The posted list is exact and in order, so a missing "inProgress" means that the task ended
    // before it began a transfer.
    struct Case {
        const char* name;
        std::function<std::string()> arrange;
        std::vector<std::string> posted;
        Task::Status::Kind outcome;
        std::size_t requests;
    };
    const Case cases[] = {
        {"already on disk",
         [this] {
             const std::string id = missingFile();
             // A file is put back while the flag still says it is missing. The task finds it on
             // disk and completes with no request.
             changeAsset(id, [](Asset& asset) { test::writeFile(*asset.fileURL(), "here"); });
             return id;
         },
         {"pending", "complete"},
         Task::Status::Kind::completed,
         0},
        {"not found",
         [this] {
             const std::string id = missingFile();
             cloud().injectFault("GET", "/v4/assets/" + id + "/download",
                                 CloudStandIn::errorEnvelope(404, "Not found", nullptr, 404));
             return id;
         },
         {"pending", "inProgress", "failed"},
         Task::Status::Kind::failed,
         1},
        {"wrong token",
         [this] {
             const std::string id = missingFile();
             // The token is removed on this side alone, so the request is still made and it is the
             // service that turns it down.
             changeAsset(id, [](Asset& asset) { asset.setAccessToken(std::nullopt); });
             return id;
         },
         {"pending", "inProgress", "failed"},
         Task::Status::Kind::failed,
         1},
        {"never synced",
         [this] {
             const std::string id = missingFile();
             // This case changes the same kind of state as the others but stops earliest: without
             // a sync date the task is cancelled after "pending" and nothing is sent. Placed
             // before the others, it could spoil them if they were given the same asset.
             changeAsset(id, [](Asset& asset) { asset.setLastSync(std::nullopt); });
             return id;
         },
         {"pending"},
         Task::Status::Kind::cancelled,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a request made for the same asset earlier does not count
        // towards this one.
        cloud().clearRecord();
        const std::string id = c.arrange();
        const auto key = readAsset<std::string>(id, [](const Asset* asset) { return asset->fileKey(); });
        Task::Status status = Task::Status::incomplete();
        EXPECT_EQ(statuses(key, [&] { status = download(id); }), c.posted);
        EXPECT_EQ(status.kind(), c.outcome);
        EXPECT_EQ(requestCount("GET", "/v4/assets/" + id + "/download"), c.requests);
        if (c.outcome != Task::Status::Kind::completed) {
            EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isDownloaded(); }));
        }
    }
}

TEST_F(DownloadTest, OneFileIsDownloadedOnceAndAskingAgainRestoresItsPriority) {
    const std::string id = missingFile();
    const auto key = readAsset<std::string>(id, [](const Asset* asset) { return asset->fileKey(); });
    // Holds the answer back, so the first download is still listed when the file is asked for
    // again.
    cloud().injectFault("GET", "/v4/assets/" + id + "/download", CloudStandIn::delayed(300ms));
    background().performAndWait([&] {
        const auto asset = Asset::fetch(id, &background());
        session->queueDownload(*asset);
        // Lowered by hand so that the second request has something to restore; without this, the
        // check for normal would pass even if asking again did nothing.
        session->downloadOperation(key)->setQueuePriority(QueuePriority::low);
        session->queueDownload(*asset);
        EXPECT_EQ(session->downloadOperation(key)->queuePriority(), QueuePriority::normal);
    });
    EXPECT_EQ(session->downloadOpsCount(), 1U);
    settle();
    EXPECT_EQ(requestCount("GET", "/v4/assets/" + id + "/download"), 1U);
    EXPECT_TRUE(readAsset<bool>(id, [](const Asset* asset) { return asset->isDownloaded(); }));
}

// A view that starts listening just after a download announced its end, while the
// session still lists the task, and then asks for the file, hears the end from a
// new task: the file in place is announced complete without a request, a failure
// asked for again is tried again.
TEST_F(DownloadTest, AskingJustAfterTheEndWasAnnouncedHearsItAgain) {
    // When the file has landed, the second task finds it on disk, so one request is enough. After
    // a refusal there is no file, and the second task sends a request of its own, which makes two.
    struct Case {
        const char* name;
        bool refused;
        const char* heard;
        std::size_t requests;
    };
    const Case cases[] = {{"landed", false, "complete", 1}, {"not found", true, "failed", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud().clearRecord();
        const std::string id = missingFile();
        const auto key = readAsset<std::string>(id, [](const Asset* asset) { return asset->fileKey(); });
        const std::string route = "/v4/assets/" + id + "/download";
        if (c.refused) {
            // The fault is set for two requests, so the retry is refused as well and ends in
            // "failed".
            cloud().injectFault("GET", route, CloudStandIn::errorEnvelope(404, "Not found", nullptr, 404), 2);
        }
        std::mutex mutex;
        std::vector<std::string> late;  // what the view that came too late hears
        ObservationToken lateToken;
        std::atomic<bool> asked{false};
        // Runs on the thread that posts, before the task ends and leaves the session's list.
        const ObservationToken first = NotificationCenter::defaultCenter().addObserver(
            AssetFileNotification::name(key), [&](const Notification& notification) {
                const auto value = AssetFileNotification::from(notification);
                const std::string status(value ? rawValue(value->action().status()) : "?");
                // The end of the second download reaches this observer too. The exchange lets the
                // first end through and stops the later one, which would otherwise queue yet
                // another download. Other statuses return before the flag is touched.
                if ((status != "complete" && status != "failed") || asked.exchange(true)) {
                    return;
                }
                ObservationToken token = NotificationCenter::defaultCenter().addObserver(
                    AssetFileNotification::name(key), [&](const Notification& later) {
                        const auto heard = AssetFileNotification::from(later);
                        const std::lock_guard lock(mutex);
                        late.emplace_back(heard ? rawValue(heard->action().status()) : "?");
                    });
                {
                    const std::lock_guard lock(mutex);
                    // Moved to the test's scope, because the late listener has to live on after
                    // this callback returns.
                    lateToken = std::move(token);
                }
                // Runs after the lock is released: the new task's notifications go to the late
                // listener, which takes the same lock and could otherwise block for good.
                background().performAndWait([&] { session->queueDownload(*Asset::fetch(id, &background())); });
            });
        background().performAndWait([&] { session->queueDownload(*Asset::fetch(id, &background())); });
        settle();
        {
            const std::lock_guard lock(mutex);
            ASSERT_FALSE(late.empty()) << "the end was never announced again";
            // Just the last status matters here; what the listener hears before the end is left
            // open.
            EXPECT_EQ(late.back(), c.heard);
            lateToken.cancel();
        }
        EXPECT_EQ(requestCount("GET", route), c.requests);
        EXPECT_EQ(readAsset<bool>(id, [](const Asset* asset) { return asset->isDownloaded(); }), !c.refused);
        // Removes faults that were not used up, so that they cannot meet the next case, which may
        // work on the same asset.
        cloud().clearFaults();
    }
}

TEST_F(DownloadTest, AFileThatCannotBePutInPlaceFailsAndLeavesWhatStandsThere) {
    const std::string id = missingFile();
    const auto key = readAsset<std::string>(id, [](const Asset* asset) { return asset->fileKey(); });
    const auto path = readAsset<std::filesystem::path>(id, [](const Asset* asset) { return *asset->fileURL(); });
    // Once the transfer runs, a folder takes the file's name: nothing can replace it.
    cloud().injectFault("GET", "/v4/assets/" + id + "/download", CloudStandIn::delayed(300ms));
    const ObservationToken token = NotificationCenter::defaultCenter().addObserver(
        AssetFileNotification::name(key), [&](const Notification& notification) {
            const auto value = AssetFileNotification::from(notification);
            if (value && value->action().status() == AssetFileNotification::Status::inProgress) {
                // The folder gets a folder inside it because an empty directory could be easier to
                // clear away; one with content cannot be replaced by a plain rename.
                std::filesystem::create_directories(path / "older");
            }
        });
    const Task::Status status = download(id);
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, Code::unknown);
    // The inner folder must survive: a failed download may not delete what it finds under the
    // file's name.
    EXPECT_TRUE(std::filesystem::exists(path / "older"));
    EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isDownloaded(); }));
    // Takes the folder away again, so that the asset's path is free when the fixture is torn down.
    std::filesystem::remove_all(path);
}

TEST_F(DownloadTest, ADownloadIntoAFullDiskFailsAndLeavesNoPartialFile) {
    const std::string bytes(256 * 1024, 'x');
    const std::string id = newAsset(bytes);
    // The file has to reach the service first, since the download below fetches it from there.
    ASSERT_TRUE(upload(id).isCompleted());
    const auto path = readAsset<std::filesystem::path>(id, [](const Asset* asset) { return *asset->fileURL(); });
    changeAsset(id, [&](Asset& asset) {
        std::filesystem::remove(*asset.fileURL());
        asset.setIsDownloaded(false);
    });
    Task::Status status = Task::Status::incomplete();
    {
        // The limit is a quarter of the 256 KiB file, so writing fails partway through. It ends
        // with the block, before the checks run.
        const test::FileSizeLimit full(64 * 1024);
        status = download(id);
    }
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, Code::unknown);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The transport removes its temporary file just after the completion that ended the task.
    const auto partial = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
            // The transport's temporary files lie beside the final path and are known by this
            // prefix.
            if (entry.path().filename().string().starts_with("download-")) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // generous: a loaded machine
    // Polls because the removal can come shortly after the task has ended; a leftover file would
    // make the check below fail at the deadline.
    while (partial() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(partial());
    EXPECT_FALSE(readAsset<bool>(id, [](const Asset* asset) { return asset->isDownloaded(); }));
}

TEST_F(TransferTest, EventsOfUnknownTransfersAreDropped) {
    EXPECT_EQ(session->taskOperation(987654), nullptr);
    const std::string id = newAsset("registered while it runs");
    auto task = std::make_shared<UploadTask>(id, demo.spaceID, session);
    ASSERT_TRUE(runTransfer(task, *session->uploadQueue()).isCompleted());
    // The task keeps its transfer id after it has ended, which is what allows the lookup below to
    // ask for a transfer that is over.
    ASSERT_TRUE(task->transfer());
    EXPECT_EQ(session->taskOperation(*task->transfer()), nullptr) << "forgotten once ended";
}

TEST_F(TransferTest, InvalidatingTheSessionCancelsItsTransfers) {
    const std::string id = newAsset("cut short");
    // Held until the stand-in stops: the answer never outruns the invalidation.
    cloud().injectFault("POST", "/v4/assets/", CloudStandIn::delayed(10min));
    queueUpload(id);
    const std::shared_ptr<UploadTask> task = uploadUnderWay(id);
    ASSERT_TRUE(task);
    session->invalidate();
    // Checked straight after the call, without settle(): invalidate() must not return before the
    // transfers are cancelled and off the session's lists.
    EXPECT_TRUE(task->state().isCancelled());
    EXPECT_EQ(session->uploadOpsCount(), 0U);
    EXPECT_EQ(session->downloadOpsCount(), 0U);
    // A late event for this transfer would find no task, as for the unknown id in the test above.
    EXPECT_EQ(session->taskOperation(*task->transfer()), nullptr);
}

}  // namespace
}  // namespace plimo
