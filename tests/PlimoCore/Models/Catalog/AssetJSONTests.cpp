/*
 * Checks how assets are read from the service's JSON records and described again for upload.
 * Records enter through insertOrUpdate, or through update on an existing asset, whose second
 * argument forces the record over local state. Separate rules decide what is taken: dates guard
 * the name and notes, the file hash tells a renamed file from a new one, and a replacement waiting
 * for upload blocks the file fields. The last tests go the other way, from an asset to its upload
 * description, the item sent along with it and the request header.
 */
#include <gtest/gtest.h>

#include "Platform/Crypto/Base64.hpp"
#include "PlimoCore/JSON/JSONText.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetJSON.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"

#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

class AssetJSONTest : public KitFixture {
protected:
    // A record of image asset `id`, changed at `updated` (at(0) by default).
    static json record(const std::string& id, const std::string& updated = "2020-09-13 12:26:40.000000") {
        // The default update date equals at(0), and the file id follows from the asset id, "F-A1"
        // for "A1". Tests change single fields of this complete record, so each one shows the
        // effect of its own change.
        return {{"uuid", id},
                {"type", "PNG"},
                {"space_id", "S1"},
                {"name", "Logo"},
                {"notes", "Use on white"},
                {"keywords", "brand,mark"},
                {"uploader_id", "u7"},
                {"source_uuid", "SRC"},
                {"token", "tok"},
                {"count", {{"items", 3}}},
                {"file_id", "F-" + id},
                {"file_hash", "hash-1"},
                {"size", 2048},
                {"dimensions", "1024x768"},
                {"date_added", "2020-09-13 12:00:00.000000"},
                {"date_updated", updated},
                {"meta", {{"external_id", "ext"}}}};
    }

    // An asset read from `record(id)`, saved, then renamed here at at(100).
    std::shared_ptr<Asset> locallyRenamed(const std::string& id) {
        auto asset = Asset::insertOrUpdate(record(id), &main(), false);
        main().save();
        // Changed after the save and marked as having updates, which is what makes the local name
        // compete with an incoming one. The change lies at 12:28:20, 100 seconds after the
        // record's default date.
        asset->setName("Mine");
        asset->setUpdatedAt(at(100));
        asset->setHasUpdates(true);
        return asset;
    }
};

TEST_F(AssetJSONTest, ReadsANewAsset) {
    const auto asset = Asset::insertOrUpdate(record("A1"), &main(), false);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->id(), "A1");
    EXPECT_EQ(asset->scopeID(), "S1");
    EXPECT_EQ(asset->type(), "PNG");
    EXPECT_EQ(asset->name(), "Logo");
    EXPECT_EQ(asset->notes(), "Use on white");
    EXPECT_EQ(asset->keywords(), "brand,mark");
    EXPECT_EQ(asset->createdBy(), "u7");
    EXPECT_EQ(asset->sourceID(), "SRC");
    EXPECT_EQ(asset->accessToken(), "tok");
    EXPECT_EQ(asset->globalItemCount(), 3);
    EXPECT_EQ(asset->fileID(), "F-A1");
    EXPECT_EQ(asset->fileHash(), "hash-1");
    EXPECT_EQ(asset->fileSize(), 2048);
    EXPECT_EQ(asset->width(), 1024);
    EXPECT_EQ(asset->height(), 768);
    // A record describes a file on the service, so a newly read asset is neither downloaded nor
    // waiting for upload.
    EXPECT_FALSE(asset->isDownloaded());
    EXPECT_FALSE(asset->isFileNew());
    EXPECT_FALSE(asset->hasUpdates());
    // 12:00:00 is 26 minutes and 40 seconds, or 1600 seconds, before the update date.
    EXPECT_EQ(asset->createdAt(), at(-1600));
    EXPECT_EQ(asset->updatedAt(), at(0));
    EXPECT_EQ(asset->metaValue("external_id"), "ext");
    EXPECT_EQ(Asset::fetch("A1", &main()), asset);
}

TEST_F(AssetJSONTest, RefusesRecordsItCannotUse) {
    struct Case {
        const char* name;
        json record;
        std::vector<std::string> logged;
    };
    json numericType = record("A1");
    numericType["type"] = 3;
    json noType = record("A1");
    noType.erase("type");
    json noSpace = record("A1");
    noSpace["space_id"] = " ";
    // The last column is the complete log expected for the case. A blank uuid is passed over
    // silently, while the other refusals each leave one message.
    const Case cases[] = {
        {"a uuid of spaces", record("   "), {}},
        {"a type that is a number", numericType, {"Invalid type field for asset update: 3"}},
        {"no type", noType, {"Invalid type field for asset update: nil"}},
        {"a new asset without space", noSpace, {"Unable to find space for asset, not inserting asset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = loggedCount();
        EXPECT_EQ(Asset::insertOrUpdate(c.record, &main(), false), nullptr);
        EXPECT_EQ(loggedSince(mark), c.logged);
    }
    // Counts after all the cases, so a refused record that left a half-filled asset behind would
    // show here.
    EXPECT_EQ(PMObject::count<Asset>(std::nullopt, &main()), 0U);
}

TEST_F(AssetJSONTest, AHostileFileIDLeavesAnExistingAssetAlone) {
    auto asset = Asset::insertOrUpdate(record("A1"), &main(), false);
    // Newer than the asset and applied by force, so neither date nor local changes can explain a
    // refusal. The unusable file id alone rejects the whole record, including its harmless new
    // name.
    json hostile = record("A1", "2020-09-13 12:30:00.000000");
    hostile["file_id"] = "a/../../b";
    hostile["file_hash"] = "hash-2";
    hostile["name"] = "Renamed";
    asset->update(hostile, true);
    EXPECT_EQ(asset->fileID(), "F-A1");
    EXPECT_EQ(asset->fileHash(), "hash-1");
    EXPECT_EQ(asset->name(), "Logo");
}

TEST_F(AssetJSONTest, ANewAssetWithoutADateKeepsItsNameAndNotes) {
    json undated = record("A1");
    undated.erase("date_updated");
    // Taken before the insert, because an asset without an incoming date gets the current time.
    // The check is a lower bound, as the exact moment is not known.
    const Date before = localNow();
    const auto asset = Asset::insertOrUpdate(undated, &main(), false);
    ASSERT_NE(asset, nullptr);
    EXPECT_GE(asset->updatedAt(), before);
    // The name and notes depend on the date comparison, and without an incoming date they are not
    // taken. A new asset has no earlier values, so the name is empty and the notes are unset.
    EXPECT_EQ(asset->name(), "");
    EXPECT_EQ(asset->notes(), std::nullopt);
    EXPECT_EQ(asset->fileID(), "F-A1");  // the rest is applied all the same
    const auto messages = loggedMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().starts_with("Ignoring data for asset A1: force: true updates: false local: "));
    EXPECT_TRUE(messages.back().ends_with(" incoming: nil"));
}

TEST_F(AssetJSONTest, TheLocalChangesRuleGuardsOnlyNameNotesAndTags) {
    struct Case {
        const char* name;
        std::string updated;
        bool wins;
    };
    // The local change is at 12:28:20.000. An incoming date 0.5 ms older still wins and one a full
    // millisecond older loses, so small rounding differences between the two sides do not count as
    // a newer local change.
    const Case cases[] = {
        {"half a millisecond older wins", "2020-09-13 12:28:19.999500", true},
        {"a millisecond older loses", "2020-09-13 12:28:19.999000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = locallyRenamed("A1");
        json older = record("A1", c.updated);
        older["token"] = "new-token";
        older["count"] = {{"items", 9}};
        older.erase("source_uuid");
        older.erase("uploader_id");
        // Replaces the whole metadata object. The "external_id" from the first record must be gone
        // afterwards, not merged with the new key.
        older["meta"] = {{"sketch_pathname", "a/b"}};
        older["colors"] = json::array({{{"name", "Red"}, {"hue", 0}, {"saturation", 100}, {"brightness", 100}}});
        asset->update(older, false);
        EXPECT_EQ(asset->name(), c.wins ? "Logo" : "Mine");
        EXPECT_EQ(asset->hasUpdates(), !c.wins);
        // When the record wins, its date is taken even though it is slightly earlier than the
        // local one.
        EXPECT_EQ(asset->updatedAt(), c.wins ? at(99.9995) : at(100));
        // Taken whatever the dates say:
        EXPECT_EQ(asset->accessToken(), "new-token");
        EXPECT_EQ(asset->globalItemCount(), 9);
        EXPECT_EQ(asset->sourceID(), std::nullopt);  // absent clears it
        EXPECT_EQ(asset->createdBy(), "u7");         // absent keeps it
        EXPECT_EQ(asset->metaValue("sketch_pathname"), "a/b");
        EXPECT_EQ(asset->metaValue("external_id"), nullptr);
        ASSERT_EQ(asset->colors().size(), 1U);
        EXPECT_EQ(asset->colors().front()->name(), "Red");
        // Both cases use the id "A1". Without the deletion and save, the second would update the
        // first one's asset instead of starting from a fresh one.
        main().deleteObject(*asset);
        main().save();
    }
}

TEST_F(AssetJSONTest, ColoursOfColourAssetsAndOfOthers) {
    json colourRecord = record("C1");
    colourRecord["type"] = "COLOR";
    colourRecord["file_hash"] = "colour-hash";
    // A colour asset stands for a single colour, so the first entry is used and the second
    // ignored.
    colourRecord["colors"] = json::array({{{"name", "Sea"}, {"hue", 200}}, {{"name", "Sky"}, {"hue", 210}}});
    auto colour = Asset::insertOrUpdate(colourRecord, &main(), false);
    ASSERT_EQ(colour->colors().size(), 1U);
    const auto kept = colour->colors().front();
    EXPECT_EQ(kept->name(), "Sea");
    colourRecord["colors"] = json::array({{{"name", "Deep Sea"}, {"hue", 190}}});
    colour->update(colourRecord, false);
    ASSERT_EQ(colour->colors().size(), 1U);
    // Compares the objects, not their values: an update changes the existing colour in place, so
    // references to it stay valid.
    EXPECT_EQ(colour->colors().front(), kept);  // the same colour, updated
    EXPECT_EQ(kept->name(), "Deep Sea");
    EXPECT_EQ(colour->fileHash(), "colour-hash");
    // The record still carries dimensions, a size and a file id from the image template. A colour
    // has no file, so these are ignored, although the hash is read.
    EXPECT_EQ(colour->width(), 0);
    EXPECT_EQ(colour->fileSize(), 0);
    EXPECT_EQ(colour->fileID(), std::nullopt);  // "file_id" is not read for colours
    EXPECT_TRUE(colour->isDownloaded());

    json imageRecord = record("A1");
    imageRecord["colors"] = json::array({{{"name", "Red"}}, {{"name", "Blue"}}});
    auto image = Asset::insertOrUpdate(imageRecord, &main(), false);
    EXPECT_EQ(image->colors().size(), 2U);
    // One entry that is not an object makes the list unusable as a whole. The old colours stay,
    // rather than just the valid "Red" being kept; an empty list, by contrast, is valid and clears
    // them.
    imageRecord["colors"] = json::array({{{"name", "Red"}}, "not a colour"});
    image->update(imageRecord, false);
    EXPECT_EQ(image->colors().size(), 2U);  // not a list of colours: unchanged
    imageRecord["colors"] = json::array();
    image->update(imageRecord, false);
    EXPECT_TRUE(image->colors().empty());
}

TEST_F(AssetJSONTest, SameFileUnderANewIDIsRenamedAnotherFileIsFetchedAgain) {
    auto asset = Asset::insertOrUpdate(record("A1"), &main(), false);
    const auto oldPath = storeFile(*asset);
    main().save();

    json renamed = record("A1");
    // The hash is unchanged, so this is the same content under another id. The local file is
    // renamed from F-A1.png to F-NEW.png and need not be fetched again.
    renamed["file_id"] = "F-NEW";
    renamed["size"] = 1;
    asset->update(renamed, false);
    EXPECT_EQ(asset->fileID(), "F-NEW");
    EXPECT_TRUE(asset->isDownloaded());
    EXPECT_EQ(asset->fileSize(), 2048);  // the same content: size not read
    EXPECT_EQ(listTree(assetDirectory()), std::set<std::string>{"F-NEW.png"});

    json changed = record("A1");
    changed["file_id"] = "F-3";
    // A different hash means different content. Type, size and dimensions are now read, the asset
    // counts as not downloaded, and the outdated local file is deleted.
    changed["file_hash"] = "hash-3";
    changed["type"] = "JPG";
    changed["size"] = 99;
    changed["dimensions"] = " 20 x 10 ";
    asset->update(changed, false);
    EXPECT_EQ(asset->fileID(), "F-3");
    EXPECT_EQ(asset->fileHash(), "hash-3");
    EXPECT_EQ(asset->type(), "JPG");
    EXPECT_EQ(asset->fileSize(), 99);
    EXPECT_EQ(asset->width(), 20);
    EXPECT_EQ(asset->height(), 10);
    EXPECT_FALSE(asset->isDownloaded());
    EXPECT_TRUE(listTree(assetDirectory()).empty());  // the old file was this asset's alone
    (void)oldPath;
}

TEST_F(AssetJSONTest, APullNeverDropsAReplacementWaitingForUpload) {
    auto asset = Asset::insertOrUpdate(record("A1"), &main(), false);
    main().save();
    // The user replaced the file here: a new file id and hash, not yet uploaded.
    asset->setFileID("F-LOCAL");
    asset->setFileHash("hash-local");
    asset->setWidth(50);
    // This flag holds the replacement in place. The file id and hash already differ from the
    // service's, so an ordinary pull would otherwise treat the record as a new file.
    asset->setIsFileNew(true);
    storeFile(*asset, "the replacement");

    // Dated later than the asset, so the date rule would not keep the local file.
    json pulled = record("A1", "2020-09-13 12:30:00.000000");
    pulled["size"] = 5;
    asset->update(pulled, false);
    EXPECT_EQ(asset->fileID(), "F-LOCAL");
    EXPECT_EQ(asset->fileHash(), "hash-local");
    EXPECT_EQ(asset->width(), 50);
    EXPECT_TRUE(asset->isFileNew());
    EXPECT_TRUE(asset->isDownloaded());
    EXPECT_EQ(readFile(*asset->fileURL()), "the replacement");

    // The upload's own answer (forced) takes the service's file.
    asset->update(pulled, true);
    // Once forced, the service's file id is taken and the asset no longer waits for upload.
    EXPECT_EQ(asset->fileID(), "F-A1");
    EXPECT_FALSE(asset->isFileNew());
}

TEST_F(AssetJSONTest, Dimensions) {
    struct Case {
        json value;
        std::optional<Size> size;
    };
    // Text with an "x" gives a size from its first two parts, and a part that is no finite number
    // counts as 0, so "nanxinf" is 0 by 0. Text without an "x", and values that are not text, give
    // no size at all, which callers can tell apart from zero.
    const Case cases[] = {
        {"1024x768", Size{1024, 768}}, {" 20 x 10 ", Size{20, 10}}, {"640x480x3", Size{640, 480}},
        {"axb", Size{0, 0}},           {"nanxinf", Size{0, 0}},     {"1024", std::nullopt},
        {1024, std::nullopt},          {json(), std::nullopt},      {json::object(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(parseAssetDimensions(c.value), c.size);
    }
}

TEST_F(AssetJSONTest, UploadInfoDescribesTheAssetAndItsOriginalItem) {
    auto item = placeAsset(*draft, "I1", "Logo");
    auto asset = item->asset();
    asset->setWidth(640);
    asset->setHeight(480);
    asset->setFileSize(2048);
    asset->setCreatedAt(at(0));
    asset->setUpdatedAt(at(1.5));
    asset->setMetaValue("ext", "external_id");
    json info = asset->uploadInfo();
    EXPECT_EQ(info["uuid"], "asset-I1");
    // Dates are sent as seconds since 1970 with fractions, 1600000000 plus 1.5, and not in the
    // text form used by incoming records.
    EXPECT_EQ(info["date_updated"], 1600000001.5);
    EXPECT_EQ(info["timestamp"], 1600000001.5);
    EXPECT_EQ(info["date_added"], 1600000000.0);
    EXPECT_EQ(info["name"], "Logo");
    EXPECT_EQ(info["type"], "PNG");
    EXPECT_EQ(info["size"], 2048);
    // Width and height are written as floating-point numbers, hence the ".0".
    EXPECT_EQ(info["dimensions"], "640.0x480.0");
    EXPECT_EQ(info["colors"], json::array());
    EXPECT_EQ(info["meta"], json({{"external_id", "ext"}}));
    // Unset texts are left out altogether instead of being sent as null. Once the notes are set,
    // the key appears.
    EXPECT_FALSE(info.contains("notes"));
    EXPECT_FALSE(info.contains("keywords"));
    EXPECT_EQ(info["item"], item->pushPayload());  // never synced

    // After a first sync the item is no longer sent along. A new file brings it back, as the last
    // check shows.
    asset->setLastSync(at(2));
    asset->setNotes("n");
    info = asset->uploadInfo();
    EXPECT_FALSE(info.contains("item"));
    EXPECT_EQ(info["notes"], "n");
    asset->setIsFileNew(true);
    EXPECT_TRUE(asset->uploadInfo().contains("item"));
}

TEST_F(AssetJSONTest, TheOriginalItemIsTheNewestActiveOne) {
    auto early = placeAsset(*draft, "early", "Logo");
    auto asset = early->asset();
    auto late = makeItem(*draft, "late", ItemType::asset, nullptr, 0, 3600);
    late->setAsset(asset);
    // The relation and the id are separate fields, so both are set to tie the second item to the
    // same asset.
    late->setAssetID(asset->id());
    EXPECT_EQ(asset->originalItem(), late);
    // With no active item left, the status decides before the age. The older item is chosen
    // because "deleted" comes before "trashed" in the alphabet, although the other item is newer.
    late->setStatus("trashed");
    early->setStatus("deleted");
    EXPECT_EQ(asset->originalItem(), early);  // deleted sorts before trashed
}

TEST_F(AssetJSONTest, TheUploadHeaderIsBase64OfTheDescription) {
    // The name has letters outside ASCII, which is the reason for the encoding: Base64 carries
    // them through a header as plain ASCII.
    auto asset = placeAsset(*draft, "I1", "Ünïcode")->asset();
    const auto header = asset->uploadMetaHeader();
    ASSERT_EQ(header.size(), 1U);
    const auto& value = header.at("x-plimo-asset-meta");
    // A line break inside the value would end the header early, so the encoder must not wrap long
    // output.
    EXPECT_EQ(value.find('\n'), std::string::npos);
    const auto decoded = base64Decode(value);
    ASSERT_TRUE(decoded.has_value());
    // Compared as parsed JSON, so spacing and the way letters are escaped do not matter.
    EXPECT_EQ(json::parse(*decoded), asset->uploadInfo());
}

}  // namespace
}  // namespace plimo::test
