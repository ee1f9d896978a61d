// A process killed in the middle of a download leaves no partial file under the
// file's name, and its store still reads the asset as not downloaded, so the next
// session fetches the file whole. The child is this test program itself, started
// again to run the one test below that only a child runs.
#include <map>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Crypto/Digest.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/DownloadTask.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/UploadTask.hpp"
#include "PlimoCore/Utilities/UUID.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/SpawnSelf.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::KillableChild;

constexpr const char* kTransferChildTest = "TransferCrashChild.DownloadsUntilKilled";

Task::Status runOn(TaskQueue& queue, const std::shared_ptr<Task>& task) {
    queue.addOperation(task);
    queue.waitUntilAllOperationsAreFinished(120s);
    return task->state();
}

// Only in the child: downloads the asset's file into the parent's asset folder,
// then waits to be killed.
TEST(TransferCrashChild, DownloadsUntilKilled) {
    if (!KillableChild::role()) {
        GTEST_SKIP() << "runs only as the child of TransferCrash";
    }
    const std::shared_ptr<Session> session = test::SyncFixture::childSession();
    KillableChild::enterParentContainer();
    session->downloadQueue()->setDelegate(session);
    KillableChild::markStarted();
    (void)runOn(*session->downloadQueue(), std::make_shared<DownloadTask>(KillableChild::variable("ASSET"),
                                                                          KillableChild::variable("KEY"), "", session));
    for (;;) {
        std::this_thread::sleep_for(1s);  // the parent kills it before or after the end
    }
}

class TransferCrash : public test::SyncFixture {
protected:
    // The child's files land in this test's own asset folder, where the parent looks.
    TransferCrash() { child_.useOwnContainer(); }

    KillableChild child_{"transfer-crash"};
};

TEST_F(TransferCrash, AKilledDownloadLeavesNoPartialFileAndTheNextSessionFetchesItWhole) {
    session->uploadQueue()->setDelegate(session);
    session->downloadQueue()->setDelegate(session);
    ASSERT_TRUE(runOn(*session->syncQueue(), PullTask::make(session)).isCompleted());
    ASSERT_TRUE(runOn(*session->syncQueue(),
                      std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session))
                    .isCompleted());
    ASSERT_TRUE(session->downloadQueue()->waitUntilAllOperationsAreFinished(120s));

    // A 4 MiB file on the service, missing here.
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    std::string assetID;
    std::filesystem::path path;
    ObjectContext& context = background();
    context.performAndWait([&] {
        auto asset = context.insertNewObject<Asset>(Asset::entityName);
        asset->setID(newUUIDString());
        asset->setScopeID(demo.spaceID);
        asset->setType("PNG");
        asset->setFileHash(hexString(sha1(bytes)));
        asset->setIsFileNew(true);
        path = *asset->fileURL();
        test::writeFile(path, bytes);
        const auto item = Item::heading("Big", *KitVersion::fetch(demo.iconsKitID, 0, &context)->firstActiveSection());
        item->setItemType(ItemType::asset);
        item->setAsset(asset);
        item->setAssetID(asset->id());
        context.save();
        assetID = asset->id();
    });
    ASSERT_TRUE(
        runOn(*session->uploadQueue(), std::make_shared<UploadTask>(assetID, demo.spaceID, session)).isCompleted());
    std::string key;
    context.performAndWait([&] {
        const auto asset = Asset::fetch(assetID, &context);
        path = *asset->fileURL();  // the answer gave the file the service's id
        key = asset->fileKey();
        std::filesystem::remove(path);
        asset->setIsDownloaded(false);
        context.save();
    });

    cloud().setSlowDownloads(20ms);
    std::map<std::string, std::string> variables =
        childVariables(folder / ("user_" + std::to_string(userID) + ".sqlite"));
    variables["ASSET"] = assetID;
    variables["KEY"] = key;
    const pid_t child = child_.start(kTransferChildTest, "download", variables);
    ASSERT_GT(child, 0);
    // Killed once part of the file has arrived.
    const auto partial = [&] {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), ignored)) {
            if (entry.path().filename().string().starts_with("download-") &&
                std::filesystem::file_size(entry.path(), ignored) > (256 << 10)) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(test::killWhenReady(child, partial, 60s, 0us)) << "the child ended by itself";
    cloud().setSlowDownloads(std::nullopt);

    EXPECT_FALSE(std::filesystem::exists(path));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder / ("user_" + std::to_string(userID) + ".sqlite")).c_str(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"isDownloaded\" FROM \"Asset\" WHERE \"id\" = ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, assetID.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    // The next session's download brings the whole file; the killed one's temporary
    // file goes once it is old enough.
    ASSERT_TRUE(
        runOn(*session->downloadQueue(), std::make_shared<DownloadTask>(assetID, key, "", session)).isCompleted());
    EXPECT_EQ(test::readFile(path), bytes);
    Session::removeStaleDownloads(path.parent_path(), std::chrono::seconds(0));
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("download-")) << entry.path();
    }
}

}  // namespace
}  // namespace plimo
