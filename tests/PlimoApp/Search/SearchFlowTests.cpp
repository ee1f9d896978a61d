// A signed-in user against the stand-in service: Ctrl+F into the space search and
// its states, suggestions on the test clock, "View all" into the kit search,
// deleting and removing kits, and the sharing panel's public link.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/Misc/PMMenuItem.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitSearchController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitAccessController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/ScopeSearchPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchResultsModel.hpp"
#include "PlimoApp/UI/Dashboard/ContextMenus.hpp"
#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavigatorController.hpp"
#include "PlimoApp/UI/Dashboard/KitController.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppCloudFlow.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using StandIn = test::CloudStandIn;

// Runs the dashboard against a service inside the test and checks both sides: what the user sees,
// and which requests arrived or what the service now holds. Kits and items are seeded before SetUp
// signs in, so the first sync brings them to the client. Tests then open the search by keyboard or
// a kit by its id, act through real keys and clicks, and wait for the answers, which arrive
// asynchronously. Faults set on a route make an answer fail, come late or stay held, and must be
// in place before the request they are meant for. Fades and the pause before suggestions run on
// the test clock, which moves only when a test advances it.
class SearchFlow : public testing::AppCloudFlow {
protected:
    // Subclasses extend this by calling it first: it creates the user and fills the ids that the
    // tests and helpers below use.
    void seedCloud() override {
        const std::int64_t ada = cloud_.addUser("ada@example.com", "secret1", "Ada");
        const test::CloudPerson owner{ada, "ada@example.com", "Ada"};
        space_ = cloud_.data().addSpace(owner, "Alpha");
        brand_ = cloud_.data().addKit(space_, owner, "Brand");
        icons_ = cloud_.data().addKit(space_, owner, "Icons");
        const std::string brandSection = cloud_.data().addSection(brand_, 0, "Marks");
        const std::string iconSection = cloud_.data().addSection(icons_, 0, "Glyphs");
        // 25 matches in one kit and 26 in the other: one "View all" only.
        for (int at = 1; at <= 26; ++at) {
            // Both kits use the same item names, so a result can be told apart only by its group.
            // "Logo 26" exists in Icons alone.
            const std::string name = "Logo " + std::to_string(at);
            if (at <= 25) {
                cloud_.data().addAssetItem(brand_, 0, brandSection, {"COLOR", name});
            }
            cloud_.data().addAssetItem(icons_, 0, iconSection, {"COLOR", name});
        }
        // The one item that "logo" does not match. A search for "arrow" therefore gives a single
        // group, Brand.
        cloud_.data().addAssetItem(brand_, 0, brandSection, {"COLOR", "Arrow"});
        // The limit applies to each kit's group: all 25 matches of Brand fit, while Icons lacks
        // one of its 26.
        cloud_.data().setSearchGroupLimit(25);
        // A kit from the kit store, which Ada may remove from the space; and a kit
        // without sections, whose page has no search field of its own.
        store_ = cloud_.data().addKit(space_, owner, "Store Icons");
        // Being a store kit changes its menu: it offers removal from the space instead of
        // deletion.
        cloud_.data().makeStoreKit(store_, "Plimo Store");
        blank_ = cloud_.data().addKit(space_, owner, "Blank");
    }

    void SetUp() override {
        AppCloudFlow::SetUp();
        // A failed ASSERT in the base SetUp ends only that function, so the failure is checked
        // here before trying to sign in.
        if (HasFatalFailure()) {
            return;
        }
        logInAndSync(QStringLiteral("ada@example.com"), QStringLiteral("secret1"));
    }

    // What a user does: Ctrl+F on a page without a search field of its own (an empty
    // kit's) opens the space search. The page it shows.
    ScopeSearchPage* openSearch() {
        if (openKit(blank_, space_) == nullptr) {
            return nullptr;
        }
        QWidget* window = dashboard()->window();
        window->activateWindow();
        // Keyboard shortcuts and focus need an active window; without this wait the key press
        // below could go nowhere.
        if (!QTest::qWaitForWindowActive(window)) {
            ADD_FAILURE() << "the window did not become active";
            return nullptr;
        }
        QWidget* focused = QApplication::focusWidget();
        // The key goes to the widget that has the focus, as a real one would, and to the window
        // when nothing has it.
        QTest::keyClick(focused != nullptr ? focused : window, Qt::Key_F, Qt::ControlModifier);
        SearchController* navigator = nullptr;
        (void)waitFor([&] {
            // The page is looked up on each pass because the shortcut replaces it. If the wait
            // runs out, the pointer is still null and the caller gets null.
            navigator = qobject_cast<SearchController*>(dashboard()->pageController()->currentPage());
            return navigator != nullptr;
        });
        return navigator != nullptr ? navigator->searchPage() : nullptr;
    }

    // The space searches the stand-in received: suggestion requests or item searches.
    std::vector<StandIn::RecordedRequest> searches(bool suggestions) const {
        std::vector<StandIn::RecordedRequest> found;
        // Suggestions and item searches use the same route and differ only in the "suggestions"
        // parameter. A request without it, or with another value than "true" or "1", counts as an
        // item search.
        for (const auto& request : cloud_.requests("GET", "/v4/spaces/" + space_ + "/search")) {
            const bool asked = std::any_of(request.query.begin(), request.query.end(), [](const auto& pair) {
                return pair.first == "suggestions" && (pair.second == "true" || pair.second == "1");
            });
            if (asked == suggestions) {
                found.push_back(request);
            }
        }
        return found;
    }

    // The value of the request's "query" parameter. A request without one gives an empty string,
    // the same as an empty query.
    static std::string queryOf(const StandIn::RecordedRequest& request) {
        for (const auto& [key, value] : request.query) {
            if (key == "query") {
                return value;
            }
        }
        return {};
    }

    // Waits for the alert with this object name to be visible, so that its buttons can be clicked.
    // Callers assert the result, as it is null when no such alert turned up.
    AlertController* alertNamed(const char* name) {
        AlertController* alert = nullptr;
        (void)waitFor([&] {
            alert = dashboard()->findChild<AlertController*>(QString::fromLatin1(name));
            return alert != nullptr && alert->isVisible();
        });
        return alert;
    }

    // Clicks the button of the action with this title, as a user would. An unknown title is
    // reported as a failure but does not end the test.
    static void choose(AlertController& alert, const QString& title) {
        for (const std::unique_ptr<AlertAction>& action : alert.actions()) {
            if (action->title == title) {
                QTest::mouseClick(action->button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no action " << title.toStdString();
    }

    // The user must already be seeded, since the lookup is dereferenced without a check.
    std::int64_t adaID() const { return cloud_.user("ada@example.com")->id; }

    // The header of the kit `title`'s results, scrolled into view; null when the
    // page shows no such group.
    SearchHeaderView* groupHeader(ScopeSearchPage& page, const QString& title) {
        const std::vector<SearchResultsModel::Group>& groups = page.results()->groups();
        const auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.title == title; });
        if (found == groups.end()) {
            return nullptr;
        }
        // Rows and groups are numbered differently: a group takes one header row and a row for
        // each item. The position in the group list is therefore matched against groupOf for the
        // header rows.
        const int group = static_cast<int>(found - groups.begin());
        for (int row = 0; row < page.results()->rowCount(); ++row) {
            // Item rows report the same group as their header, so the kind of row has to be tested
            // as well.
            if (page.results()->rowKind(row) != SearchResultsModel::RowKind::header ||
                page.results()->groupOf(row) != group) {
                continue;
            }
            const QModelIndex index = page.results()->index(row);
            // The header is scrolled into view before its cell is asked for, since a row outside
            // the viewport may have no cell yet.
            page.grid()->scrollTo(index, QAbstractItemView::PositionAtTop);
            auto* cells = qobject_cast<CellDelegate*>(page.grid()->itemDelegate());
            SearchHeaderView* header = nullptr;
            (void)waitFor([&] {
                // Retried until the cell exists. Without a cell delegate the result stays null,
                // and the wait ends empty-handed.
                header = cells != nullptr ? dynamic_cast<SearchHeaderView*>(cells->cellForIndex(index)) : nullptr;
                return header != nullptr;
            });
            return header;
        }
        return nullptr;
    }

    // Ids given by the service when the content was seeded. They build the request paths, fetch
    // the local kits and serve as keys in the page's counts.
    std::string space_;
    std::string brand_;
    std::string icons_;
    std::string store_;
    std::string blank_;
};

TEST_F(SearchFlow, TheStateCellFollowsTheService) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->stateTexts().first, QStringLiteral("Search all kits"));
    // Every state fills the grid, centred below the field, with nothing to scroll.
    EXPECT_EQ(testing::stateCellMisfit(*page->grid()), "");
    struct Case {
        const char* name;
        // An empty fault lets the service answer normally; otherwise the fault is set on the
        // search route just before the search.
        std::optional<StandIn::Fault> fault;
        const char* query;
        QString title;
    };
    // The service refusing a search and the connection breaking give different titles. The case
    // without a fault runs first, before any has been set on the route.
    const Case cases[] = {
        {"nothing found", std::nullopt, "zebra", "No results for 'zebra'"},
        {"a refusal", StandIn::errorEnvelope(1, "Nope"), "logo", "There was a problem searching. Try again"},
        {"no connection", StandIn::closeConnection(), "logo", "Search unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault) {
            cloud_.injectFault("GET", "/v4/spaces/" + space_ + "/search", *c.fault);
        }
        page->search(QString::fromLatin1(c.query));
        // The state is read before events are processed, so the page must enter loading within the
        // call to search.
        EXPECT_EQ(page->state(), ScopeSearchPage::State::loading);
        EXPECT_EQ(testing::stateCellMisfit(*page->grid()), "") << "loading";
        // A wait that runs out is recorded but does not end the test, so the remaining cases still
        // run.
        EXPECT_TRUE(waitFor([&] { return page->state() != ScopeSearchPage::State::loading; }));
        EXPECT_EQ(page->stateTexts().first, c.title);
        EXPECT_EQ(testing::stateCellMisfit(*page->grid()), "");
    }
    cloud_.clearFaults();
}

// A second space beside Alpha, for switching while a search runs.
class TwoSpaceSearchFlow : public SearchFlow {
protected:
    // The base seeding runs first, because adaID looks up the user it creates. Beta is added after
    // Alpha and is the space that Ctrl+2 selects.
    void seedCloud() override {
        SearchFlow::seedCloud();
        const test::CloudPerson ada{adaID(), "ada@example.com", "Ada"};
        cloud_.data().addSpace(ada, "Beta");
    }

    // Types `query` into the page's field and presses Return; waits until the
    // service has the search, whose answer the stand-in holds back.
    void startHeldSearch(ScopeSearchPage& page, const QString& query) {
        // The answer is held for 120 seconds, far longer than the test means to wait, so in
        // practice it comes when releaseLateAnswers is called.
        cloud_.injectFault("GET", "/v4/spaces/" + space_ + "/search",
                           StandIn::lateAnswer(std::chrono::milliseconds(120'000)));
        // Counted before typing, so a second held search in the same test waits for its own
        // request and is not satisfied by the first one's.
        const std::size_t asked = searches(false).size();
        VQTextField* field = page.searchField()->textField();
        page.searchField()->becomeFirstResponder();
        // The keys add to whatever the field holds, so it must be empty when this is called; the
        // second call in the test below relies on Escape having cleared it.
        QTest::keyClicks(field, query);
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(page.state(), ScopeSearchPage::State::loading);
        // Returns once the service has the request. From then on the search is truly under way,
        // and leaving it tests a reply that is still to come.
        ASSERT_TRUE(waitFor([&] { return searches(false).size() > asked; }));
    }
};

// Clearing the field, or leaving for another space, while a search runs: the page
// shows its empty state, and the late answer changes nothing.
TEST_F(TwoSpaceSearchFlow, ASearchLeftWhileItRunsEndsInTheEmptyState) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);

    startHeldSearch(*page, QStringLiteral("logo"));
    page->searchField()->becomeFirstResponder();
    // The first way to leave a running search: Escape clears the field and must bring back the
    // empty state without waiting for the answer.
    QTest::keyClick(page->searchField()->textField(), Qt::Key_Escape);
    EXPECT_EQ(page->state(), ScopeSearchPage::State::idle);
    EXPECT_EQ(page->stateTexts().first, QStringLiteral("Search all kits"));

    // The second way: the same query is started again and then left by switching the space.
    startHeldSearch(*page, QStringLiteral("logo"));
    QWidget* window = dashboard()->window();
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : window, Qt::Key_2, Qt::ControlModifier);
    // The switch is complete when the dashboard's space is Beta; a click before that could still
    // land in Alpha's list.
    ASSERT_TRUE(waitFor([&] { return dashboard()->scope() && dashboard()->scope()->name() == "Beta"; }));
    // Search in the left column.
    NavListView* places = dashboard()->navigator()->listView();
    // Item views take mouse events on their viewport, and visualRect uses the viewport's
    // coordinates. Row 2 of the list is the search entry.
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {},
                      places->visualRect(places->model()->index(2, 0)).center());
    SearchController* search = nullptr;
    ASSERT_TRUE(waitFor([&] {
        search = qobject_cast<SearchController*>(dashboard()->pageController()->currentPage());
        // Fetches the page again instead of using the old pointer, because the search shown for
        // Beta may be a different object.
        return search != nullptr && search->searchPage() != nullptr;
    }));
    EXPECT_EQ(search->searchPage()->state(), ScopeSearchPage::State::idle);
    EXPECT_EQ(search->searchPage()->stateTexts().first, QStringLiteral("Search all kits"));

    // The held answers arrive and are dropped.
    cloud_.releaseLateAnswers();
    QCoreApplication::processEvents();
    EXPECT_EQ(search->searchPage()->state(), ScopeSearchPage::State::idle);
}

// Return starts the search; while its answer is on the way the field keeps the
// keyboard, so Escape clears the search wherever the user left the focus. Once
// the answer is shown the results have the keyboard.
TEST_F(TwoSpaceSearchFlow, TheFieldKeepsTheKeyboardWhileTheResultsLoad) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    startHeldSearch(*page, QStringLiteral("logo"));
    // Checked while the answer is still held, which is when the results could have taken the focus
    // too early.
    EXPECT_TRUE(page->searchField()->isFirstResponder());
    QWidget* focused = QApplication::focusWidget();
    // Escape goes to whichever widget really has the focus and not to the field directly, so it
    // clears the search only if the keyboard stayed there.
    QTest::keyClick(focused != nullptr ? focused : dashboard()->window(), Qt::Key_Escape);
    EXPECT_EQ(page->state(), ScopeSearchPage::State::idle);
    EXPECT_EQ(page->stateTexts().first, QStringLiteral("Search all kits"));
    cloud_.releaseLateAnswers();
    // Both steps are needed before the next search: the held answer is let go, and the fault is
    // removed so the new request is answered normally.
    cloud_.clearFaults();

    // Escape emptied the field, so these keys make exactly "logo" and not "logologo".
    QTest::keyClicks(page->searchField()->textField(), QStringLiteral("logo"));
    QTest::keyClick(page->searchField()->textField(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    EXPECT_FALSE(page->searchField()->isFirstResponder()) << "the results take the keyboard";
    EXPECT_TRUE(page->grid()->hasFocus());
}

// A kit whose matches the service sent all shows them without "View all"; one
// whose matches were cut offers the rest.
TEST_F(SearchFlow, ViewAllOnlyWhenThePageLacksMatches) {
    // With room for 50 matches in a group, all 26 of Icons are sent. The count is above 25, yet
    // nothing is left for the button to show.
    cloud_.data().setSearchGroupLimit(50);
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    page->search(QStringLiteral("logo"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    SearchHeaderView* header = groupHeader(*page, QStringLiteral("Icons"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(page->counts().at(icons_), 26);
    EXPECT_FALSE(header->isViewAllShown()) << "all 26 are on the page";

    // Now 20 of the 26 matches are sent. The button names the total, 26, and not the 6 that are
    // missing.
    cloud_.data().setSearchGroupLimit(20);
    page->search(QStringLiteral("logo"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    // Looked up again, since the header found earlier belonged to the results of the first search.
    header = groupHeader(*page, QStringLiteral("Icons"));
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isViewAllShown());
    EXPECT_EQ(header->viewAllButton()->text(), QStringLiteral("View all 26"));
}

TEST_F(SearchFlow, ResultsGroupByKitCountAndSelectTheFirst) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    // The query has spaces on both sides, and its three uses differ: the title and the request are
    // trimmed, while the stored query keeps what was given.
    page->search(QStringLiteral("  logo "));
    EXPECT_EQ(page->title(), QStringLiteral("Results for \"logo\"")) << "trimmed in the title";
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    EXPECT_EQ(page->searchQuery(), std::optional<QString>(QStringLiteral("  logo "))) << "stored as given";
    // Exactly one item search was sent, so showing the results and selecting the first of them did
    // not ask again.
    ASSERT_EQ(searches(false).size(), 1u);
    EXPECT_EQ(queryOf(searches(false).front()), "logo") << "sent trimmed";
    QStringList titles = page->results()->groupTitles();
    // Sorted because the test is about which kits appear, not in what order the service lists
    // them.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (QStringList{"Brand", "Icons"}));
    // With the limit of 25, the count for Icons is 26 and so comes from the service's total and
    // not from the rows on the page.
    EXPECT_EQ(page->counts().at(brand_), 25);
    EXPECT_EQ(page->counts().at(icons_), 26);
    ASSERT_EQ(page->itemSelection().count(), 1u) << "the first result reaches the inspector";
    // Compares the pointers: the selection holds the very item of the first item row, the row
    // after the first header.
    EXPECT_EQ(page->itemSelection().firstItem(), page->results()->item(page->results()->firstItemRow()));
}

// A kit with a release besides its draft shows once, at the version its users see it
// at: the release, which became the kit's default.
TEST_F(SearchFlow, AReleasedKitShowsOnceAtTheVersionItOpensAt) {
    // The release is made after SetUp has signed in and synced, so the client has not seen this
    // version when the search starts.
    const std::int64_t released = cloud_.data().releaseVersion(brand_, "First release");
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    page->search(QStringLiteral("logo"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    QStringList titles = page->results()->groupTitles();
    std::sort(titles.begin(), titles.end());
    // Brand now has a draft and a release that hold matches, but it must appear as one group and
    // not once for each version.
    EXPECT_EQ(titles, (QStringList{"Brand", "Icons"}));
    for (const SearchResultsModel::Group& group : page->results()->groups()) {
        ASSERT_NE(group.version, nullptr);
        SCOPED_TRACE(group.title.toStdString());
        // Brand must be at the number releaseVersion returned. Icons was never released and stays
        // at version 0, its draft.
        EXPECT_EQ(group.version->versionNumber(), group.version->kitID() == brand_ ? released : 0);
    }
}

TEST_F(SearchFlow, AHeaderOffersViewAllAbove25WhenThePageHasNotAll) {
    SearchHeaderView header;
    // The first number is the total and the second how many are on the page. 25 of 25 shows no
    // button, 26 of 25 does, and 40 of 40 does not, although 40 is above 25.
    header.setCount(25, 25);
    EXPECT_FALSE(header.isViewAllShown());
    header.setCount(26, 25);
    EXPECT_TRUE(header.isViewAllShown());
    EXPECT_EQ(header.viewAllButton()->text(), QStringLiteral("View all 26"));
    header.setCount(40, 40);
    EXPECT_FALSE(header.isViewAllShown()) << "all 40 are on the page";
}

TEST_F(SearchFlow, SuggestionsWaitForTypingToPause) {
    test::RecordingMetrics metrics;
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    VQTextField* field = page->searchField()->textField();
    ASSERT_TRUE(waitFor([&] { return page->searchField()->isFirstResponder(); }));
    // Two spaces count as no text. The clock then moves by 0.2, more than the 0.1 that is enough
    // for a request further down, so the timer has had its chance.
    QTest::keyClicks(field, QStringLiteral("  "));
    testing::testClock().advance(0.2);
    EXPECT_TRUE(searches(true).empty()) << "spaces only ask nothing";
    // Removes the two spaces, so the text that follows is "lo" without anything in front.
    field->clear();
    QTest::keyClick(field, Qt::Key_L);
    // 0.05 is shorter than the pause the page waits for, so "l" is not sent by itself; a further
    // 0.1 after the "o" lets one request for "lo" go out.
    testing::testClock().advance(0.05);
    QTest::keyClick(field, Qt::Key_O);
    testing::testClock().advance(0.1);
    ASSERT_TRUE(waitFor([&] { return !searches(true).empty(); }));
    ASSERT_EQ(searches(true).size(), 1u) << "one request for the burst";
    EXPECT_EQ(queryOf(searches(true).front()), "lo");
    // The first section holds the typed text, so more than one section means that the service's
    // suggestions have arrived.
    ASSERT_TRUE(waitFor([&] { return page->searchField()->suggestions().size() > 1; }));
    // A reference to the field's live list, so its rows are read before a suggestion is chosen,
    // which may change that list.
    const SuggestionSections& rows = page->searchField()->suggestions();
    EXPECT_EQ(rows[0].front().displayString, QStringLiteral("lo")) << "the typed text first";
    EXPECT_EQ(rows[1].front().displayString, QStringLiteral("Logo"));
    // Section 1, row 0: the first suggestion from the service, not the row that repeats the typed
    // text.
    page->searchField()->selectSuggestion(IndexPath{1, 0});
    EXPECT_EQ(field->text(), QStringLiteral("Logo"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    // A suggestion has a text to show and a token to search for. The field displays "Logo", while
    // the request carries "logo".
    EXPECT_EQ(queryOf(searches(false).back()), "logo") << "the token is searched";
    const std::vector<test::RecordingMetrics::Event> events = metrics.events();
    EXPECT_NE(std::find(events.begin(), events.end(),
                        test::RecordingMetrics::Event{"Used Search Suggestion", {{"context", "Space"}}}),
              events.end());
    // Clearing empties the results and shows "Search all kits" again.
    page->searchField()->cancelButtonSelected();
    EXPECT_FALSE(page->results()->hasResults());
    EXPECT_EQ(page->stateTexts().first, QStringLiteral("Search all kits"));
}

TEST_F(SearchFlow, AnAnswerForOlderTextIsDropped) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    VQTextField* field = page->searchField()->textField();
    ASSERT_TRUE(waitFor([&] { return page->searchField()->isFirstResponder(); }));
    // The answer is delayed by 500 ms of real time, not of the test clock, so that typing can go
    // on while it is under way.
    cloud_.injectFault("GET", "/v4/spaces/" + space_ + "/search", StandIn::delayed(std::chrono::milliseconds(500)));
    QTest::keyClicks(field, QStringLiteral("lo"));
    testing::testClock().advance(0.1);
    // The "lo" request must have reached the service before "g" is typed; otherwise the edit would
    // only restart the pause and no older answer would exist.
    ASSERT_TRUE(waitFor([&] { return searches(true).size() == 1u; }));
    QTest::keyClick(field, Qt::Key_G);  // "log" while "lo" is still being answered
    testing::testClock().advance(0.1);
    ASSERT_TRUE(waitFor([&] { return searches(true).size() == 2u; }));
    ASSERT_TRUE(waitFor([&] { return page->searchField()->suggestions().size() > 1; }));
    for (const std::vector<Suggestion>& section : page->searchField()->suggestions()) {
        for (const Suggestion& row : section) {
            // The typed text is itself a row, so a list built for "lo" would begin with "lo" and
            // fail here. The same rule holds for the service's rows, such as "Logo".
            EXPECT_TRUE(row.displayString.startsWith(QStringLiteral("log"), Qt::CaseInsensitive))
                << row.displayString.toStdString();
        }
    }
}

TEST_F(SearchFlow, ViewAllOpensTheKitSearchWithTheQuery) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    page->search(QStringLiteral("logo"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    const std::vector<SearchResultsModel::Group>& groups = page->results()->groups();
    // Icons is the group with a match left out, so its header is the one that carries the button.
    const auto icons = std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.title == "Icons"; });
    ASSERT_NE(icons, groups.end());
    const int group = static_cast<int>(icons - groups.begin());
    // Starts at -1, and the assertion after the loop stops the test if no header belongs to the
    // group, before an index is made from it.
    int headerRow = -1;
    for (int row = 0; row < page->results()->rowCount(); ++row) {
        if (page->results()->rowKind(row) == SearchResultsModel::RowKind::header &&
            page->results()->groupOf(row) == group) {
            headerRow = row;
        }
    }
    ASSERT_GE(headerRow, 0);
    const QModelIndex headerIndex = page->results()->index(headerRow);
    page->grid()->scrollTo(headerIndex, QAbstractItemView::PositionAtTop);
    auto* cells = qobject_cast<CellDelegate*>(page->grid()->itemDelegate());
    ASSERT_NE(cells, nullptr);
    SearchHeaderView* header = nullptr;
    ASSERT_TRUE(waitFor([&] {
        header = dynamic_cast<SearchHeaderView*>(cells->cellForIndex(headerIndex));
        // Waits for the button itself to be visible and not just for the header, so that the click
        // lands on a button already laid out.
        return header != nullptr && header->isViewAllShown() && header->viewAllButton()->isVisible();
    }));
    EXPECT_EQ(header->viewAllButton()->text(), QStringLiteral("View all 26"));
    QTest::mouseClick(header->viewAllButton(), Qt::LeftButton);
    // Read straight after the click: the kit page and its search page must be in place when the
    // click returns, even though the kit's content may arrive later.
    auto* kitPage = qobject_cast<KitController*>(dashboard()->pageController()->currentPage());
    ASSERT_NE(kitPage, nullptr);
    auto* search = qobject_cast<KitSearchController*>(kitPage->contentPageController()->currentPage());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchItem()->textField()->text(), QStringLiteral("logo"));
    // The matches group under their section once the kit's content is here.
    EXPECT_TRUE(waitFor([&] { return search->results()->groupTitles() == QStringList{QStringLiteral("Glyphs")}; }));
    // Selecting the text makes the new query replace "logo" instead of being added to it.
    search->searchItem()->textField()->selectAll();
    QTest::keyClicks(search->searchItem()->textField(), QStringLiteral("type:color"));
    // All items of Icons are colours in one section, so the group stays "Glyphs". No wait is
    // needed, since this search runs over content the client now has.
    EXPECT_EQ(search->results()->groupTitles(), QStringList{QStringLiteral("Glyphs")});
}

TEST_F(SearchFlow, DeletingTheShownKitPushesAndShowsTheKitList) {
    ASSERT_NE(openKit(brand_, space_), nullptr);
    // The local record of the kit. Its status is checked after Cancel, and the menu further down
    // is built from it.
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(brand_, space_);
    // The first pass asks through the dashboard and cancels; the second goes through the kit menu
    // and confirms. Both must end in the same alert.
    dashboard()->confirmDeleteKit(kit);
    AlertController* alert = alertNamed("deleteKitAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->titleLabel()->text(), QStringLiteral("Are you sure you want to delete this Kit?"));
    choose(*alert, QStringLiteral("Cancel"));
    EXPECT_EQ(kit->status(), "active") << "cancel changes nothing";
    // The kit menu's entry asks the same.
    const std::unique_ptr<QMenu> menu = kitContextMenu(kit);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Delete Kit")) {
            entry = action;
        }
    }
    // Without the entry there is nothing to trigger, so the test ends here instead of using a null
    // pointer.
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // The menu entry opens a question of its own, so the alert is fetched again instead of using
    // the pointer to the cancelled one.
    alert = alertNamed("deleteKitAlert");
    ASSERT_NE(alert, nullptr);
    choose(*alert, QStringLiteral("Delete Kit"));
    // The list is expected immediately, before the service knows of the deletion; the next check
    // waits for the push to arrive there.
    EXPECT_NE(homePage<KitsController>(), nullptr) << "the space's kit list replaces the kit's page";
    EXPECT_TRUE(waitFor([&] { return cloud_.data().kitAsSeenBy(brand_, adaID()).value("status", "") == "deleted"; }))
        << "the push reaches the service";
}

TEST_F(SearchFlow, DeletingAnotherKitLeavesTheShownPage) {
    KitController* shown = openKit(brand_, space_);
    ASSERT_NE(shown, nullptr);
    // The kit to delete is Icons while the page shows Brand, so the dashboard has no reason to
    // leave the page.
    dashboard()->confirmDeleteKit(ScopeKit::fetch(icons_, space_));
    AlertController* alert = alertNamed("deleteKitAlert");
    ASSERT_NE(alert, nullptr);
    choose(*alert, QStringLiteral("Delete Kit"));
    // Compares the page object itself: a page for Brand that had been built anew would fail as
    // well.
    EXPECT_EQ(dashboard()->pageController()->currentPage(), shown);
    EXPECT_TRUE(waitFor([&] { return cloud_.data().kitAsSeenBy(icons_, adaID()).value("status", "") == "deleted"; }));
}

TEST_F(SearchFlow, AFailedRemovalShowsTheServicesMessageAndTheOverlayGoes) {
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(icons_, space_);
    ASSERT_NE(kit, nullptr);
    // The fault is set on the exact path of this kit's removal and before the action is sent, so
    // the request meets the refusal.
    cloud_.injectFault("DELETE", "/v4/kits/" + space_ + "/" + icons_, StandIn::errorEnvelope(2, "Not yours"));
    // The kit menu offers the entry for store kits; its action reaches the dashboard.
    PMMenuItem entry(QStringLiteral("Remove Kit From Space"), dashboard(),
                     QByteArrayLiteral("menuAction_removePurchase"), kit);
    ASSERT_TRUE(entry.send());
    AlertController* confirm = alertNamed("removePurchaseAlert");
    ASSERT_NE(confirm, nullptr);
    choose(*confirm, QStringLiteral("Remove Kit"));
    // The overlay must be up as soon as the removal is confirmed, so it is looked for without
    // waiting.
    EXPECT_NE(dashboard()->findChild<LoadingOverlay*>(QStringLiteral("removePurchaseOverlay")), nullptr);
    AlertController* failed = alertNamed("removePurchaseFailedAlert");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->titleLabel()->text(), QStringLiteral("Unable to remove purchase"));
    EXPECT_TRUE(failed->messageLabel()->text().contains(QStringLiteral("Not yours")));
    // The fade runs on the test clock, so the clock is moved past its end; the overlay object is
    // then gone from the dashboard, not just invisible.
    testing::testClock().advance(LoadingOverlay::kFadeDuration + 0.1);
    EXPECT_TRUE(waitFor(
        [&] { return dashboard()->findChild<LoadingOverlay*>(QStringLiteral("removePurchaseOverlay")) == nullptr; }));
}

TEST_F(SearchFlow, TheSharingPanelRevokesEnablesAndCopiesThePublicLink) {
    KitController* kitPage = openKit(brand_, space_);
    ASSERT_NE(kitPage, nullptr);
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(brand_, space_);
    VQButton* share = nullptr;
    ASSERT_TRUE(waitFor([&] {
        share = kitPage->findChild<VQButton*>(QStringLiteral("shareKit"));
        return share != nullptr && share->isVisible();
    }));
    QTest::mouseClick(share, Qt::LeftButton);
    // The panel goes away with its menu. A QPointer turns null at that moment, where a plain
    // pointer would be left dangling.
    QPointer<KitAccessController> panel;
    ASSERT_TRUE(waitFor([&] {
        panel = dashboard()->window()->findChild<KitAccessController*>();
        return panel != nullptr;
    }));
    // The stand-in's kits start public: revoking asks first.
    ASSERT_TRUE(waitFor([&] { return panel->settingsButton()->text() == "Disable public access"; }));
    QTest::mouseClick(panel->settingsButton(), Qt::LeftButton);
    AlertController* revoke = alertNamed("revokeAccessAlert");
    ASSERT_NE(revoke, nullptr);
    choose(*revoke, QStringLiteral("Continue"));
    // First the local kit loses its token, then the service's copy is checked, so the change is
    // proven on both sides.
    ASSERT_TRUE(waitFor([&] { return !kit->accessToken().has_value(); }));
    EXPECT_TRUE(cloud_.data().kitAsSeenBy(brand_, adaID())["token"].is_null());
    // The panel again (its menu closed under the alert): now it enables.
    ASSERT_TRUE(waitFor([&] { return dashboard()->window()->findChild<KitAccessController*>() == nullptr; }));
    QTest::mouseClick(share, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        panel = dashboard()->window()->findChild<KitAccessController*>();
        return panel != nullptr;
    })) << "share visible "
        << share->isVisible() << " enabled " << share->isEnabled();
    // The button must also be enabled, since a click on a disabled one would do nothing and the
    // wait for a new token would run out.
    ASSERT_TRUE(waitFor([&] {
        return panel != nullptr && panel->settingsButton()->isEnabled() &&
               panel->settingsButton()->text() == "Enable public access";
    }));
    QTest::mouseClick(panel->settingsButton(), Qt::LeftButton);
    // The dereference of the token in the last check relies on this wait having succeeded.
    ASSERT_TRUE(waitFor([&] { return kit->accessToken().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return panel->settingsButton()->text() == "Disable public access"; }));
    EXPECT_TRUE(cloud_.data().kitAsSeenBy(brand_, adaID())["token"].is_string());
    QTest::mouseClick(panel->copyLinkButton(), Qt::LeftButton);
    // The copied link must contain the token the kit has now, the one made by enabling access
    // again.
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QString::fromStdString(*kit->accessToken())));
}

TEST_F(SearchFlow, AKitsHeadingLinesUpWithItsResults) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    page->search(QStringLiteral("logo"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    // Row 0 is the header of whichever kit comes first, so the checks hold for a kit with the
    // button and for one without it.
    const QModelIndex headerIndex = page->results()->index(0);
    ASSERT_EQ(page->results()->rowKind(0), SearchResultsModel::RowKind::header);
    const QModelIndex first = page->results()->index(page->results()->firstItemRow());
    auto* cells = qobject_cast<CellDelegate*>(page->grid()->itemDelegate());
    ASSERT_NE(cells, nullptr);
    SearchHeaderView* header = nullptr;
    ASSERT_TRUE(waitFor([&] {
        header = dynamic_cast<SearchHeaderView*>(cells->cellForIndex(headerIndex));
        // Waits until the title is visible, because positions read before the cell is laid out
        // would mean nothing.
        return header != nullptr && header->titleLabel()->isVisible();
    }));
    QWidget* viewport = page->grid()->viewport();
    // Mapped into the viewport, which is also the coordinate system of visualRect; only then can
    // the two left edges be compared.
    const int titleLeft = header->titleLabel()->mapTo(viewport, QPoint(0, 0)).x();
    const int resultsLeft = page->grid()->visualRect(first).left();
    EXPECT_EQ(resultsLeft, ScopeSearchPage::kSectionInsets.left());
    // A difference of up to 4 pixels is accepted between the text label and the result cells.
    EXPECT_NEAR(titleLeft, resultsLeft, 4) << "the kit's name starts where its results do";
    // The button's right edge, taken from its left end plus its width. A hidden button gives 0,
    // which fits any width, so the check below then has no effect.
    const int buttonRight =
        header->viewAllButton()->isVisible()
            ? header->viewAllButton()->mapTo(viewport, QPoint(header->viewAllButton()->width(), 0)).x()
            : 0;
    EXPECT_LE(buttonRight, viewport->width() - ScopeSearchPage::kSectionInsets.right());
}

TEST_F(SearchFlow, AReplyToAnEarlierSearchIsDropped) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    // Whether a reply for "logo" ever reached the grid.
    bool logoShown = false;
    // Watches each reset of the model, because a wrong reply might be on screen only briefly and
    // be replaced before the test looks at the end.
    QObject::connect(page->results(), &QAbstractItemModel::modelReset, page, [&] {
        for (int row = 0; row < page->results()->rowCount(); ++row) {
            if (page->results()->rowKind(row) == SearchResultsModel::RowKind::item &&
                page->results()->index(row).data().toString().startsWith(QStringLiteral("Logo"))) {
                logoShown = true;
            }
        }
    });
    const std::string route = "/v4/spaces/" + space_ + "/search";
    cloud_.injectFault("GET", route, StandIn::delayed(std::chrono::milliseconds(400)));
    page->search(QStringLiteral("logo"));
    // "zebra" is sent only after the service has received "logo", so the delay of 400 ms falls on
    // "logo" and the newer search is answered first.
    ASSERT_TRUE(waitFor([&] { return searches(false).size() == 1u; }));
    // A newer search, answered at once, while "logo" is still being answered.
    page->search(QStringLiteral("zebra"));
    ASSERT_TRUE(waitFor([&] { return page->state() != ScopeSearchPage::State::loading; }));
    EXPECT_EQ(page->stateTexts().first, QStringLiteral("No results for 'zebra'"));
    // A third search, slower than the first: by its answer the first one has come.
    cloud_.injectFault("GET", route, StandIn::delayed(std::chrono::milliseconds(600)));
    page->search(QStringLiteral("arrow"));
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    // "Arrow" exists in Brand alone, so a second group would be a sign of the "logo" reply, which
    // has matches in both kits.
    EXPECT_EQ(page->results()->groupTitles(), QStringList{QStringLiteral("Brand")});
    EXPECT_FALSE(logoShown) << "the reply for \"logo\" came after newer searches and was dropped";
    EXPECT_EQ(page->searchQuery(), std::optional<QString>(QStringLiteral("arrow")));
}

TEST_F(SearchFlow, ReturnRightAfterTypingSearchesTheTypedText) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    VQTextField* field = page->searchField()->textField();
    ASSERT_TRUE(waitFor([&] { return page->searchField()->isFirstResponder(); }));
    // The trailing space is typed too and must not reach the service. The test clock does not move
    // before Return, so the suggestion timer is still pending when the search starts.
    QTest::keyClicks(field, QStringLiteral("logo "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return page->results()->hasResults(); }));
    ASSERT_EQ(searches(false).size(), 1u);
    EXPECT_EQ(queryOf(searches(false).front()), "logo");
    EXPECT_FALSE(page->searchField()->isFirstResponder()) << "the results take the keyboard";
    // The field is no longer edited: the pending suggestion timer asks nothing.
    testing::testClock().advance(ScopeSearchPage::kSuggestionDelay * 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(searches(true).empty());
}

// The suggestion list hangs from the field over the lower part of the search bar; a
// bar placed again (the inspector slides, the window resizes) leaves the list in front,
// so its first row, the typed text, shows whole.
TEST_F(SearchFlow, TheTypedTextRowStaysInFrontOfTheSearchBar) {
    ScopeSearchPage* page = openSearch();
    ASSERT_NE(page, nullptr);
    VQTextField* field = page->searchField()->textField();
    ASSERT_TRUE(waitFor([&] { return page->searchField()->isFirstResponder(); }));
    QTest::keyClicks(field, QStringLiteral("logo"));
    QWidget* list = page->searchField()->suggestionContainer();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
    // Both values are read when the list is made, before the first change. The inspector is thus
    // switched to the opposite of its current state and then back, which places the bar twice.
    for (const bool hidden : {!page->isInspectorHidden(), page->isInspectorHidden()}) {
        page->setInspectorHidden(hidden, false);
        // Lets the pending layout run, as it is the new placing of the bar that could put it over
        // the list.
        QCoreApplication::processEvents();
        // The list must be a direct child of the page: its geometry is in the parent's
        // coordinates, and childAt below expects the page's.
        ASSERT_EQ(list->parentWidget(), page);
        // A point in the middle of the list, 2 pixels below its top edge, where the first row
        // overlaps the search bar.
        const QPoint rowTop = list->geometry().topLeft() + QPoint(list->width() / 2, 2);
        QWidget* shown = page->childAt(rowTop);
        // childAt returns the innermost widget at that point, so either the list or something
        // inside it is right; the bar in front would be neither.
        EXPECT_TRUE(shown == list || list->isAncestorOf(shown))
            << "inspector hidden " << hidden << ": "
            << (shown != nullptr ? shown->objectName().toStdString() : std::string("nothing")) << " in front";
    }
}

TEST_F(SearchFlow, RemovingAStoreKitTakesItOffTheKitList) {
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(store_, space_);
    ASSERT_NE(kit, nullptr);
    // The kits page lists what the sign-in's sync brought once its reload has run.
    ASSERT_TRUE(waitFor([&] {
        // The page is looked up on each pass, since the sync may rebuild it. Seeing the name here
        // first gives its absence later a meaning.
        KitsController* kits = homePage<KitsController>();
        return kits != nullptr && kits->kitNames().contains(QStringLiteral("Store Icons"));
    }));
    // The kit's right-click menu offers removal, not deletion, for a store kit.
    const std::unique_ptr<QMenu> menu = kitContextMenu(kit);
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        // Checked for each entry, so the menu may not offer deletion next to removal.
        EXPECT_NE(action->text(), QStringLiteral("Delete Kit"));
        if (action->text() == QStringLiteral("Remove Kit From Space")) {
            entry = action;
        }
    }
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    AlertController* confirm = alertNamed("removePurchaseAlert");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Are you sure you want to remove this Kit?"));
    choose(*confirm, QStringLiteral("Remove Kit"));
    // Two separate effects are awaited: the request reaching the service, and then the name
    // leaving the list.
    EXPECT_TRUE(waitFor([&] { return !cloud_.requests("DELETE", "/v4/kits/" + space_ + "/" + store_).empty(); }));
    EXPECT_TRUE(waitFor([&] {
        KitsController* kits = homePage<KitsController>();
        return kits != nullptr && !kits->kitNames().contains(QStringLiteral("Store Icons"));
    })) << "the sync after the removal takes the kit away";
    // A failed removal would have opened this alert, so its absence shows that the service
    // accepted the request.
    EXPECT_EQ(dashboard()->findChild<AlertController*>(QStringLiteral("removePurchaseFailedAlert")), nullptr);
    // As after a failed removal, the overlay fades on the test clock and has to be gone once the
    // clock is past the fade.
    testing::testClock().advance(LoadingOverlay::kFadeDuration + 0.1);
    EXPECT_TRUE(waitFor(
        [&] { return dashboard()->findChild<LoadingOverlay*>(QStringLiteral("removePurchaseOverlay")) == nullptr; }));
}

}  // namespace
}  // namespace plimo::app
