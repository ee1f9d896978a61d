/*
 * Checks how addresses become AppLink values and what happens to them afterwards. Parsing tests
 * compare AppLink::fromURL() with expected links, using the factories and equality. Dispatch tests
 * install a recording handler and follow an address through parsing, the debug-mode gate and the
 * confirmation to open(). The last test checks the site pages sent to the browser. The handler and
 * Config are shared by the whole process, so the fixture restores the handler and turns debug mode
 * off again.
 */
#include "PlimoCore/AppLink.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "tests/support/RecordingBrowser.hpp"

namespace plimo {
namespace {

using Kind = AppLink::Kind;

struct ParseCase {
    const char* url;
    // Empty when the address must be refused.
    std::optional<AppLink> expected;
};

// For the app's own schemes a known host decides and is matched exactly; query names match in any
// letter case. In an open link an item or section takes precedence over a kit, and a "v" that is
// no plain number drops the version but keeps the link. Web paths are searched for the most
// specific page first: in /space/9/k/myspace/space/3/k/q the leading part already reads as space
// 9, kit "myspace", section "space", so the later kit page loses.
TEST(AppLinkParsing, ReadsEveryFormAndRefusesTheRest) {
    const std::vector<ParseCase> cases = {
        {"plimo://update", AppLink::update()},
        {"plimo-beta://feedback?x=1", AppLink::sendFeedback()},
        {"plimo://debug?action=reset-cache", AppLink::debug("reset-cache")},
        {"plimo://debug", AppLink::debug(std::nullopt)},
        {"plimo://open?space=12&kit=ab-3&v=2", AppLink::kit("12", "ab-3", 2.0)},
        {"plimo://open?SPACE=12&Kit=ab-3", AppLink::kit("12", "ab-3", std::nullopt)},
        {"plimo://open?space=12&item=i1&kit=k1", AppLink::item("12", "i1", std::nullopt)},
        {"plimo://open?space=12&section=s1&kit=k1&v=0", AppLink::section("12", "s1", 0.0)},
        {"plimo://open?space=12&kit=k1&v=latest", AppLink::kit("12", "k1", std::nullopt)},
        {"plimo://open?space=12&kit=k1&v=%201.5", AppLink::kit("12", "k1", std::nullopt)},  // values stay encoded
        {"plimo://open?space=12&kit=k1&v=nan", AppLink::kit("12", "k1", std::nullopt)},
        {"plimo://open?space=12&kit=Ab%2F3&x=a=b", AppLink::kit("12", "Ab%2F3", std::nullopt)},
        {"plimo://open?kit=k1", std::nullopt},
        {"plimo://open", std::nullopt},
        {"plimo://open?space=12", std::nullopt},
        {"plimo://open/space/12", std::nullopt},  // the host decides; no fall back to the path
        {"plimo://Update", std::nullopt},
        {"plimo://Update/space/7", AppLink::scope("7")},
        {"https://plimo.app/space/12/k/ab-3", AppLink::kit("12", "ab-3", std::nullopt)},
        {"https://plimo.app/space/12/k/ab-3/s-9", AppLink::section("12", "s-9", std::nullopt)},
        {"https://plimo.app/space/12/k/ab-3/s-9?v=4", AppLink::section("12", "s-9", 4.0)},
        {"https://plimo.app/space/12", AppLink::scope("12")},
        {"https://plimo.app/Space/12/K/ab", AppLink::kit("12", "ab", std::nullopt)},
        {"https://plimo.app/space//k/ab", AppLink::kit("", "ab", std::nullopt)},
        {"https://plimo.app/SPACE/12", AppLink::scope("12")},
        {"https://plimo.app/x/a/1/space/3", AppLink::scope("3")},  // a space page wins over an item
        // A section page anywhere wins over a kit page anywhere, which wins over a space page.
        {"https://plimo.app/space/1/x/space/2/k/kk", AppLink::kit("2", "kk", std::nullopt)},
        {"https://plimo.app/space/9/k/myspace/space/3/k/q", AppLink::section("9", "space", std::nullopt)},
        {"https://plimo.app/space/1/k/a/space/2/k/b/c", AppLink::section("1", "space", std::nullopt)},
        {"https://plimo.app/space/9/space/3/k/q/r", AppLink::section("3", "r", std::nullopt)},
        {"https://plimo.app/\xC5\xBFpace/4/x/space/1/k/a", AppLink::kit("1", "a", std::nullopt)},
        {"https://plimo.app/space/1/k/my\xC5\xBFpace/2", AppLink::section("1", "2", std::nullopt)},
        {"https://plimo.app/\xC5\xBFpace/4", AppLink::scope("4")},  // a long s matches "s" in any case
        {"https://plimo.app/spac/e/a/i-7?s=12", AppLink::item("12", "i-7", std::nullopt)},
        {"https://plimo.app/a/i-7?s=12&v=0", AppLink::item("12", "i-7", 0.0)},
        {"https://plimo.app/a/i-7", std::nullopt},
        {"https://plimo.app/", std::nullopt},
        {"https://plimo.app", std::nullopt},
        {"https://plimo.app/dashboard", std::nullopt},
        {"plimo:open?space=12&kit=k1", std::nullopt},  // no host
        {"open?space=12&kit=k1", std::nullopt},
        {"plimo://op en?space=1&kit=2", std::nullopt},
        {"", std::nullopt},
        {"https://plimo.app/space/12/k/\xff", std::nullopt},  // not UTF-8
    };
    for (const ParseCase& test : cases) {
        SCOPED_TRACE(test.url);
        EXPECT_EQ(AppLink::fromURL(test.url), test.expected);
    }
}

// Changes one thing at a time: version present or absent, its value, the space, and the kind with
// identical payloads, so that leaving out one of these comparisons would show.
TEST(AppLinkParsing, EqualityComparesKindAndEveryPayload) {
    EXPECT_EQ(AppLink::kit("1", "k", 2.0), AppLink::kit("1", "k", 2.0));
    EXPECT_NE(AppLink::kit("1", "k", 2.0), AppLink::kit("1", "k", std::nullopt));
    EXPECT_NE(AppLink::kit("1", "k", 2.0), AppLink::kit("1", "k", 3.0));
    EXPECT_NE(AppLink::kit("1", "k", 2.0), AppLink::section("1", "k", 2.0));
    EXPECT_NE(AppLink::kit("1", "k", 2.0), AppLink::kit("2", "k", 2.0));
    // A debug link without an action is not the same as one that names an action.
    EXPECT_NE(AppLink::debug("a"), AppLink::debug(std::nullopt));
    EXPECT_EQ(AppLink::update(), AppLink::update());
    EXPECT_NE(AppLink::update(), AppLink::sendFeedback());
}

TEST(AppLinkParsing, HelpArticlesByExactRawValue) {
    EXPECT_EQ(AppLink::rawValue(AppLink::HelpArticle::noteFormatting), "note-formatting");
    EXPECT_EQ(AppLink::helpArticle("note-formatting"), AppLink::HelpArticle::noteFormatting);
    // Unlike query names, article names are matched with their letter case.
    EXPECT_EQ(AppLink::helpArticle("Note-Formatting"), std::nullopt);
    EXPECT_EQ(AppLink::helpArticle(""), std::nullopt);
}

// A handler that records what reaches it and answers confirmations as told.
class RecordingHandler : public AppLinkHandler {
public:
    void confirmDebugAction(const std::optional<std::string>& action,
                            std::function<void(bool confirmed)> answer) override {
        // The placeholder keeps a missing action apart from an empty one in the record.
        asked.push_back(action.value_or("<none>"));
        // Answers before returning, so tests can check the outcome right after dispatch() without
        // waiting.
        answer(confirms);
    }
    void open(const AppLink& link) override { opened.push_back(link); }

    // What the simulated user answers; tests set it before dispatching.
    bool confirms = true;
    std::vector<std::string> asked;
    std::vector<AppLink> opened;
};

class AppLinkDispatch : public testing::Test {
protected:
    // setHandler() returns the handler it replaces, which the destructor puts back. Member
    // initializers have already run, so handler exists by now.
    AppLinkDispatch() { previous = AppLink::setHandler(handler); }
    ~AppLinkDispatch() override {
        AppLink::setHandler(previous);
        // Reset even if a test failed midway; a debug mode left on would change how later tests
        // treat debug links.
        Config::setDebugMode(false);
    }

    // Shared with AppLink while installed, and kept here so that tests can read what was recorded.
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::shared_ptr<AppLinkHandler> previous;
};

// The unknown host between the two good links must neither reach open() nor stop the link after
// it.
TEST_F(AppLinkDispatch, HandsDestinationsOverAndDropsWhatNamesNone) {
    AppLink::dispatch("plimo://open?space=1&kit=k");
    AppLink::dispatch("plimo://nowhere");
    AppLink::dispatch("https://plimo.app/space/5");
    EXPECT_EQ(handler->opened, (std::vector<AppLink>{AppLink::kit("1", "k", std::nullopt), AppLink::scope("5")}));

    // With no handler installed, dispatch() must still return normally. The fixture's own pointer
    // keeps the records readable for the check below.
    AppLink::setHandler(nullptr);
    AppLink::dispatch("plimo://update");  // logged and dropped
    EXPECT_EQ(handler->opened.size(), 2U);
}

TEST_F(AppLinkDispatch, DebugLinksNeedDebugModeAndConfirmation) {
    struct Case {
        bool debugMode;
        bool confirms;
        bool obeyed;
    };
    // The first row would confirm if asked, so only the debug-mode gate can stop it. The second
    // passes that gate and is declined, and the third passes both.
    for (const Case test : {Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "debug mode " << test.debugMode << ", confirms " << test.confirms);
        *handler = RecordingHandler();
        // The assignment above clears the records while the same object stays installed as the
        // handler. It also sets confirms back to true, so the row's answer has to be set after it.
        handler->confirms = test.confirms;
        Config::setDebugMode(test.debugMode);
        AppLink::dispatch("plimo://debug?action=clear-store");
        // Outside debug mode the user is not even asked.
        EXPECT_EQ(handler->asked,
                  test.debugMode ? std::vector<std::string>{"clear-store"} : std::vector<std::string>{});
        EXPECT_EQ(handler->opened.empty(), !test.obeyed);
    }
}

TEST(AppLinkPages, OpenTheSitesPagesInTheBrowser) {
    // The addresses are built on the configured site, so Config must be set up before wwwURL() is
    // read or a page is opened.
    Config::setup(Config(Config::Service::production(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 1},
                         "com.plimoapp.Plimo"));
    const std::string base = Config::current()->wwwURL();
    // Receives the addresses while it exists, so it has to be created before the first page is
    // opened.
    test::RecordingBrowser browser;
    browser.setAccepts(false);  // a refusal is not reported
    AppLink::openWebDashboard();
    AppLink::openAccountSettings();
    AppLink::openHelp();
    AppLink::openHelp(AppLink::HelpArticle::noteFormatting);
    // Compares the order as well as the addresses: help without an article stops at /help, and an
    // article adds its raw value.
    EXPECT_EQ(browser.opened(), (std::vector<std::string>{base + "/space/", base + "/settings/profile", base + "/help",
                                                          base + "/help/note-formatting"}));
}

}  // namespace
}  // namespace plimo
