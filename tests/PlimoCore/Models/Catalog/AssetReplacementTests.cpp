/*
 * Checks what happens to an asset's file, fields, log lines and uploads when its content is
 * replaced or the asset is duplicated. Replacement writes the new content under a new file id, and
 * the old file is removed only when the main context is saved, so tests look at the folder on both
 * sides of a save. Colours take another path and change no file. Refused or failed replacements
 * must leave the asset and its folder as they were. The fixture records the item ids handed to the
 * upload handler and the metrics sent, and offers a 6 by 3 PNG as the usual replacement.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "tests/support/AssetBundleStub.hpp"
#include "tests/support/FileSizeLimit.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/InternalErrorThrown.hpp"
#include "tests/support/KitFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

const ContentType kPNGType = ContentType::raster(ContentType::RasterType::png);

class AssetReplacement : public KitFixture {
protected:
    AssetReplacement() {
        // Only the ids are recorded and nothing is sent, so `uploads` lists the items chosen for
        // upload in call order.
        session->setUploadHandler([this](Session&, const Item& item) { uploads.push_back(item.id()); });
        png = encodedSolid(ImageFileType::png, 6, 3);
        pngItem = ImportItem::make(ImportSource::Data{png, kPNGType});
    }

    // A downloaded PNG asset with file id `fileID` (none: never synced), its file
    // holding "old".
    std::shared_ptr<Asset> storedAsset(const std::string& id, const std::optional<std::string>& fileID = "F-OLD") {
        auto asset = makeAsset(id, AssetType::png, fileID);
        storeFile(*asset, "old");
        return asset;
    }

    std::vector<std::string> files() {
        // The names are sorted because a directory is listed in no fixed order. The error code
        // overloads turn a folder that cannot be read into an early end of the loop instead of an
        // exception.
        std::vector<std::string> names;
        std::error_code ignored;
        for (fs::directory_iterator entry(assetDirectory(), ignored), end; entry != end; entry.increment(ignored)) {
            names.push_back(entry->path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> uploads;
    RecordingMetrics metrics;
    Bytes png;
    std::shared_ptr<ImportItem> pngItem;
};

TEST_F(AssetReplacement, AReplacedFileTakesANewIdAndTheOldFileGoesWithTheSave) {
    auto asset = storedAsset("A1");
    // Taken now, because after the replacement fileURL leads to the new file.
    const fs::path old = *asset->fileURL();
    // Both are set to the opposite of what is expected later, so the checks on isFileNew and
    // syncError prove that the replacement resets them.
    asset->setIsFileNew(false);
    asset->setSyncErrorCode(SyncError::Code::permissionDenied);
    placeAsset(*draft, "I-unused", "other");  // an item of another asset
    // The closing numbers 1, 5 and 9 set the items apart, and the trashed one has the highest.
    // That "I-new" is uploaded shows that the latest item is taken after trashed ones are left
    // out.
    auto older = makeItem(*draft, "I-old", ItemType::asset, nullptr, 0, 1);
    auto newer = makeItem(*draft, "I-new", ItemType::asset, nullptr, 0, 5);
    auto trashed = makeItem(*draft, "I-trash", ItemType::asset, nullptr, 0, 9);
    trashed->setTrashStatus(TrashStatus::trashed);
    for (const auto& item : {older, newer, trashed}) {
        item->setAsset(asset);
        item->setAssetID(asset->id());
    }

    asset->replaceFile(*pngItem);

    ASSERT_TRUE(asset->fileID().has_value());
    EXPECT_NE(asset->fileID(), "F-OLD");
    EXPECT_EQ(readFile(*asset->fileURL()), std::string(png.begin(), png.end()));
    EXPECT_TRUE(asset->isFileNew());
    EXPECT_EQ(asset->syncError(), 0);
    EXPECT_EQ(asset->fileSize(), static_cast<std::int64_t>(png.size()));
    EXPECT_EQ(asset->fileHash(), *pngItem->fileHash());
    EXPECT_EQ(asset->width(), 6.0F);
    // One upload carries the file for the whole asset, so its other items, and the item of another
    // asset, are not handed over.
    EXPECT_EQ(uploads, std::vector<std::string>{"I-new"});
    EXPECT_EQ(metrics.events(), (std::vector<RecordingMetrics::Event>{{"Replaced File", {{"type", "PNG"}}}}));
    EXPECT_TRUE(fs::exists(old)) << "the saved asset still names the old file";
    main().save();
    EXPECT_FALSE(fs::exists(old));
    // Nothing else may remain in the folder, and the file that does is named after the new file
    // id.
    EXPECT_EQ(files(), std::vector<std::string>{*asset->fileID() + ".png"});
}

// The old file stays when another asset names it; an asset never synced keeps its
// file under its id, and that file goes too.
TEST_F(AssetReplacement, TheOldFileStaysOnlyWhileAnotherAssetUsesIt) {
    struct Case {
        std::string label;
        std::optional<std::string> fileID;
        bool shared;
    };
    for (const Case& c : {Case{"synced", "F-1", false}, Case{"shared", "F-2", true}, Case{"never synced", {}, false}}) {
        SCOPED_TRACE(c.label);
        // The first three letters of the label keep the ids apart: "A-syn", "A-sha" and "A-nev".
        auto asset = storedAsset("A-" + c.label.substr(0, 3), c.fileID);
        if (c.shared) {
            // A second asset with the same file id is enough to make the file shared; it needs no
            // file of its own.
            makeAsset("B-" + c.label.substr(0, 3), AssetType::png, c.fileID);
        }
        const fs::path old = *asset->fileURL();
        asset->replaceFile(*pngItem);
        main().save();
        EXPECT_EQ(fs::exists(old), c.shared);
        EXPECT_TRUE(fs::exists(*asset->fileURL()));
    }
    EXPECT_TRUE(uploads.empty()) << "assets without items upload nothing";
}

TEST_F(AssetReplacement, TwoReplacementsBeforeASaveLeaveOnlyTheLastFile) {
    // The first replacement's file is never named by a saved asset. It has to go with the save as
    // well, together with the original one, which leaves a single file in the folder.
    auto asset = storedAsset("A1");
    asset->replaceFile(*pngItem);
    asset->replaceFile(*ImportItem::make(ImportSource::Data{encodedSolid(ImageFileType::png, 2, 2), kPNGType}));
    main().save();
    EXPECT_EQ(files(), std::vector<std::string>{*asset->fileID() + ".png"});
}

// Sizes are refused only above 20 MiB, with the log line of the kind; a refusal
// leaves the asset and its file as they were.
TEST_F(AssetReplacement, TheSizeLimitAcceptsExactly20MiB) {
    struct Case {
        std::string label;
        std::int64_t size;
        std::optional<InternalError> error;
        std::string logged;
    };
    // 20 MiB is 20 * 1024 * 1024 = 20'971'520 bytes, so each pair tests the last accepted size and
    // the first refused one. The log lines differ in "File" for plain data and "Files" for a
    // bundle.
    const Case cases[] = {
        {"data at the limit", 20'971'520, std::nullopt, ""},
        {"data above", 20'971'521, InternalError::fileTooBig, "File size is too big: 20971521"},
        {"bundle at the limit", 20'971'520, std::nullopt, ""},
        {"bundle above", 20'971'521, InternalError::fileTooBig, "Files size is too big: 20971521"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Size and label start together make the id unique, for example "A-20971520data" and
        // "A-20971520bund".
        auto asset = storedAsset("A-" + std::to_string(c.size) + c.label.substr(0, 4));
        const fs::path old = *asset->fileURL();
        // Marks the end of the log so far, so that only lines written by this case are compared.
        const std::size_t mark = loggedCount();
        std::optional<InternalError> error;
        if (c.label.starts_with("data")) {
            const std::vector<std::uint8_t> data(static_cast<std::size_t>(c.size), 7);
            // The data is passed beside the small PNG item, so it is the size of the data that is
            // measured, not that of the item.
            error = thrownBy([&] { asset->replace(data, *pngItem, AssetType::png); });
        } else {
            const auto item = ImportItem::make(std::make_shared<AssetBundleStub>(c.size));
            error = thrownBy([&] { asset->replaceFile(*item); });
        }
        EXPECT_EQ(error, c.error);
        if (c.error) {
            EXPECT_EQ(loggedSince(mark), std::vector<std::string>{c.logged});
            EXPECT_EQ(asset->fileID(), "F-OLD");
            EXPECT_EQ(readFile(old), "old");
        } else {
            EXPECT_NE(asset->fileID(), "F-OLD");
            EXPECT_TRUE(fs::exists(*asset->fileURL()));
        }
    }
}

TEST_F(AssetReplacement, ABundleIsStoredAsAZipArchiveWhateverTheAssetWas) {
    auto asset = storedAsset("A1");
    const auto bundle = std::make_shared<AssetBundleStub>(128);
    asset->replaceFile(*ImportItem::make(bundle));
    // The asset began as a PNG, so type, extension, hash and "external_id" must all come from the
    // bundle. The hash is the bundle's own digest.
    EXPECT_EQ(asset->type(), "SKETCH_SYMBOL");
    EXPECT_EQ(asset->fileURL()->extension(), ".zip");
    EXPECT_EQ(readFile(*asset->fileURL()), bundle->archive);
    EXPECT_EQ(asset->fileHash(), AssetBundleStub::kDigest);
    EXPECT_EQ(asset->metaValue("external_id"), "symbol-7");
    EXPECT_TRUE(asset->isDownloaded());
}

TEST_F(AssetReplacement, AColourReplacesOnlyTheColourOfAColourAsset) {
    const ColorValue green(0, 1, 0, 1);
    const auto greenItem = ImportItem::make(green);
    // An asset that already has a colour must end with one and not two, and an asset that has none
    // must gain one.
    for (const bool hadColour : {true, false}) {
        SCOPED_TRACE(hadColour);
        auto asset = makeAsset(hadColour ? "C1" : "C2", AssetType::color, "F-COLOUR");
        if (hadColour) {
            Color& old = *main().insertNewObject<Color>(Color::entityName);
            old.setAsset(asset);
            old.update(ColorValue(1, 0, 0, 1));
        }
        asset->replaceFile(*greenItem);
        ASSERT_EQ(asset->colors().size(), 1U);
        // Pure green lies at 120 degrees on the hue circle.
        EXPECT_EQ(asset->colors().front()->hue(), 120.0F);
        EXPECT_EQ(asset->colors().front()->name(), colorName(green));
        EXPECT_EQ(asset->colors().front()->coverage(), 100.0);
        // The file id stays, unlike in the replacement of a file, because a colour has no file
        // that could change.
        EXPECT_EQ(asset->fileID(), "F-COLOUR");
        EXPECT_EQ(asset->type(), "COLOR");
        EXPECT_EQ(asset->fileHash(), colorFileHash(green));
        // No file to upload: the asset itself carries the new colour to the service.
        EXPECT_FALSE(asset->isFileNew());
        EXPECT_TRUE(asset->hasUpdates());
    }
    auto image = storedAsset("A1");
    // An image cannot take a colour. The refusal must come before any colour is attached to it.
    EXPECT_EQ(thrownBy([&] { image->replaceFile(*greenItem); }), InternalError::invalidFile);
    EXPECT_TRUE(image->colors().empty());
}

TEST_F(AssetReplacement, AnUnreadableFileSourceIsAnInvalidFile) {
    writeFile(folder / "logo.png", std::string(png.begin(), png.end()));
    const auto item = ImportItem::make(folder / "logo.png");
    // The file is there when the item is made and gone when it is replaced from, so the failure
    // happens while reading the content.
    fs::remove(folder / "logo.png");
    auto asset = storedAsset("A1");
    const std::size_t mark = loggedCount();
    EXPECT_EQ(thrownBy([&] { asset->replaceFile(*item); }), InternalError::invalidFile);
    EXPECT_EQ(loggedSince(mark), std::vector<std::string>{"Unable to create data from url on import"});
    EXPECT_EQ(asset->fileID(), "F-OLD");
}

// A store that fails (a folder that takes no file, a full disk) leaves the asset,
// its file and its download flag as they were, and no new file behind.
TEST_F(AssetReplacement, AFailedStoreChangesNothing) {
    struct Case {
        std::string label;
        std::function<void()> fault;
    };
    // Declared outside the cases so that the second fault can switch the limit on and the loop can
    // lift it again. Half the size of the PNG lets the write begin and then fail partway, which
    // would leave a partial file if nothing cleaned up.
    std::optional<FileSizeLimit> limit;
    const Case cases[] = {
        {"read-only folder",
         [&] { fs::permissions(assetDirectory(), fs::perms::owner_write, fs::perm_options::remove); }},
        {"full disk", [&] { limit.emplace(png.size() / 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.label == "read-only folder" && geteuid() == 0) {
            continue;  // root writes into a folder whatever its permissions
        }
        auto asset = storedAsset("A-" + c.label.substr(0, 4));
        // Saved first, so that hasChanges is false before the fault and any change left by the
        // failed call would show.
        main().save();
        const std::vector<std::string> before = files();
        c.fault();
        EXPECT_THROW(asset->replaceFile(*pngItem), std::system_error);
        // Both faults are undone in every round, whichever was active, because the next case has
        // to write its own "old" file into this folder.
        limit.reset();
        fs::permissions(assetDirectory(), fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(asset->fileID(), "F-OLD");
        EXPECT_TRUE(asset->isDownloaded());
        EXPECT_FALSE(asset->isFileNew());
        EXPECT_FALSE(main().hasChanges());
        EXPECT_EQ(files(), before);
        EXPECT_EQ(readFile(*asset->fileURL()), "old");
    }
    // The metric belongs to a replacement that succeeded, so none may have been sent in either
    // case.
    EXPECT_TRUE(metrics.events().empty());
}

TEST_F(AssetReplacement, ADuplicateIsANewAssetOfTheOtherSpaceWithItsOwnFile) {
    auto source = storedAsset("A1");
    source->setName("Logo");
    source->setNotes("for print");
    source->setFileHash("hash-1");
    source->setWidth(6);
    source->setMetaValue("ext-1", "external_id");
    const auto other = makeScope("S2");
    const auto copy = source->duplicate(*other);
    EXPECT_NE(copy->id(), source->id());
    EXPECT_EQ(copy->scopeID(), "S2");
    // The copy is unknown to the service and has no file id yet. Its file is therefore kept under
    // the asset's own id, as the check of the ".png" below shows.
    EXPECT_EQ(copy->fileID(), std::nullopt);
    EXPECT_EQ(copy->name(), "Logo");
    EXPECT_EQ(copy->notes(), "for print");
    EXPECT_EQ(copy->keywords(), std::nullopt);
    EXPECT_EQ(copy->fileHash(), "hash-1");
    // The three bytes of "old".
    EXPECT_EQ(copy->fileSize(), 3);
    EXPECT_EQ(copy->width(), 6.0F);
    EXPECT_TRUE(copy->isDownloaded());
    EXPECT_TRUE(copy->isFileNew());
    // The copy counts as made by the account of the session.
    EXPECT_EQ(copy->createdBy(), session->accountID());
    EXPECT_EQ(copy->metaValue("external_id"), "ext-1");
    EXPECT_EQ(readFile(assetDirectory() / (copy->id() + ".png")), "old");
    // Only the asset is copied, not its places in kits.
    EXPECT_TRUE(copy->items().empty());
}

TEST_F(AssetReplacement, ADuplicateColourLeavesOutItsExternalId) {
    auto source = makeAsset("C1", AssetType::color);
    Color& colour = *main().insertNewObject<Color>(Color::entityName);
    colour.setAsset(source);
    colour.update(ColorValue(0, 0, 1, 0.5));
    // Different from the 100 that a newly replaced colour shows, so a 40 in the copy can only come
    // from the source.
    colour.setCoverage(40);
    source->setMetaValue("ext-1", "external_id");
    source->setMetaValue("Brand", "sketch_pathname");
    const auto copy = source->duplicate(*space);
    ASSERT_EQ(copy->colors().size(), 1U);
    const auto copied = copy->colors().front();
    // The copy needs a colour object of its own; sharing one would tie the two assets together.
    EXPECT_NE(copied, source->colors().front());
    // Blue lies at 240 degrees, and the opacity of 0.5 is kept as 50 percent.
    EXPECT_EQ(copied->hue(), 240.0F);
    EXPECT_EQ(copied->alpha(), 50.0F);
    EXPECT_EQ(copied->coverage(), 40.0);
    EXPECT_EQ(copied->name(), colour.name());
    // For a colour the external id is left out while other entries are copied; the duplicated
    // image above keeps its own.
    EXPECT_EQ(copy->metaValue("external_id"), nullptr);
    EXPECT_EQ(copy->metaValue("sketch_pathname"), "Brand");
    EXPECT_FALSE(copy->isFileNew());
    EXPECT_TRUE(copy->hasUpdates());
}

TEST_F(AssetReplacement, AnImageNeverDownloadedIsNotDuplicated) {
    // The asset has a file id but no stored file, so there is nothing to copy.
    auto source = makeAsset("A1", AssetType::png, "F-1");
    const std::size_t mark = loggedCount();
    const auto inserted = main().insertedObjects().size();
    EXPECT_EQ(thrownBy([&] { source->duplicate(*space); }), InternalError::fileWriteError);
    EXPECT_EQ(loggedSince(mark), std::vector<std::string>{"Can't duplicate asset that does not have data downloaded"});
    // The failure must leave no half-made copy waiting in the context, where the next save would
    // store it.
    EXPECT_EQ(main().insertedObjects().size(), inserted);
}

}  // namespace
}  // namespace plimo::test
