#include "PlimoCore/Link.hpp"

#include <gtest/gtest.h>

#include "Platform/Pasteboard/MemoryPasteboard.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "tests/support/RecordingBrowser.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

class LinkTest : public SpaceKitFixture {
protected:
    LinkTest() {
        // Must come before wwwURL() is read below, as the base address comes from this
        // configuration.
        Config::setup(Config(Config::Service::production(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                             "com.plimoapp.Plimo"));
        base = Config::current()->wwwURL();
        // The space comes first because the kit is created in it.
        scope = space("S1");
        owned = kit(scope, "K1", "view");
    }

    std::string base;
    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> owned;
};

// A kit's members and invite links share one address, while a space takes its own from memberURL()
// and inviteURL(). For a kit without a token, the share link equals the page link.
TEST_F(LinkTest, AddressesOfEveryKind) {
    auto shown = item(version("K1", 0, "S1"), "I1");
    auto me = signedInAccount();
    auto unstored = kit(scope, "K2", "view");  // none of its versions is stored
    struct Case {
        const char* name;
        Link link;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"item page", Link::web(shown), base + "/a/I1"},
        {"kit page", Link::web(owned), base + "/space/S1/k/K1"},
        {"kit share", Link::share(owned), base + "/space/S1/k/K1"},
        {"kit members", Link::members(owned), base + "/space/S1/k/K1?modal=share"},
        {"kit invite", Link::invite(owned), base + "/space/S1/k/K1?modal=share"},
        {"space page", Link::web(scope), base + "/space/S1"},
        {"space members", Link::members(scope), scope->memberURL()},
        {"space invite", Link::invite(scope), scope->inviteURL()},
        {"space settings", Link::settings(scope), scope->settingsURL()},
        {"account page", Link::web(me), base + "/dashboard"},
        {"account settings", Link::settings(me), base + "/dashboard/settings"},
        {"store", Link::store(), base + "/store"},
        {"store without the version in use", Link::store(unstored), base + "/store"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.link.url(), test.expected);
    }
}

TEST_F(LinkTest, ShareCarriesExactlyTheKitToken) {
    // The ampersand has to be written as %26; left as it is, it would end the token and start
    // another query parameter.
    owned->setAccessToken("t&k");
    EXPECT_EQ(Link::share(owned).url(), base + "/space/S1/k/K1?kit_token=t%26k");
    // The page link carries the token too, and clearing the token below removes the parameter from
    // the address altogether.
    EXPECT_EQ(Link::share(owned).url(), Link::web(owned).url());
    owned->setAccessToken(std::nullopt);
    EXPECT_EQ(Link::share(owned).url(), base + "/space/S1/k/K1");
}

TEST_F(LinkTest, StoreNamesTheSpaceOfTheVersionInUse) {
    // A kit bought from the store: its versions belong to the selling space.
    version("K1", 3, "SELLER");
    // Version 3 was stored under "SELLER", so the store address names that space, not S1 where the
    // kit lives.
    owned->setUseVersion(3);
    EXPECT_EQ(Link::store(owned).url(), base + "/store/SELLER/K1");
    // Version 4 is not stored, so there is no selling space to name and the link falls back to the
    // store's front page.
    owned->setUseVersion(4);
    EXPECT_EQ(Link::store(owned).url(), base + "/store");
}

TEST_F(LinkTest, OpenTracksBeforeTheBrowserAnswers) {
    // Both recorders must exist before the first open() so that they catch it.
    RecordingMetrics metrics;
    RecordingBrowser browser;
    EXPECT_TRUE(Link::web(scope).open());
    browser.setAccepts(false);
    // The browser refuses, so open() returns false, yet the address and the event are still
    // recorded.
    EXPECT_FALSE(Link::settings(scope).open());
    EXPECT_EQ(browser.opened(), (std::vector<std::string>{base + "/space/S1", scope->settingsURL()}));
    EXPECT_EQ(metrics.events(),
              (std::vector<RecordingMetrics::Event>{{"Opened in Browser", {}}, {"Opened in Browser", {}}}));
}

TEST_F(LinkTest, CopyReplacesThePasteboardContents) {
    RecordingMetrics metrics;
    MemoryPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.setString("earlier"));
    EXPECT_TRUE(Link::invite(owned).copy(pasteboard));
    // One item shows that the earlier text was replaced, not added to.
    ASSERT_EQ(pasteboard.items().size(), 1U);
    EXPECT_EQ(pasteboard.string(), base + "/space/S1/k/K1?modal=share");
    EXPECT_EQ(metrics.events(), (std::vector<RecordingMetrics::Event>{{"Copied Link", {}}}));
}

// A null target gives a link without an address. Both actions report failure, no event is tracked,
// and the pasteboard keeps its old text.
TEST_F(LinkTest, WithoutAnAddressNothingHappens) {
    RecordingMetrics metrics;
    RecordingBrowser browser;
    MemoryPasteboard pasteboard;
    ASSERT_TRUE(pasteboard.setString("kept"));
    const Link orphan = Link::web(nullptr);
    EXPECT_EQ(orphan.url(), std::nullopt);
    EXPECT_FALSE(orphan.open());
    EXPECT_FALSE(orphan.copy(pasteboard));
    EXPECT_TRUE(browser.opened().empty());
    EXPECT_TRUE(metrics.events().empty());
    EXPECT_EQ(pasteboard.string(), "kept");
}

}  // namespace
}  // namespace plimo::test
