// The decoders of the service's item, section and asset records, without a store:
// each record gives a plain value or the reason it is refused.
#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/AssetRecord.hpp"
#include "PlimoCore/Models/Catalog/ItemRecord.hpp"
#include "PlimoCore/Models/Catalog/SectionRecord.hpp"
#include "PlimoCore/Models/General/ServerDate.hpp"

#include "tests/support/DecodedRecord.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

// Builds a usable record with values in awkward forms: padded ids, numbers as text and a display
// style of the wrong kind. The changes replace whole top-level entries, so passing "data" drops
// all its default fields instead of merging with them.
json itemRecord(json changes = json::object()) {
    json record = {{"uuid", " I1 "},
                   {"version", "1"},
                   {"kit_uuid", "K1"},
                   {"type", "asset"},
                   {"status", "active"},
                   {"section_uuid", "G1"},
                   {"asset_uuid", "A1"},
                   {"display_order", 20},
                   {"date_updated", "2020-09-13 12:26:40.000000"},
                   {"data", {{"content", "  A note\n"}, {"display_size", "2"}, {"display_style", 7}}}};
    record.update(changes);
    return record;
}

// An empty refusal means the decoder lets the record through, which is not the same as its being
// complete: a blank uuid passes here. Ids are trimmed before they are judged, so " I1 " appears as
// I1 in the messages.
TEST(ItemRecord, RefusesUnusableIdentifiers) {
    struct Case {
        const char* name;
        json record;
        std::optional<RecordRefusal> refusal;
    };
    // A bad uuid is quoted in its own message, since there is no id to name the record by; the
    // other messages give the record's id and leave out the bad value. A climbing kit id is
    // reported in the same words as a missing one.
    const Case cases[] = {
        {"a usable record", itemRecord(), std::nullopt},
        {"a blank uuid is left to the reader", itemRecord({{"uuid", " "}}), std::nullopt},
        {"a uuid that is no plain name", itemRecord({{"uuid", "I/../1"}}),
         errorRefusal("Refusing item record with an unusable uuid: I/../1")},
        {"a kit id that climbs", itemRecord({{"kit_uuid", "../K1"}}),
         errorRefusal("Unable to insert item I1 without a kit id")},
        {"a kit id with a space", itemRecord({{"kit_uuid", "k 1"}}),
         errorRefusal("Unable to insert item I1 without a kit id")},
        {"a section id that is no plain name", itemRecord({{"section_uuid", "G/1"}}),
         errorRefusal("Refusing item record I1 with an unusable section_uuid")},
        {"an asset id that is no plain name", itemRecord({{"asset_uuid", ".hidden"}}),
         errorRefusal("Refusing item record I1 with an unusable asset_uuid")},
        {"a blank section id clears the section", itemRecord({{"section_uuid", "  "}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(decodeItemRecord(c.record)), c.refusal);
    }
}

TEST(ItemRecord, DecodesEachFieldAsTheReaderApplies) {
    // The nested asset goes through the asset decoder as well, so the item carries a decoded
    // result of its own.
    const auto decoded = decodeItemRecord(itemRecord({{"asset", {{"uuid", "A1"}, {"type", "PNG"}}}}));
    const ItemRecord& item = std::get<ItemRecord>(decoded);
    EXPECT_EQ(item.id, "I1");
    EXPECT_EQ(item.versionNumber, 1);
    EXPECT_EQ(item.kitID, "K1");
    EXPECT_EQ(item.type, "asset");
    EXPECT_EQ(item.stamp.status, "active");
    EXPECT_EQ(item.stamp.updatedAt, parseServerDate("2020-09-13 12:26:40.000000"));
    EXPECT_EQ(item.stamp.addedAt, std::nullopt);
    EXPECT_EQ(item.sectionID, "G1");
    EXPECT_EQ(item.displayOrder, 20);
    // The content loses its surrounding white space, the text "2" becomes the number 2, and a
    // display style given as the number 7 is dropped without spoiling the other fields.
    EXPECT_EQ(
        item.data,
        (ItemData{
            .content = "A note", .displaySize = 2, .displayStyle = std::nullopt, .backgroundColor = std::nullopt}));
    ASSERT_TRUE(item.asset.has_value());
    // The nested result is either a record or a refusal; std::get throws on a refusal and so fails
    // the test.
    EXPECT_EQ(std::get<AssetRecord>(*item.asset).id, "A1");

    // Missing or mistyped fields become empty values and do not cause a refusal, not even when the
    // uuid and the kit id are both absent. The display order differs in having no empty state, so
    // it needs a number.
    const ItemRecord bare = std::get<ItemRecord>(decodeItemRecord({{"display_order", "nan"}, {"type", 3}}));
    EXPECT_EQ(bare.id, std::nullopt);
    EXPECT_EQ(bare.versionNumber, std::nullopt);
    EXPECT_EQ(bare.type, std::nullopt);
    EXPECT_EQ(bare.displayOrder, 0);  // NaN reads as 0
    EXPECT_EQ(bare.data, std::nullopt);
    EXPECT_EQ(bare.asset, std::nullopt);
    EXPECT_FALSE(refusalOf(decodeItemRecord(json::array())).has_value());  // no object: nothing to use
}

// Mixes value forms on purpose: a padded space id, a size with a fraction, a count as text, and a
// colour with its hue as text and without saturation or brightness. As with items, changes replace
// whole top-level entries.
json assetRecord(json changes = json::object()) {
    json record = {{"uuid", "A1"},
                   {"type", "PNG"},
                   {"space_id", " S1 "},
                   {"file_id", "F-A1"},
                   {"file_hash", "hash-1"},
                   {"size", 2048.9},
                   {"dimensions", "20 x 10"},
                   {"count", {{"items", "3"}}},
                   {"meta", {{"external_id", "ext"}}},
                   {"colors", {{{"name", "Red"}, {"hue", "1.5"}, {"alpha", 100}, {"coverage", 0.25}}}}};
    record.update(changes);
    return record;
}

// Only text that cannot serve as a plain name is refused. A file id of the wrong kind, such as the
// number 12, is taken as no file id, whereas "../../.config/autostart/x" is text and refuses the
// whole record.
TEST(AssetRecord, RefusesUnusableIdentifiers) {
    struct Case {
        const char* name;
        json record;
        std::optional<RecordRefusal> refusal;
    };
    const Case cases[] = {
        {"a usable record", assetRecord(), std::nullopt},
        {"a uuid of spaces is left to the reader", assetRecord({{"uuid", "   "}}), std::nullopt},
        {"a uuid that is no plain name", assetRecord({{"uuid", "a/b"}}),
         errorRefusal("Refusing asset record with an unusable uuid: a/b")},
        {"a file id that climbs", assetRecord({{"file_id", "../../.config/autostart/x"}}),
         errorRefusal("Refusing asset record A1 with an unusable file_id")},
        {"a file id that is no text is no file change", assetRecord({{"file_id", 12}}), std::nullopt},
        {"a space id that is no plain name", assetRecord({{"space_id", "S/1"}}),
         errorRefusal("Unable to find space for asset, not inserting asset")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(decodeAssetRecord(c.record)), c.refusal);
    }
}

TEST(AssetRecord, DecodesEachFieldAsTheReaderApplies) {
    // Kept in a variable so that it outlives the asset: meta points into it, and a temporary would
    // be gone before the checks below read it.
    const json record = assetRecord();  // the decoded meta is a view into it
    const AssetRecord asset = std::get<AssetRecord>(decodeAssetRecord(record));
    EXPECT_EQ(asset.scopeID, "S1");
    EXPECT_EQ(asset.type, "PNG");
    EXPECT_EQ(asset.globalItemCount, 3);
    // The fraction is cut off, not rounded: 2048.9 gives 2048.
    EXPECT_EQ(asset.fileSize, 2048);
    ASSERT_TRUE(asset.dimensions.has_value());
    EXPECT_EQ(asset.dimensions->width, 20);
    EXPECT_EQ(asset.dimensions->height, 10);
    ASSERT_NE(asset.meta, nullptr);
    EXPECT_EQ(asset.meta->at("external_id"), "ext");
    ASSERT_TRUE(asset.colors.has_value());
    // Components missing from the colour read as 0, and the hue "1.5" is parsed from text.
    EXPECT_EQ(
        *asset.colors,
        std::vector<ColorDictionary>(
            {{.name = "Red", .hue = 1.5F, .saturation = 0.0F, .brightness = 0.0F, .alpha = 100.0F, .coverage = 0.25}}));
    EXPECT_EQ(asset.updatedAtShown, "nil");

    // A temporary will do here, since the record has no meta entry to point into. A numeric uuid
    // is accepted as text, while a numeric type gives no type but keeps its text "3" for display.
    const AssetRecord odd = std::get<AssetRecord>(
        decodeAssetRecord({{"uuid", 7}, {"type", 3}, {"date_updated", 12}, {"colors", json::array({1})}, {"name", 5}}));
    EXPECT_EQ(odd.id, "7");
    EXPECT_EQ(odd.type, std::nullopt);
    EXPECT_EQ(odd.typeText, "3");
    EXPECT_EQ(odd.typeShown, "3");
    EXPECT_EQ(odd.updatedAtShown, "12");
    EXPECT_EQ(odd.colors, std::nullopt);  // one colour that is no dictionary spoils the list
    EXPECT_EQ(odd.name, "");
    EXPECT_EQ(odd.meta, nullptr);
}

TEST(SectionRecord, RefusesUnusableIdentifiers) {
    // The uuid is a number and the version is 0: both are valid, so 5 must read as "5" and 0 must
    // not be mistaken for a missing version.
    const json usable = {{"uuid", 5}, {"version", 0}, {"kit_uuid", " K1 "}, {"counts", {{"assets", "4"}}}};
    struct Case {
        const char* name;
        json changes;
        std::optional<RecordRefusal> refusal;
    };
    const Case cases[] = {
        {"a usable record", json::object(), std::nullopt},
        {"a uuid that is no plain name",
         {{"uuid", "G 1"}},
         errorRefusal("Refusing section record with an unusable uuid: G 1")},
        {"a kit id that climbs",
         {{"kit_uuid", "../K1"}},
         errorRefusal("Attempt to insert section but the version is not available")},
        {"a blank kit id is left to the reader", {{"kit_uuid", " "}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps the changes of one from leaking into the next, and
        // leaves the usable record intact for the field checks after the loop.
        json record = usable;
        record.update(c.changes);
        EXPECT_EQ(refusalOf(decodeSectionRecord(record)), c.refusal);
    }
    const SectionRecord section = std::get<SectionRecord>(decodeSectionRecord(usable));
    EXPECT_EQ(section.id, "5");
    EXPECT_EQ(section.kitID, "K1");
    EXPECT_EQ(section.versionNumber, 0);
    EXPECT_EQ(section.assetCount, 4);
    EXPECT_EQ(section.name, "");
}

}  // namespace
}  // namespace plimo::test
