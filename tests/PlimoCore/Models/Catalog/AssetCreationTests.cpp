/*
 * Checks what Asset::create adds to the store and to the asset directory for files, raw data,
 * bundles and colours. Each test wraps a source in an ImportItem, passes it with the fixture's
 * draft to Asset::create, and compares the asset, the item or the stored file afterwards. Where
 * creation is refused or fails, assets and files are counted separately, so that a leftover of
 * either kind shows up. The last test carries on from the asset to the item that createItem makes
 * for the draft.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/AssetBundleStub.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/InternalErrorThrown.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

const ContentType kPNG = ContentType::raster(ContentType::RasterType::png);

class AssetCreation : public KitFixture {
protected:
    std::size_t assetCount() { return main().count(FetchRequest(std::string(Asset::entityName))); }
    std::size_t assetFiles() {
        std::error_code ignored;
        // The error_code overload does not throw. A missing directory counts as no files, whereas
        // directory_iterator would throw on it.
        if (!fs::exists(assetDirectory(), ignored)) {
            return 0;
        }
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(assetDirectory()), fs::directory_iterator()));
    }
    TempDir sources;
};

TEST_F(AssetCreation, EachKindOfContentBecomesAnAssetWithItsFile) {
    const ColorValue red(1, 0, 0, 1);
    const Bytes png = encodedSolid(ImageFileType::png, 8, 4);
    writeFile(sources / "logo.png", std::string(png.begin(), png.end()));
    struct Case {
        std::string label;
        // A factory, so that a source is only wrapped when its case runs. The lambdas capture by
        // reference and must not outlive the test body.
        std::function<std::shared_ptr<ImportItem>()> item;
        std::string type;
        std::int64_t fileSize;
        std::string extension;  // of the stored file; "" for none
    };
    const Case cases[] = {
        {"file", [&] { return ImportItem::make(sources / "logo.png"); }, "PNG", static_cast<std::int64_t>(png.size()),
         "png"},
        {"data",
         [&] {
             return ImportItem::make(ImportSource::Data{png, kPNG});
         },
         "PNG", static_cast<std::int64_t>(png.size()), "png"},
        {"bundle", [&] { return ImportItem::make(std::make_shared<AssetBundleStub>(4096)); }, "SKETCH_SYMBOL", 4096,
         "zip"},
        {"colour", [&] { return ImportItem::make(red); }, "COLOR", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::shared_ptr<ImportItem> item = c.item();
        const auto asset = Asset::create(*item, *draft);
        ASSERT_NE(asset, nullptr);
        // 32 hex digits and 4 hyphens make the 36 characters of a UUID; the next check adds that
        // its letters are upper case.
        EXPECT_EQ(asset->id().size(), 36U);
        EXPECT_EQ(asset->id(), uppercased(asset->id()));
        EXPECT_EQ(asset->type(), c.type);
        EXPECT_EQ(asset->scopeID(), "S1");
        EXPECT_EQ(asset->fileSize(), c.fileSize);
        EXPECT_EQ(asset->fileID(), std::nullopt);
        EXPECT_EQ(asset->createdBy(), session->accountID());
        EXPECT_EQ(asset->lastSync(), std::nullopt);
        EXPECT_TRUE(asset->isDownloaded());
        // The three times must be equal, so creation has to use a single clock reading for them.
        EXPECT_EQ(asset->createdAt(), asset->fileUpdatedAt());
        EXPECT_EQ(asset->createdAt(), asset->updatedAt());
        const bool hasFile = !c.extension.empty();
        // The colour is the one case with an empty extension: it has no file that could be new, so
        // hasUpdates is set instead. For the other cases the two flags are the other way round.
        EXPECT_EQ(asset->isFileNew(), hasFile);
        EXPECT_EQ(asset->hasUpdates(), !hasFile);
        // Read after creation, because a bundle's item has an empty hash until its archive is
        // written. An item without a hash must give the asset an empty string.
        EXPECT_EQ(asset->fileHash(), item->fileHash().value_or(""));
        if (hasFile) {
            EXPECT_TRUE(fs::exists(assetDirectory() / (asset->id() + "." + c.extension)));
        }
    }
    EXPECT_TRUE(fs::exists(sources / "logo.png")) << "a file source stays where it was";
}

TEST_F(AssetCreation, AColourKeepsItsComponentsAsPercentAndItsThesaurusName) {
    const ColorValue red(1, 0, 0, 1);
    const auto asset = Asset::create(*ImportItem::make(red), *draft);
    ASSERT_EQ(asset->colors().size(), 1U);
    const auto color = asset->colors().front();
    // Pure red has hue 0 with full saturation and brightness. Components are kept as percentages,
    // so an alpha of 1 reads as 100.
    EXPECT_EQ(color->hue(), 0.0F);
    EXPECT_EQ(color->saturation(), 100.0F);
    EXPECT_EQ(color->brightness(), 100.0F);
    EXPECT_EQ(color->alpha(), 100.0F);
    EXPECT_EQ(color->coverage(), 100.0);
    EXPECT_EQ(color->name(), colorName(red));
}

TEST_F(AssetCreation, ABundleIsArchivedUnderItsIdAndItsDigestBecomesTheHash) {
    const auto bundle = std::make_shared<AssetBundleStub>(4096);
    const auto item = ImportItem::make(bundle);
    // The hash is present but empty, since a missing optional would not equal an empty string.
    // Creation fills it in on both the asset and the item.
    EXPECT_EQ(item->fileHash(), "");
    const auto asset = Asset::create(*item, *draft);
    EXPECT_EQ(readFile(assetDirectory() / (asset->id() + ".zip")), bundle->archive);
    EXPECT_EQ(asset->fileHash(), AssetBundleStub::kDigest);
    EXPECT_EQ(item->fileHash(), AssetBundleStub::kDigest);
    EXPECT_EQ(asset->metaValue("external_id"), bundle->externalID());
}

TEST_F(AssetCreation, AnItemWithoutNameTagsOrMetaLeavesThemEmpty) {
    const auto asset =
        Asset::create(*ImportItem::make(ImportSource::Data{encodedSolid(ImageFileType::png, 2, 2), kPNG}), *draft);
    EXPECT_EQ(asset->name(), "");
    EXPECT_EQ(asset->keywords(), "");
    EXPECT_TRUE(asset->metaValues().empty());
    EXPECT_EQ(asset->width(), 2.0F);
    EXPECT_EQ(asset->height(), 2.0F);
}

// The bundle limit is inclusive: 20 MiB is stored, a byte more is refused with
// nothing inserted and nothing stored.
TEST_F(AssetCreation, TheBundleSizeLimitAcceptsExactly20MiB) {
    struct Case {
        std::int64_t size;
        std::optional<InternalError> error;
    };
    for (const Case c : {Case{20'971'520, std::nullopt}, Case{20'971'521, InternalError::fileTooBig}}) {
        SCOPED_TRACE(c.size);
        // Counted anew per case, because the asset accepted in the first case stays: the second
        // starts from one asset and one file and must end with the same.
        const std::size_t assets = assetCount();
        const std::size_t files = assetFiles();
        const std::size_t mark = loggedCount();
        const auto item = ImportItem::make(std::make_shared<AssetBundleStub>(c.size));
        EXPECT_EQ(thrownBy([&] { Asset::create(*item, *draft); }), c.error);
        EXPECT_EQ(assetCount(), assets + (c.error ? 0 : 1));
        EXPECT_EQ(assetFiles(), files + (c.error ? 0 : 1));
        if (c.error) {
            // The whole list is compared, so the refusal logs exactly one line after the mark,
            // ending in the refused size.
            EXPECT_EQ(loggedSince(mark), std::vector<std::string>{"Files size it too big: 20971521"});
        }
    }
}

TEST_F(AssetCreation, AFailedStoreInsertsNothing) {
    const auto bundle = std::make_shared<AssetBundleStub>(64);
    bundle->failWrite = true;
    const auto item = ImportItem::make(bundle);
    EXPECT_THROW(Asset::create(*item, *draft), std::runtime_error);
    EXPECT_EQ(assetCount(), 0U);
    EXPECT_EQ(assetFiles(), 0U);
}

TEST_F(AssetCreation, TheItemIsNewAndUnplaced) {
    const auto asset = Asset::create(*ImportItem::make(ColorValue(0, 0, 1, 1)), *draft);
    const auto item = asset->createItem(*draft);
    EXPECT_EQ(item->id().size(), 36U);
    // Compares pointers: the item must refer to this very object, not to an equal one.
    EXPECT_EQ(item->asset(), asset);
    EXPECT_EQ(item->assetID(), asset->id());
    EXPECT_EQ(item->version(), draft);
    EXPECT_EQ(item->kitID(), "K1");
    EXPECT_EQ(item->type(), "asset");
    EXPECT_EQ(item->status(), "active");
    EXPECT_EQ(item->syncError(), 0);
    EXPECT_TRUE(item->hasUpdates());
    EXPECT_EQ(item->createdBy(), session->accountID());
    EXPECT_EQ(item->createdAt(), item->updatedAt());
    EXPECT_EQ(item->section(), nullptr);
    EXPECT_EQ(item->sectionID(), std::nullopt);
}

}  // namespace
}  // namespace plimo::test
