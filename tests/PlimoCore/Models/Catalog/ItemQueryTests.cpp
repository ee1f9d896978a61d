/*
 * Checks how catalog items, assets and versions are looked up and when a version may be edited.
 * Search text becomes a predicate, the predicate runs against the draft, and the ids found are
 * compared with a table, once on saved rows and once on pending objects, so both ways of
 * evaluating must agree. The later tests fetch by id, object id, plugin identifier, file hash and
 * name, and some then change a status or permission and ask again. They share the fixture's draft
 * of kit K1 in space S1.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "tests/support/KitFixture.hpp"

namespace plimo::test {
namespace {

enum class Evaluation { sql, inMemory };

// Each search runs twice: against saved rows (SQL) and against unsaved objects.
class ItemSearchTest : public KitFixture, public testing::WithParamInterface<Evaluation> {
protected:
    // Three rows are bait: the trashed "logo old", the K2 item "Logo elsewhere" and the note whose
    // content is "logo" would turn up in a search for "logo" if the status, the version or the
    // choice of searched fields were ignored.
    void SetUp() override {
        add("Logo", "brand,mark", "PNG", 100, 50);
        add("logo dark", "draft", "PNG", 50, 100);
        add("Icon set", "", "SVG", 10, 10, "Blue Logo Ink");
        add("Blue poster", "print", "JPG", 300, 600);
        add("Sale 50% off", "", "PNG", 10, 10);
        add("Square_one", "", "GIF", 30, 30);
        add("logo old", "", "PNG", 10, 10)->setStatus("trashed");
        auto other = makeVersion("K2", 0);
        placeAsset(*other, "elsewhere", "Logo elsewhere");
        auto note = makeItem(*draft, "note", ItemType::inlineNote);
        note->setContent("logo");
        if (GetParam() == Evaluation::sql) {
            main().save();
        }
    }

    // Uses the name as the item id too, so the expected lists read as names. Empty tags leave the
    // keywords unset, and a colour becomes its own Color object tied to the asset.
    std::shared_ptr<Item> add(const std::string& name, const std::string& tags, const std::string& type, float width,
                              float height, const std::optional<std::string>& colour = std::nullopt) {
        auto item = placeAsset(*draft, name, name);
        auto asset = item->asset();
        if (!tags.empty()) {
            asset->setKeywords(tags);
        }
        asset->setType(type);
        asset->setWidth(width);
        asset->setHeight(height);
        if (colour) {
            auto color = main().insertNewObject<Color>(Color::entityName);
            color->setName(colour);
            color->setAsset(asset);
        }
        return item;
    }

    // The ids of the items found, sorted and joined by ", "; "none" for no search.
    std::string found(std::string_view text) {
        // Blank text yields no predicate, which the table tells apart ("none") from a search that
        // runs and finds nothing (an empty string).
        const auto predicate = Item::searchPredicate(*draft, text);
        if (!predicate) {
            return "none";
        }
        std::vector<std::string> ids;
        for (const auto& item : Item::query(*predicate, {}, 0, &main())) {
            ids.push_back(item->id());
        }
        // The query asks for no sort order, so the ids are sorted here. Comparison is by byte,
        // which puts capitals first: "Square_one" comes before "logo dark".
        std::sort(ids.begin(), ids.end());
        std::string joined;
        for (const auto& id : ids) {
            joined += (joined.empty() ? "" : ", ") + id;
        }
        return joined;
    }
};

TEST_P(ItemSearchTest, SearchForms) {
    struct Case {
        const char* text;
        std::string found;
    };
    // A space joins words that must all match, in whatever order: "logo blue" finds Icon set
    // through its colour "Blue Logo Ink". A comma adds alternatives and a leading minus excludes.
    // After a filter, the plain word behind the comma has no effect: "type:png, logo" gives the
    // same three as "type:png", without the SVG Icon set. "type:jpg logo" finds nothing, although
    // Blue poster is a JPG.
    const Case cases[] = {
        {"   ", "none"},
        {"logo", "Icon set, Logo, logo dark"},  // name, tags or colour name; never the trash or the note
        {"MARK", "Logo"},
        {"logo, poster", "Blue poster, Icon set, Logo, logo dark"},
        {"logo blue", "Icon set"},
        {"-draft", "Blue poster, Icon set, Logo, Sale 50% off, Square_one, note"},
        {"-blue", "Icon set, Logo, Sale 50% off, Square_one, logo dark, note"},  // colour names are not looked at
        {"logo -dark", "Icon set, Logo"},
        {"type:png", "Logo, Sale 50% off, logo dark"},
        {"Kind:Svg", "Icon set"},
        {"Orientation:Portrait", "Blue poster, logo dark"},
        {"orientation:landscape", "Logo"},
        {"orientation:square", "Icon set, Sale 50% off, Square_one"},
        {"orientation:round", ""},
        {"type:png, logo", "Logo, Sale 50% off, logo dark"},
        {"type:jpg logo", ""},
        {",,,", ""},
        {"50%", "Sale 50% off"},
        {"_", "Square_one"},
        {"-", "Blue poster, Icon set, Logo, Sale 50% off, Square_one, logo dark, note"},
        {"a:b:c", ""},
    };
    // The "50%" and "_" rows guard against SQL wildcards: in a LIKE pattern "_" stands for any
    // single character and would bring in names without an underscore. A lone "-" excludes nothing
    // and so lists the draft's items outside the trash, the note included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(c.text), c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ItemSearchTest, testing::Values(Evaluation::sql, Evaluation::inMemory),
                         [](const testing::TestParamInfo<Evaluation>& info) {
                             return info.param == Evaluation::sql ? "Sql" : "InMemory";
                         });

// A filter is a known key, one colon and a value, in whatever letter case; the type is put in
// capitals to match the stored "PNG". Vertical and horizontal work like portrait and landscape. An
// unknown key or orientation, a second colon or no colon gives no predicate.
TEST(ItemSearchFilter, FilterWords) {
    EXPECT_EQ(Item::filterPredicate("type:png")->description(), "asset.type == \"PNG\"");
    EXPECT_EQ(Item::filterPredicate("ORIENTATION:Vertical")->description(), "asset.width < asset.height");
    EXPECT_EQ(Item::filterPredicate("orientation:horizontal")->description(), "asset.width > asset.height");
    EXPECT_FALSE(Item::filterPredicate("orientation:round").has_value());
    EXPECT_FALSE(Item::filterPredicate("size:big").has_value());
    EXPECT_FALSE(Item::filterPredicate("type:png:x").has_value());
    EXPECT_FALSE(Item::filterPredicate("logo").has_value());
}

using ItemQueryTest = KitFixture;

TEST_F(ItemQueryTest, Fetches) {
    // Two versions of K1 hold an item with id I1, so the id needs a version number beside it to
    // name one item.
    auto released = makeVersion("K1", 1);
    auto item = makeItem(*draft, "I1");
    auto copy = makeItem(*released, "I1");
    auto section = makeSection(*draft, "G1");
    EXPECT_EQ(Item::fetch("I1", 1, &main()), copy);
    EXPECT_EQ(Item::fetch("I1", 2, &main()), nullptr);
    EXPECT_EQ(Item::fetch(equal("versionNumber", 0)), item);
    EXPECT_EQ(Item::fetch(item->objectID()), item);
    EXPECT_EQ(Item::fetch(section->objectID()), nullptr);  // not an item
    EXPECT_EQ(Item::fetch(ObjectID()), nullptr);
    EXPECT_EQ(Item::kitIDFor("I1"), "K1");
    EXPECT_EQ(Item::kitIDFor("I9"), std::nullopt);
    EXPECT_EQ(Item::query(std::nullopt, {}, -1).size(), 2U);
    EXPECT_EQ(Item::query(std::nullopt, {}, 1).size(), 1U);
    EXPECT_EQ(Asset::fetch(section->objectID()), nullptr);
}

TEST_F(ItemQueryTest, WithoutASessionEveryFetchFindsNothing) {
    auto item = makeItem(*draft, "I1");
    // The fetches below that are given no context find theirs through the current session; without
    // one they return empty results instead of failing.
    Session::setCurrent(nullptr);
    EXPECT_TRUE(Item::query(std::nullopt).empty());
    EXPECT_EQ(Item::fetch(item->objectID()), nullptr);
    EXPECT_EQ(Asset::fetch("A1"), nullptr);
    EXPECT_EQ(Asset::dataMatches(AssetType::png, std::string("h"), "S1"), std::nullopt);
    EXPECT_EQ(Item::fetch("I1", 0, &main()), item);  // with a context it still works
    // The current session is shared state, so it is put back. The checks above are EXPECTs, which
    // let the test reach this line after a failure.
    Session::setCurrent(session);
}

TEST_F(ItemQueryTest, LookUpsByPluginIdentifier) {
    auto active = placeAsset(*draft, "active", "Symbol", AssetType::skSymbol);
    auto trashed = placeAsset(*draft, "trashed", "Symbol", AssetType::skSymbol);
    active->asset()->setMetaValue("sym-1", "external_id");
    trashed->asset()->setMetaValue("sym-1", "external_id");
    trashed->setStatus("trashed");
    EXPECT_EQ(Item::fetch(*draft, "sym-1"), active);
    active->setStatus("deleted");
    EXPECT_EQ(Item::fetch(*draft, "sym-1"), nullptr);  // trashed items are not placements
    active->setStatus("active");

    // Unlike Item::fetch, this lookup also returns trashed placements. When nothing matches, by
    // identifier or by asset type, it gives no value instead of an empty list.
    const auto matches = Asset::bundleMatches(AssetType::skSymbol, "sym-1", *draft);
    ASSERT_TRUE(matches.has_value());
    ASSERT_EQ(matches->size(), 2U);
    EXPECT_EQ(matches->front(), active);  // active before trashed
    EXPECT_EQ(Asset::bundleMatches(AssetType::skLayer, "sym-1", *draft), std::nullopt);
    EXPECT_EQ(Asset::bundleMatches(AssetType::skSymbol, "sym-2", *draft), std::nullopt);
}

TEST_F(ItemQueryTest, LookUpsByFileContent) {
    auto otherSpace = makeScope("S2");
    makeKit("K2", otherSpace);
    auto foreign = makeVersion("K2", 0, "S2");
    auto viewOnly = makeKit("K3", space, "view,edit");
    auto readOnlyDraft = makeVersion("K3", 0);
    // Permissions are split at commas without trimming: the second word here is " edit_content"
    // with its space, which is not the one required.
    auto spaced = makeKit("K4", space, "view, edit_content");
    auto spacedDraft = makeVersion("K4", 0);
    auto released = makeVersion("K1", 1);
    // Five placements share one hash, and four must be left out: one in another space, one in a
    // kit without edit_content, one whose permission has a stray space, and one in a released
    // version.
    for (const auto& [version, id] :
         std::vector<std::pair<std::shared_ptr<KitVersion>, std::string>>{{draft, "here"},
                                                                          {foreign, "foreign"},
                                                                          {readOnlyDraft, "readOnly"},
                                                                          {spacedDraft, "spaced"},
                                                                          {released, "released"}}) {
        placeAsset(*version, id, "Logo")->asset()->setFileHash("abc");
    }
    (void)viewOnly;
    (void)spaced;
    // The hash is trimmed before comparing, so " abc\n" still finds "abc".
    const auto matches = Asset::dataMatches(AssetType::png, std::string(" abc\n"), "S1");
    ASSERT_TRUE(matches.has_value());
    ASSERT_EQ(matches->size(), 1U);
    EXPECT_EQ(matches->front()->id(), "here");

    kit->setStatus("trashed");
    EXPECT_EQ(Asset::dataMatches(AssetType::png, std::string("abc"), "S1"), std::nullopt);
    kit->setStatus("active");
    // A blank or missing hash gives no value, so it cannot pair up assets that have no hash.
    EXPECT_EQ(Asset::dataMatches(AssetType::png, std::string("   "), "S1"), std::nullopt);
    EXPECT_EQ(Asset::dataMatches(AssetType::png, std::nullopt, "S1"), std::nullopt);
    EXPECT_EQ(Asset::dataMatches(AssetType::color, std::string("abc"), "S1"), std::nullopt);
}

TEST_F(ItemQueryTest, LookUpsByName) {
    auto released = makeVersion("K1", 5);
    placeAsset(*draft, "upper", "LOGO");
    placeAsset(*draft, "jpeg", "Logo", AssetType::jpg);
    placeAsset(*draft, "longer", "Logo two");
    placeAsset(*draft, "accented", "Café");
    // The name is trimmed and compared whole, without regard to case: "Logo " finds "LOGO" but not
    // "Logo two", and the JPG named "Logo" falls out by type.
    const auto matches = Asset::nameMatches(AssetType::png, std::string("Logo "), *released);
    ASSERT_TRUE(matches.has_value());
    ASSERT_EQ(matches->size(), 1U);
    EXPECT_EQ(matches->front()->id(), "upper");  // the draft is searched whatever the version
    // Ignoring case reaches beyond ASCII, É matching é, but the accent still counts, so "cafe"
    // does not find "Café".
    EXPECT_TRUE(Asset::nameMatches(AssetType::png, std::string("CAFÉ"), *draft).has_value());
    EXPECT_EQ(Asset::nameMatches(AssetType::png, std::string("cafe"), *draft), std::nullopt);
    EXPECT_EQ(Asset::nameMatches(AssetType::png, std::string(" "), *draft), std::nullopt);
    EXPECT_EQ(Asset::nameMatches(AssetType::textStyle, std::string("Logo"), *draft), std::nullopt);
}

TEST_F(ItemQueryTest, AssetQueryLimits) {
    for (int i = 0; i < 5; ++i) {
        makeAsset("A" + std::to_string(i), AssetType::png);
    }
    // Zero and negative limits both mean no limit.
    EXPECT_EQ(Asset::query(std::nullopt, {}, 0, &main()).size(), 5U);
    EXPECT_EQ(Asset::query(std::nullopt, {}, -2, &main()).size(), 5U);
    EXPECT_EQ(Asset::query(std::nullopt, {}, 3, &main()).size(), 3U);
    EXPECT_EQ(Asset::fetch("A3", &main())->id(), "A3");
    EXPECT_EQ(Asset::fetch("A9", &main()), nullptr);
}

using KitVersionTest = KitFixture;

TEST_F(KitVersionTest, CountersNeverGoBelowZero) {
    // 2 - 3 would be -1 and is held at 0. At the other end adjustedCount stays at the largest
    // value, since adding 1 to it would overflow a signed integer.
    draft->setCount_assets(2);
    draft->adjustAssetCount(-3);
    EXPECT_EQ(draft->count_assets(), 0);
    draft->adjustSize(4096);
    draft->adjustSize(-100);
    EXPECT_EQ(draft->count_size(), 3996);
    draft->adjustGroupCount(1);
    EXPECT_EQ(draft->count_groups(), 1);
    EXPECT_FALSE(draft->hasUpdates());
    EXPECT_EQ(adjustedCount(std::numeric_limits<std::int64_t>::max(), 1), std::numeric_limits<std::int64_t>::max());
}

TEST_F(KitVersionTest, OnlyTheDraftOfAnEditableKitIsEditable) {
    // Editing needs three things at once: the draft and not a released version, a kit row in the
    // version's own space, and the exact permission word edit_content.
    auto released = makeVersion("K1", 1);
    auto elsewhere = makeVersion("K1", 2, "S2");
    EXPECT_TRUE(draft->canEditContent());
    EXPECT_FALSE(released->canEditContent());
    EXPECT_FALSE(elsewhere->canEditContent());  // no kit row in that space
    kit->setPermissions("view, edit_content");
    EXPECT_FALSE(draft->canEditContent());
    kit->setPermissions("edit");
    EXPECT_FALSE(draft->canEditContent());
    EXPECT_EQ(KitVersion::fetch("K1", 1, &main()), released);
    EXPECT_EQ(ScopeKit::fetch("K1", "S1", &main()), kit);
    EXPECT_EQ(ScopeKit::fetch("K1", "S2", &main()), nullptr);
}

TEST_F(KitVersionTest, TheLastActiveSection) {
    // Without sections the answer is null. Below, order 9 is passed over because that section is
    // trashed, and the tie at order 3 goes by creation date.
    EXPECT_EQ(draft->lastActiveSection(), nullptr);
    auto first = makeSection(*draft, "first", 3);
    auto tieLater = makeSection(*draft, "later", 3);
    tieLater->setCreatedAt(at(10));
    auto beyond = makeSection(*draft, "beyond", 9);
    beyond->setStatus("trashed");
    makeSection(*draft, "low", 1);
    EXPECT_EQ(draft->lastActiveSection(), first);  // of equal orders the earliest created
}

}  // namespace
}  // namespace plimo::test
