// The space search page over a local store, without asking the service: what a
// page keeps when it is shown again for its space or for another one, the state
// cell of a blank search, and a search with no one signed in.
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Search/ScopeSearchPage.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Shows space search pages for two stored spaces and reads back their query, field text,
// placeholder and state. One page object is reused: saveState keeps its query, and a new
// description followed by restoreState brings the query back or starts empty, depending on the
// space. The session is shared by the whole process, so the test that removes it must put it back.
class ScopeSearchPageLocal : public test::SpaceKitFixture {
protected:
    ScopeSearchPageLocal() {
        testing::setUpProductionConfig();
        first = space("S1");
        first->setName("Alpha");
        second = space("S2");
        second->setName("Beta");
        main().save();
    }

    // The description names the space, so it has to be set before restoreState, which decides by
    // it whether the saved query applies.
    void show(ScopeSearchPage& page, const std::shared_ptr<Scope>& space) {
        page.setPageDescription(HomePageDescription::make(space, ScopeSearchPage::kReuseIdentifier));
        page.restoreState();
    }

    std::shared_ptr<Scope> first;
    std::shared_ptr<Scope> second;
};

TEST_F(ScopeSearchPageLocal, APageKeepsItsQueryForItsOwnSpaceOnly) {
    ScopeSearchPage page;
    page.resize(900, 600);
    page.show();
    show(page, first);
    EXPECT_EQ(page.searchField()->textField()->placeholderText(), QStringLiteral("Search Alpha"));
    // A blank search asks nothing and shows "Search all kits".
    page.searchField()->textField()->setText(QStringLiteral("   "));
    // The field's text and the page's query are set separately here, so both can be checked after
    // the page is shown again.
    page.search(QStringLiteral("   "));
    EXPECT_EQ(page.state(), ScopeSearchPage::State::idle);
    EXPECT_EQ(page.stateTexts().first, QStringLiteral("Search all kits"));
    // The query is stored with its spaces, although such a search counts as blank.
    EXPECT_EQ(page.searchQuery(), std::optional<QString>(QStringLiteral("   ")));

    page.saveState();
    show(page, first);
    EXPECT_EQ(page.searchQuery(), std::optional<QString>(QStringLiteral("   "))) << "the same space keeps it";
    EXPECT_EQ(page.searchField()->textField()->text(), QStringLiteral("   "));

    page.saveState();
    // The description now names Beta, so the query just saved for Alpha must not come back, and
    // the placeholder changes with the space.
    show(page, second);
    EXPECT_EQ(page.searchQuery(), std::nullopt) << "another space starts empty";
    EXPECT_EQ(page.searchField()->textField()->text(), QString());
    EXPECT_EQ(page.searchField()->textField()->placeholderText(), QStringLiteral("Search Beta"));
}

TEST_F(ScopeSearchPageLocal, WithNoOneSignedInTheSearchSaysThereWasAProblem) {
    ScopeSearchPage page;
    page.resize(900, 600);
    page.show();
    show(page, first);
    // The session is held here and restored before the first assertion, because a failing ASSERT
    // leaves the test at once and would leave later tests signed out.
    const std::shared_ptr<Session> held = Session::current();
    Session::setCurrent(nullptr);
    page.search(QStringLiteral("logo"));
    const bool answered = testing::waitRunningDueTimers(
        [&] {
            // Draining the queue on each check lets an answer posted to it reach the page while
            // the test waits.
            drainMainQueue();
            return page.state() != ScopeSearchPage::State::loading;
        },
        10'000);
    Session::setCurrent(held);
    ASSERT_TRUE(answered);
    EXPECT_EQ(page.state(), ScopeSearchPage::State::error);
    EXPECT_EQ(page.stateTexts().first, QStringLiteral("There was a problem searching. Try again"));
    // The error state has a title and no second text.
    EXPECT_EQ(page.stateTexts().second, std::nullopt);
}

}  // namespace
}  // namespace plimo::app
