// Navigation points: equality by place and object, sub-places, and the web
// address of each kind of place.
#include <QUrl>
#include <QUrlQuery>
#include <map>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::app {
namespace {

// An address as a path and its query items by name (every value a name holds), so
// the order of the query does not count.
struct NavAddress {
    // Only the query is cut off, so this also holds the scheme and host, and any fragment.
    std::string path;
    // A list for each name keeps repeats visible: "v=3&v=3" gives {"3", "3"}, which differs from
    // {"3"}.
    std::map<std::string, std::vector<std::string>> query;

    // Compares path and map member by member; the order of different names is lost in the map, but
    // the order of values under one name still counts.
    bool operator==(const NavAddress&) const = default;
};

NavAddress readAddress(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url));
    NavAddress address{parsed.adjusted(QUrl::RemoveQuery).toString().toStdString(), {}};
    // Names and values are compared after percent-decoding, so two spellings of the same character
    // count as equal.
    for (const auto& [name, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
        address.query[name.toStdString()].push_back(value.toStdString());
    }
    return address;
}

// GoogleTest finds this through the argument's namespace and prints readable addresses when an
// expectation fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const NavAddress& address) {
    out << address.path;
    for (const auto& [name, values] : address.query) {
        for (const std::string& value : values) {
            out << " " << name << "=" << value;
        }
    }
    return out;
}

class NavPointTest : public test::SpaceKitFixture {
protected:
    void SetUp() override {
        // The configuration has to be in place before the next statement reads the web address
        // from it.
        Config::setup(Config(Config::Service::production(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                             "com.plimoapp.Plimo"));
        web = Config::current()->wwwURL();
        spaceA = space("S1");
        spaceB = space("S2");
        // Both rows carry the kit identifier K1 but belong to different spaces, which lets the
        // tests tell comparing rows from comparing identifiers.
        kitA = kit(spaceA, "K1", "view");
        kitB = kit(spaceB, "K1", "view");
        // Version 3 of K1 in S1 is the source of the "v=3" expected in the version address.
        draft = version("K1", 3, "S1");
    }

    std::string web;
    std::shared_ptr<Scope> spaceA, spaceB;
    std::shared_ptr<ScopeKit> kitA, kitB;
    std::shared_ptr<KitVersion> draft;
};

TEST_F(NavPointTest, EqualityIsThePlaceAndItsObjectNotTheSubPlace) {
    // The qualifier is needed: the new variable is already in scope in its own initializer and
    // hides the fixture method of the same name. The same goes for item.
    auto section = this->section(draft, "SEC1", 1);
    auto item = this->item(draft, "I1");
    struct Case {
        const char* name;
        NavPoint a;
        NavPoint b;
        bool equal;
    };
    const std::vector<Case> cases{
        {"kit with version vs item", NavPoint::kit(kitA, KitNavPoint::version(draft)),
         NavPoint::kit(kitA, KitNavPoint::item(item)), true},
        {"kit with section vs none", NavPoint::kit(kitA, KitNavPoint::section(section)), NavPoint::kit(kitA), true},
        {"rows of one kit in two spaces", NavPoint::kit(kitA), NavPoint::kit(kitB), false},
        {"home members vs all kits", NavPoint::home(spaceA, HomeNavPoint::members()),
         NavPoint::home(spaceA, HomeNavPoint::allKits()), true},
        {"home of two spaces", NavPoint::home(spaceA), NavPoint::home(spaceB), false},
        {"search with and without query", NavPoint::search(spaceA, SearchNavPoint{"logo"}), NavPoint::search(spaceA),
         true},
        {"search vs home of one space", NavPoint::search(spaceA), NavPoint::home(spaceA), false},
        {"createScope twice", NavPoint::createScope(), NavPoint::createScope(), true},
        {"createScope vs home", NavPoint::createScope(), NavPoint::home(spaceA), false},
    };
    // Each pair is compared both ways round, so an equality that depends on operand order fails
    // too.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

TEST_F(NavPointTest, SubPlacesAndObjects) {
    // A search reports no sub-place even when it carries a query, unlike a home or kit point made
    // with one.
    EXPECT_FALSE(NavPoint::search(spaceA, SearchNavPoint{"logo"}).subNavPoint());
    EXPECT_FALSE(NavPoint::home(spaceA).subNavPoint());
    EXPECT_FALSE(NavPoint::createScope().subNavPoint());
    const auto allKits = NavPoint::home(spaceA, HomeNavPoint::allKits()).subNavPoint();
    // Stops the test before std::get, which would throw if the variant held another kind of
    // sub-place.
    ASSERT_TRUE(allKits && std::holds_alternative<HomeNavPoint>(*allKits));
    EXPECT_EQ(std::get<HomeNavPoint>(*allKits).kind, HomeNavPoint::Kind::allKits);
    const auto trash = NavPoint::kit(kitA, KitNavPoint::recentlyDeleted()).subNavPoint();
    ASSERT_TRUE(trash && std::holds_alternative<KitNavPoint>(*trash));
    EXPECT_EQ(std::get<KitNavPoint>(*trash).kind, KitNavPoint::Kind::recentlyDeleted);

    EXPECT_EQ(NavPoint::home(spaceA).object(), spaceA);
    EXPECT_EQ(NavPoint::search(spaceB).object(), spaceB);
    EXPECT_EQ(NavPoint::kit(kitB).object(), kitB);
    EXPECT_EQ(NavPoint::createScope().object(), nullptr);
    // For a kit point the object is the kit row while the scope is the space that row belongs to;
    // for a home or search point the object is the space itself.
    EXPECT_EQ(NavPoint::kit(kitB).scope(), spaceB);

    // The identifier depends on the kind of place, so each of the four kinds is expected to name
    // its own controller.
    EXPECT_EQ(DashboardPageDescription::make(NavPoint::home(spaceA))->reuseIdentifier().rawValue, "HomeController");
    EXPECT_EQ(DashboardPageDescription::make(NavPoint::kit(kitA))->reuseIdentifier().rawValue, "KitController");
    EXPECT_EQ(DashboardPageDescription::make(NavPoint::search(spaceA))->reuseIdentifier().rawValue,
              "ScopeSearchController");
    EXPECT_EQ(DashboardPageDescription::make(NavPoint::createScope())->reuseIdentifier().rawValue,
              "CreateSpaceController");
}

TEST_F(NavPointTest, WebAddressOfEachPlace) {
    // The section is given version number 3, matching the draft, and its expected address carries
    // "v=3".
    auto section = this->section(draft, "SEC1", 1, {{"versionNumber", std::int64_t{3}}});
    auto bare = this->item(draft, "I1");
    auto withAsset = this->item(draft, "I2");
    auto asset = main().insertNewObject<Asset>(Asset::entityName);
    // The token is expected as a last path segment, "/a/I2/atok", while the item without an asset
    // ends at "/a/I1".
    asset->setAccessToken("atok");
    withAsset->setAsset(asset);
    // Kit sub-places are checked against addresses spelled out here, whereas home, search and the
    // plain kit are checked against what the model objects return.
    const std::string kitURL = web + "/space/S1/k/K1";
    const std::string spaceURL = spaceA->webURL();
    using Query = std::map<std::string, std::vector<std::string>>;
    struct Case {
        const char* name;
        NavPoint point;
        NavAddress expected;
    };
    // A lambda, so the table can be built afresh for the second pass, after the kit row has been
    // given its token.
    const auto cases = [&] {
        return std::vector<Case>{
            {"createScope", NavPoint::createScope(), {web + "/space/new", {}}},
            {"search with a query", NavPoint::search(spaceA, SearchNavPoint{"logo"}), readAddress(spaceURL)},
            {"home", NavPoint::home(spaceA), readAddress(spaceURL)},
            {"home all kits", NavPoint::home(spaceA, HomeNavPoint::allKits()), readAddress(spaceURL)},
            {"home members without a member", NavPoint::home(spaceA, HomeNavPoint::members()),
             readAddress(spaceA->memberURL())},
            {"kit", NavPoint::kit(kitA), readAddress(kitA->webURL())},
            {"kit trash", NavPoint::kit(kitA, KitNavPoint::recentlyDeleted()), readAddress(kitA->webURL())},
            {"kit version", NavPoint::kit(kitA, KitNavPoint::version(draft)), {kitURL, Query{{"v", {"3"}}}}},
            {"kit section",
             NavPoint::kit(kitA, KitNavPoint::section(section)),
             {kitURL + "/SEC1", Query{{"v", {"3"}}}}},
            {"item without asset",
             NavPoint::kit(kitA, KitNavPoint::item(bare)),
             {web + "/a/I1", Query{{"k", {"K1"}}, {"s", {"S1"}}, {"v", {"3"}}}}},
            {"item with asset token",
             NavPoint::kit(kitA, KitNavPoint::item(withAsset)),
             {web + "/a/I2/atok", Query{{"k", {"K1"}}, {"s", {"S1"}}, {"v", {"3"}}}}},
        };
    };
    // This pass has to come before the token is set: the expected queries are complete, so an
    // additional kit_token would make the version, section and item cases fail. Both sides go
    // through the same parser, so "k=K1&s=S1&v=3" matches in any order.
    for (const Case& c : cases()) {
        EXPECT_EQ(readAddress(c.point.webURL()), c.expected) << c.name;
    }

    // A kit row with a token carries it exactly once, whatever the sub-place.
    kitA->setAccessToken("ktok");
    // Only the query is examined this time; the expected addresses in the table are not used.
    for (const Case& c : cases()) {
        // Skips the five create, search and home cases, leaving the six that point at kitA.
        if (c.point.kind() != NavPoint::Kind::kit) {
            continue;
        }
        const NavAddress address = readAddress(c.point.webURL());
        // Ends the test with the case name if the token is absent; at() below would otherwise
        // throw.
        ASSERT_TRUE(address.query.contains("kit_token")) << c.name;
        // Comparing the whole list catches a repeat: a token added twice would read {"ktok",
        // "ktok"} and fail.
        EXPECT_EQ(address.query.at("kit_token"), std::vector<std::string>{"ktok"}) << c.name;
    }
}

}  // namespace
}  // namespace plimo::app
