/*
 * Checks how JSON values attached to an asset are split between a text column and a data column,
 * and how they read back. Values are written through the asset in the main context, then read
 * through the asset's cached map, from the entry rows themselves, or from a fresh object in the
 * background context. Comparing these paths shows when the cache, the rows and the store agree and
 * when the cache is stale. A recording log destination captures the warnings that lossy or failed
 * encodings leave. A test that rereads in the background saves the main context first.
 */
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "tests/support/CatalogFixture.hpp"
#include "tests/support/RecordingDestination.hpp"

namespace plimo::test {
namespace {

using json = nlohmann::json;

class AssetMetaTest : public CatalogFixture {
protected:
    // The body runs after the members below are initialised, so `logged` already holds the
    // destination when it is registered.
    AssetMetaTest() { Logger::addDestination(logged); }

    // The asset "A1" as a fresh object of `context`, read from the store.
    static std::shared_ptr<Asset> reread(ObjectContext& context) {
        std::shared_ptr<Asset> found;
        // The reset comes before the fetch, so the asset found carries no cache from an earlier
        // read. The object belongs to `context`, which is why callers touch it only inside that
        // context's performAndWait.
        context.performAndWait([&] {
            context.reset();
            found = PMObject::fetchByID<Asset>("A1", &context);
        });
        return found;
    }

    // The stored entries of `asset`, sorted by key, as "key=stringValue|data" texts.
    static std::string storedEntries(const Asset& asset) {
        std::map<std::string, std::string> rows;
        for (const auto& entry : asset.metaValues()) {
            const auto data = entry->data();
            // A dash stands for the half that is not set: text "abc" gives "key=abc|-", and the
            // array [1] gives "key=-|[1]".
            rows[entry->key()] = entry->stringValue().value_or("-") + "|" +
                                 (data ? std::string(data->begin(), data->end()) : std::string("-"));
        }
        std::string text;
        for (const auto& [key, row] : rows) {
            text += (text.empty() ? "" : ", ") + key + "=" + row;
        }
        return text;
    }

    LoggerReset loggerReset;
    std::shared_ptr<RecordingDestination> logged = std::make_shared<RecordingDestination>(Logger::Level::warning);
};

TEST_F(AssetMetaTest, KeysHaveTheirStoredTexts) {
    EXPECT_EQ(rawValue(AssetMeta::Key::sketchPathName), "sketch_pathname");
    EXPECT_EQ(rawValue(AssetMeta::Key::embeddedFileCuts), "embedded_cuts");
    EXPECT_EQ(assetMetaKeyFromRawValue("text_style"), AssetMeta::Key::textStyle);
    // The lookup is case-sensitive and answers an unknown text with none instead of a default key.
    EXPECT_EQ(assetMetaKeyFromRawValue("Text_Style"), std::nullopt);
}

// Each value is written, saved, and read back three ways: from the entry's cache,
// from a fresh object of the background context, and as the asset's untyped value.
TEST_F(AssetMetaTest, EachKindIsStoredWhereItBelongsAndReadsBackTheSame) {
    struct Case {
        const char* name;
        json value;
        std::string stored;  // "stringValue|data"
        json readBack;
        bool warns;
    };
    // Strings go to the text column, objects and arrays to data as JSON. Numbers and Booleans
    // become text too, so 110 comes back as the string "110.0" and not as a number, and that loss
    // is what the warning reports. Strings inside an array keep their form even when they look
    // like a number or a Boolean.
    const Case cases[] = {
        {"text", "abc", "abc|-", "abc", false},
        {"number", 110, "110.0|-", "110.0", true},
        {"fraction", 0.25, "0.25|-", "0.25", true},
        {"Boolean", true, "true|-", "true", true},
        {"object", {{"family", "Inter"}}, "-|{\"family\":\"Inter\"}", {{"family", "Inter"}}, false},
        {"array with look-alike strings", json::array({"0012", "true", "nan"}), "-|[\"0012\",\"true\",\"nan\"]",
         json::array({"0012", "true", "nan"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each case, so a warning from an earlier case cannot satisfy a later
        // one.
        const std::size_t warningsBefore = logged->count();
        auto asset = makeAsset("A1", AssetType::png);
        asset->setMetaValue(c.value, "key");
        EXPECT_EQ(storedEntries(*asset), "key=" + c.stored);
        EXPECT_EQ(asset->metaValue("key"), c.readBack);
        EXPECT_EQ(logged->count() > warningsBefore, c.warns);
        main().save();

        auto copy = reread(background());
        background().performAndWait([&] { EXPECT_EQ(copy->metaValue("key"), c.readBack); });
        // The next case makes "A1" again, so this one has to be gone from the store first.
        main().deleteObject(*asset);
        main().save();
    }
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(logged->messages().front().rfind("Error encoding json value: ", 0), 0U);
}

// The text of an entry is what its untyped value holds when that is a string, read
// alike from the cache just written and from a fresh copy; anything else gives none.
TEST_F(AssetMetaTest, MetaTextIsTheValueOnlyWhereItReadsAsAString) {
    struct Case {
        const char* name;
        json value;
        std::optional<std::string> text;
    };
    // The number reads as text because it was stored as the string "110.0". The null writes no
    // entry at all, so it reads like a key that was never set.
    const Case cases[] = {
        {"text", "Icons/Arrow", "Icons/Arrow"},
        {"number, stored as text", 110, "110.0"},
        {"object", {{"family", "Inter"}}, std::nullopt},
        {"no entry", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto asset = makeAsset("A1", AssetType::png);
        asset->setMetaValue(c.value, AssetMeta::Key::source);
        EXPECT_EQ(asset->metaText(AssetMeta::Key::source), c.text);
        EXPECT_EQ(asset->metaText(AssetMeta::Key::externalID), std::nullopt);
        main().save();

        auto copy = reread(background());
        background().performAndWait([&] { EXPECT_EQ(copy->metaText(AssetMeta::Key::source), c.text); });
        main().deleteObject(*asset);
        main().save();
    }
}

TEST_F(AssetMetaTest, NullDeletesTheEntryAndNoneForAMissingKeyChangesNothing) {
    auto asset = makeAsset("A1", AssetType::png);
    asset->setMetaValue("x", AssetMeta::Key::externalID);
    // Saved so that hasChanges starts out false and can show whether the next call touches the
    // context.
    main().save();

    asset->setMetaValue(json(), AssetMeta::Key::font);
    EXPECT_FALSE(main().hasChanges());
    EXPECT_EQ(asset->meta().count("font"), 0U);

    asset->setMetaValue(json(), AssetMeta::Key::externalID);
    EXPECT_TRUE(asset->meta().empty());
    // A key without an entry reads as JSON null, not as an error.
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::externalID), json());
    main().save();
    // Deleting the entry must not take the asset with it, and the entry's row must be gone, not
    // merely detached from the asset.
    EXPECT_EQ(PMObject::count<Asset>(std::nullopt), 1U);
    EXPECT_EQ(main().count(FetchRequest(std::string(AssetMeta::entityName))), 0U);
}

TEST_F(AssetMetaTest, SetMetaMergesWhileUpdateMetaReplaces) {
    auto asset = makeAsset("A1", AssetType::png);
    asset->setMeta({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Merging goes key by key: "a" is not named and stays, "b" is rewritten, the null deletes "c",
    // and "d" is added.
    asset->setMeta({{"b", "two"}, {"c", nullptr}, {"d", "4"}});
    EXPECT_EQ(storedEntries(*asset), "a=1|-, b=two|-, d=4|-");

    // Replacing also drops what is not named, so "a" and "d" go, "b" is rewritten and "e" is added
    // as data.
    asset->updateMeta({{"b", "zwei"}, {"e", json::array({1})}});
    EXPECT_EQ(storedEntries(*asset), "b=zwei|-, e=-|[1]");
    EXPECT_EQ(asset->meta().size(), 2U);
    main().save();
    auto copy = reread(background());
    background().performAndWait([&] { EXPECT_EQ(storedEntries(*copy), "b=zwei|-, e=-|[1]"); });

    // An empty map names nothing to keep and so removes all the entries.
    asset->updateMeta({});
    EXPECT_EQ(storedEntries(*asset), "");
    EXPECT_TRUE(asset->meta().empty());
}

TEST_F(AssetMetaTest, AnEntryMissingFromAStaleCacheIsFoundNotDuplicated) {
    auto asset = makeAsset("A1", AssetType::png);
    EXPECT_TRUE(asset->meta().empty());                         // the cache is filled now
    ASSERT_TRUE(AssetMeta::set("old", "external_id", *asset));  // behind the cache's back
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::externalID), json());

    // The cache knows of no such entry, so the write has to look among the stored ones. It then
    // rewrites "old" in place and brings the cache up to date, which the last line shows.
    asset->setMetaValue("new", AssetMeta::Key::externalID);
    EXPECT_EQ(storedEntries(*asset), "external_id=new|-");
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::externalID), "new");
}

TEST_F(AssetMetaTest, TheCacheIsRebuiltAfterTheAssetTurnsIntoAFault) {
    auto asset = makeAsset("A1", AssetType::textStyle);
    EXPECT_TRUE(asset->meta().empty());
    AssetMeta::set({{"size", "12px"}}, "text_style", *asset);
    main().save();
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::textStyle), json());  // stale

    // The cached map goes with the refresh, and the next read builds it again from the entries,
    // now including "text_style".
    main().refresh(*asset, true);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(asset->metaValue(AssetMeta::Key::textStyle), (json{{"size", "12px"}}));
    EXPECT_TRUE(asset->metaValue(AssetMeta::Key::textStyle).is_object());
}

TEST_F(AssetMetaTest, AValueThatCannotBeEncodedKeepsTheStoredOne) {
    auto asset = makeAsset("A1", AssetType::png);
    asset->setMetaValue({{"width", 2}}, "size");
    const auto entry = asset->meta().at("size");
    // JSON has no form for NaN, so encoding fails and the entry keeps its earlier data,
    // {"width":2}.
    entry->setJSONValue(CodableJSON::object({{"width", CodableJSON::number(std::nan(""))}}));
    EXPECT_EQ(storedEntries(*asset), "size=-|{\"width\":2}");
    EXPECT_EQ(entry->jsonValue().anyValue(), (json{{"width", 2}}));
    // back() needs a non-empty list, so the test stops here if nothing was logged.
    ASSERT_FALSE(logged->messages().empty());
    EXPECT_NE(logged->messages().back().find("asset A1, key size"), std::string::npos);

    // None given to the entry itself is refused and logged, unlike a null given to the asset's
    // setMetaValue, which deletes the entry.
    entry->setJSONValue(std::nullopt);
    EXPECT_EQ(logged->messages().back(), "Attempt to set nil value for meta");
    EXPECT_EQ(storedEntries(*asset), "size=-|{\"width\":2}");
}

TEST_F(AssetMetaTest, DataThatDoesNotDecodeReadsAsNull) {
    auto asset = makeAsset("A1", AssetType::png);
    asset->setMetaValue(json::array({1}), "list");
    main().save();
    auto entry = asset->meta().at("list");
    // "[1" is an array cut short, so it cannot be parsed. Naming the base class writes the raw
    // bytes without passing through the JSON encoding of setJSONValue.
    entry->ManagedObject::setValue("data", Binary{'[', '1'});
    main().save();
    main().refresh(*entry, false);
    EXPECT_EQ(entry->jsonValue().kind(), CodableJSON::Kind::null);
    EXPECT_NE(logged->messages().back().find("asset A1, key list"), std::string::npos);
}

TEST_F(AssetMetaTest, WithoutAContextNothingIsStored) {
    auto asset = makeAsset("A1", AssetType::png);
    main().deleteObject(*asset);  // never saved: it simply leaves the context
    ASSERT_EQ(asset->managedObjectContext(), nullptr);
    // With no context to insert into, the call returns null, and setMeta below passes over the
    // same situation without an error.
    EXPECT_EQ(AssetMeta::set("x", "external_id", *asset), nullptr);
    asset->setMeta({{"external_id", "x"}});
    EXPECT_TRUE(asset->meta().empty());
}

TEST_F(AssetMetaTest, StyleAttributesAreDecodedOnceAndAgainAfterTheirEntryChanges) {
    auto asset = makeAsset("A1", AssetType::skLayerStyle);
    // This early read finds nothing, and that answer must not stick once the entry is written
    // below.
    EXPECT_EQ(asset->sketchStyleAttributes(), std::nullopt);

    asset->setMetaValue({{"fills", {"#FF0000"}}}, AssetMeta::Key::sketchStyleAttributes);
    ASSERT_TRUE(asset->sketchStyleAttributes());
    EXPECT_EQ(asset->sketchStyleAttributes()->colors().size(), 1U);

    // The attributes were decoded with one colour just before. Writing the entry through setMeta
    // has to discard that result, or the count would stay at 1.
    asset->setMeta({{"sketch_style_attributes", {{"fills", {"#FF0000", "#00FF00"}}}}});
    EXPECT_EQ(asset->sketchStyleAttributes()->colors().size(), 2U);
}

}  // namespace
}  // namespace plimo::test
