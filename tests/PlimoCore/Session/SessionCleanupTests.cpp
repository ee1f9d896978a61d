// The periodic clean-up: which asset files it frees and which it must never touch.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// Renames the assets' "fileID" column from another connection as soon as the clean-up
// says how many assets it found, so that every count of assets sharing a file fails.
class FileIDBreaker : public BaseDestination {
public:
    // The minimum is debug so that messages of that level reach write() as well; a higher one
    // could hold back the message it waits for.
    explicit FileIDBreaker(fs::path store) : store_(std::move(store)) { setMinLevel(Logger::Level::debug); }
    void restore() const { runSql(store_, R"(ALTER TABLE "Asset" RENAME COLUMN "fileIDGone" TO "fileID")"); }

protected:
    // The trigger is the wording of the clean-up's own log message. If that message is reworded,
    // the column keeps its name, the count succeeds and the test that relies on this class fails.
    void write(const LogRecord& record) override {
        if (record.message.starts_with("Cleaning up ")) {
            runSql(store_, R"(ALTER TABLE "Asset" RENAME COLUMN "fileID" TO "fileIDGone")");
        }
    }

private:
    const fs::path store_;
};

// Gives each test one active kit K1 with a released version. Tests build assets with placed(), run
// the clean-up once with cleanUp(), then ask kept() what is left of each asset.
class SessionCleanup : public KitFixture {
protected:
    SessionCleanup() {
        Session::setCurrent(nullptr);  // the clean-up works in the given session's store
        // With the kit active, its version counts as available and protects the files its items
        // use; a later test revokes this access and sees the same kind of file freed.
        kit->setAccessStatus("active");
        released = makeVersion("K1", 1);
    }

    // A downloaded, synced asset with a stored file, placed by an item of `version`
    // with `status` (none: no item).
    std::shared_ptr<Asset> placed(const std::string& id, KitVersion* version, const std::string& status,
                                  AssetType type = AssetType::png, const std::string& fileID = "") {
        // Without a fileID the asset gets one of its own, so "UNPLACED" is stored as "F-UNPLACED".
        // Passing the same fileID for two assets makes them share a file.
        auto asset = makeAsset(id, type, fileID.empty() ? "F-" + id : fileID);
        asset->setLastSync(at(1));
        if (asset->hasDownloadableContent()) {
            storeFile(*asset);
        }
        // Set for kinds without a file too, because for those the flag is all that kept() can
        // judge by.
        asset->setIsDownloaded(true);
        if (version != nullptr) {
            auto item = makeItem(*version, "item-" + id);
            item->setAsset(asset);
            item->setStatus(status);
        }
        return asset;
    }

    // The order matters: the rows are saved first so that the background context finds them in the
    // store, the clean-up then runs to its end, and draining the main queue lets work posted there
    // finish before a test checks anything.
    void cleanUp() {
        session->saveMainMOC();
        background().performAndWait([&] { session->removeOrphanedAssets(); });
        drainMainQueue();
    }

    // Whether the asset's file is still there and the asset still marked downloaded.
    bool kept(const Asset& asset) {
        bool downloaded = false;
        const ObjectID id = asset.objectID();
        background().performAndWait([&] {
            // Without the reset the fetch could answer from an object this context already holds
            // instead of from the stored row.
            background().reset();
            downloaded = Asset::fetch(id, &background())->isDownloaded();
        });
        const auto url = asset.fileURL();
        // An asset with downloadable content needs both the flag and the file, and a missing URL
        // counts as a lost file. A colour or text style has no file to look for, so the flag alone
        // decides.
        return downloaded && (!asset.hasDownloadableContent() || (url && fs::exists(*url)));
    }

    std::shared_ptr<KitVersion> released;
};

TEST_F(SessionCleanup, FreesOnlyFilesNoAvailableVersionUses) {
    const auto active = placed("ACTIVE", released.get(), "active");
    const auto trashed = placed("TRASHED", released.get(), "trashed");
    const auto deleted = placed("DELETED", released.get(), "deleted");
    const auto unplaced = placed("UNPLACED", nullptr, "");
    const auto neverSynced = placed("NEW", nullptr, "");
    // placed() has set a sync date, so it is cleared again here. Apart from that date this asset
    // is like UNPLACED, which makes the date the reason one is kept and the other freed.
    neverSynced->setLastSync(std::nullopt);
    // Neither of the two is placed by an item, yet both stay because each counts as another user
    // of the file "FS".
    const auto sharedA = placed("SHARED-A", nullptr, "", AssetType::png, "FS");
    const auto sharedB = placed("SHARED-B", nullptr, "", AssetType::png, "FS");
    const auto styleOnly = placed("STYLE", nullptr, "", AssetType::textStyle);
    const auto colour = placed("COLOUR", nullptr, "", AssetType::color);

    cleanUp();
    EXPECT_TRUE(kept(*active));
    EXPECT_TRUE(kept(*trashed));
    EXPECT_FALSE(kept(*deleted));
    EXPECT_FALSE(kept(*unplaced));
    EXPECT_TRUE(kept(*neverSynced));
    EXPECT_TRUE(kept(*sharedA));
    EXPECT_TRUE(kept(*sharedB));
    EXPECT_TRUE(kept(*styleOnly));
    EXPECT_TRUE(kept(*colour));
}

// A failed count must not be read as "nobody else uses the file": the same unplaced asset loses
// its file in the test above, where the count succeeds.
TEST_F(SessionCleanup, AShareCountThatFailsKeepsTheFile) {
    const auto unplaced = placed("UNPLACED", nullptr, "");
    const auto breaker = std::make_shared<FileIDBreaker>(folder / "user_42.sqlite");
    Logger::addDestination(breaker);
    cleanUp();
    // The column has to be back before kept() runs, since its fetch reads the Asset table.
    breaker->restore();
    EXPECT_TRUE(kept(*unplaced));
    const auto messages = loggedMessages();
    EXPECT_TRUE(std::ranges::any_of(messages, [](const std::string& message) {
        return message.starts_with("Count error: keeping the asset file F-UNPLACED");
    }));
}

TEST_F(SessionCleanup, AKitThatIsNoLongerAvailableFreesItsFiles) {
    const auto asset = placed("A", released.get(), "active");
    // The item stays active and the version stays released; the kit's access status is the one
    // thing that changes the outcome.
    kit->setAccessStatus("revoked");
    cleanUp();
    EXPECT_FALSE(kept(*asset));
}

TEST_F(SessionCleanup, KitsWithoutViewAreHeldBackEvenWhenInactive) {
    // K2 grants "edit" without "view" and is also marked deleted. The unsynced section in its
    // draft serves as the witness: a sync error of 403 on it shows that the clean-up still dealt
    // with this kit.
    auto other = makeKit("K2", space, "edit");
    other->setStatus("deleted");
    auto otherDraft = makeVersion("K2", 0);
    auto section = makeSection(*otherDraft, "never-synced");
    cleanUp();
    background().performAndWait([&] {
        background().reset();
        EXPECT_EQ(PMObject::_query<Section>(equal("id", "never-synced"), {}, 0, &background()).front()->syncError(),
                  403);
    });
}

TEST_F(SessionCleanup, StrayFilesGoOnlyWhenADayOld) {
    const auto asset = placed("A", released.get(), "active");
    fs::create_directories(assetDirectory());
    const auto write = [&](const std::string& name, std::chrono::hours age) {
        std::ofstream(assetDirectory() / name) << "bytes";
        fs::last_write_time(assetDirectory() / name, fs::file_time_type::clock::now() - age);
        return assetDirectory() / name;
    };
    const fs::path oldStray = write("F-LOST.png", std::chrono::hours(25));
    const fs::path youngStray = write("F-NEW.png", std::chrono::hours(1));
    // Asset A's file is F-A with the png extension, so this file matches its fileID but not its
    // type. A matching stem alone does not protect a file.
    const fs::path wrongExtension = write("F-A.pdf", std::chrono::hours(25));
    // Made older than a day on purpose, so that the file survives because its asset uses it and
    // not because it is young.
    fs::last_write_time(*asset->fileURL(), fs::file_time_type::clock::now() - std::chrono::hours(48));
    const auto keyedByID = makeAsset("NO-FILE-ID", AssetType::jpg);  // its file goes by its id
    storeFile(*keyedByID);
    fs::last_write_time(*keyedByID->fileURL(), fs::file_time_type::clock::now() - std::chrono::hours(48));
    cleanUp();
    EXPECT_FALSE(fs::exists(oldStray));
    EXPECT_FALSE(fs::exists(wrongExtension));
    EXPECT_TRUE(fs::exists(youngStray));
    EXPECT_TRUE(kept(*asset));
    EXPECT_TRUE(fs::exists(*keyedByID->fileURL()));
}

// Older builds deleted an asset whose first upload was refused but left its file,
// stored under the asset's own id; libraries that hold such files lose them to the sweep.
TEST_F(SessionCleanup, FilesLeftByAssetsDeletedBeforeTheirFirstUploadAreSwept) {
    const auto stranded = makeAsset("L1", AssetType::png);
    const auto waiting = makeAsset("L2", AssetType::png);  // still waiting for its upload
    const fs::path strandedFile = storeFile(*stranded);
    const fs::path waitingFile = storeFile(*waiting);
    ASSERT_EQ(strandedFile.filename(), "L1.png");
    session->saveMainMOC();
    // Removing the row by SQL leaves the file behind, which the model's own deletion might not.
    // The save above has to come first, or there would be no row to delete.
    runSql(folder / "user_42.sqlite", R"(DELETE FROM "Asset" WHERE "id" = 'L1')");
    // Both files get the same age, so the remaining row of L2 is all that sets them apart.
    for (const fs::path& file : {strandedFile, waitingFile}) {
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    }
    cleanUp();
    EXPECT_FALSE(fs::exists(strandedFile));
    EXPECT_TRUE(fs::exists(waitingFile));
}

}  // namespace
}  // namespace plimo::test
