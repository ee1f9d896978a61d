// The dashboard over a store of its own: the first place, the push and history
// rules, the nested home pages, the watch over the shown space, new-space
// banners, space shortcuts, modals and the command rules.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "PlimoCore/ActionCoordinator/ActionCoordinator.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/FirstSyncView.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Dashboard/HomePageDescription.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "tests/PlimoApp/Kits/KitsDashboardFixture.hpp"
#include "tests/support/SpaceKitFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// In milliseconds. This is only an upper limit, as a wait ends as soon as its condition holds.
constexpr int kDashboardDeadline = 30'000;

// Counts from one fixed moment in the past, so stamps made here have an exact order, and a stamp
// the dashboard makes during a test is later than any of them.
Date dashboardTestDate(int seconds) { return Date(std::chrono::seconds(1'000'000'000 + seconds)); }

// Adds short readers for what the dashboard shows, so that tests compare plain strings instead of
// walking through pages. Spaces, and the stamps that decide the first place, are set up before
// open(), because that call chooses the place.
class DashboardRules : public testing::KitsDashboardFixture {
protected:
    // Names matter here: shown() reports a space by its name, and several rules order spaces by
    // it.
    std::shared_ptr<Scope> named(const std::string& id, const std::string& name) {
        auto made = space(id);
        made->setName(name);
        return made;
    }

    // Keeps the event loop running, so that queued changes can reach the dashboard. It gives false
    // at the deadline, so callers should assert the result.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kDashboardDeadline); }

    // The place shown now, as "kind:space name".
    std::string shown() const {
        // The result is "nothing" both when there is no page and when the page carries another
        // type of description, so a test can compare without checking for null.
        Page* page = dashboard_->pageController()->currentPage();
        const auto* description =
            page != nullptr ? dynamic_cast<const DashboardPageDescription*>(page->pageDescription().get()) : nullptr;
        if (description == nullptr) {
            return "nothing";
        }
        const NavPoint& point = description->navPoint();
        // Indexed by the numeric value of the kind, so the order here must match the enumerators.
        // A kind added there needs its word here, or the index runs past the end.
        const char* kinds[] = {"search", "home", "kit", "createScope"};
        const std::shared_ptr<Scope> space = point.scope();
        // A home page of Alpha reads "home:Alpha", and a place without a space is the bare word,
        // as in "createScope".
        return std::string(kinds[static_cast<int>(point.kind())]) + (space ? ":" + space->name() : "");
    }

    // The reuse identifier of the page nested in the home page shown.
    QString nestedPage() const {
        // When the page shown is not a home page the cast gives null and the result is an empty
        // string, so a wrong place fails the comparison and does not crash.
        auto* home = qobject_cast<HomeController*>(dashboard_->pageController()->currentPage());
        Page* nested = home != nullptr ? home->contentPageController()->currentPage() : nullptr;
        return nested != nullptr ? nested->pageDescription()->reuseIdentifier().rawValue : QString();
    }

    // Reads the label's text as HTML and drops the markup, so the tests compare only the words.
    static QString plainText(const QLabel* label) {
        QTextDocument document;
        document.setHtml(label->text());
        return document.toPlainText();
    }

    // Null while no alert is up, which lets tests poll it in waitFor().
    AlertController* alert() const { return window_->findChild<AlertController*>(QStringLiteral("leaveSpaceAlert")); }

    // One list per banner, holding its non-empty labels. Banners are found by object name alone,
    // so a test can take an old banner out of the result by renaming it.
    std::vector<QStringList> bannerTexts() const {
        std::vector<QStringList> texts;
        for (auto* banner : dashboard_->findChildren<NotificationController*>(QStringLiteral("newSpaceBanner"))) {
            QStringList labels;
            for (auto* label : banner->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    labels << label->text();
                }
            }
            texts.push_back(labels);
        }
        return texts;
    }
};

// With no space here the service has not yet said whether the user has any: the
// dashboard says it syncs rather than offering the space form (which follows the
// first sync's answer).
TEST_F(DashboardRules, WithoutSpacesTheFirstSyncIsAwaitedBeforeTheSpaceForm) {
    open();
    EXPECT_EQ(shown(), "nothing");
    // Looked up by type, since the sync view is no page of the history, and shown() cannot name
    // it.
    auto* syncing = dashboard_->findChild<FirstSyncView*>();
    ASSERT_NE(syncing, nullptr);
    EXPECT_TRUE(syncing->isVisible());
    EXPECT_EQ(dashboard_->scope(), nullptr);
}

TEST_F(DashboardRules, TheFirstPlaceIsTheSpaceUsedLastTiesByName) {
    // Bravo is created before Alpha on purpose, so the case with no stamps can only give Alpha if
    // names decide and not the order of creation.
    auto b = named("S2", "Bravo");
    auto a = named("S1", "Alpha");
    auto charlie = named("S3", "Charlie");
    struct Case {
        const char* name;
        std::optional<int> alpha, bravo, charlie;
        std::string expected;
    };
    // With stamps 1, 9 and 5 the 9 wins. With 7 and 7 Bravo comes before Charlie by name, while
    // Alpha, first by name but never used, loses to both.
    const std::vector<Case> cases{
        {"none used", {}, {}, {}, "home:Alpha"},
        {"one used", {}, 5, {}, "home:Bravo"},
        {"latest wins", 1, 9, 5, "home:Bravo"},
        {"a tie keeps the earlier name", {}, 7, 7, "home:Bravo"},
    };
    for (const Case& c : cases) {
        const auto stamp = [](const std::shared_ptr<Scope>& space, std::optional<int> seconds) {
            // Each case writes all three stamps, and an absent one clears the value, so nothing
            // carries over from the case before.
            space->setLastUsed(seconds ? std::optional(dashboardTestDate(*seconds)) : std::nullopt);
        };
        stamp(a, c.alpha);
        stamp(b, c.bravo);
        stamp(charlie, c.charlie);
        open();
        EXPECT_EQ(shown(), c.expected) << c.name;
        // Every case needs a fresh dashboard over the same store. The deferred deletions are sent
        // by hand because no event loop runs here to do it, and the old objects should be gone
        // before the next open().
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DashboardRules, NewPlacesArePushedAndStampedWhileShownPlacesMoveInside) {
    auto alpha = named("S1", "Alpha");
    auto bravo = named("S2", "Bravo");
    // The only stamp at this point, so Alpha is certain to be the first place.
    alpha->setLastUsed(dashboardTestDate(10));
    open();
    ASSERT_EQ(shown(), "home:Alpha");
    EXPECT_EQ(nestedPage(), "AllKitsController");
    // Kept to compare by address later, when the history returns to this entry.
    auto* firstHome = dashboard_->pageController()->currentPage();

    dashboard_->navigate(NavPoint::home(bravo));
    EXPECT_EQ(shown(), "home:Bravo");
    // Bravo had no stamp before, so having one at all already comes from the navigation; the next
    // line checks that it is also later than Alpha's.
    ASSERT_TRUE(bravo->lastUsed());
    EXPECT_GT(*bravo->lastUsed(), dashboardTestDate(10));
    EXPECT_FALSE(main().hasChanges()) << "the stamp is saved";

    // The same place with a sub-place adds no entry: its page moves to it.
    EXPECT_EQ(dashboard_->navigate(NavPoint::home(bravo, HomeNavPoint::members())), nullptr);
    // Still Alpha and Bravo only. The null result above says the same: no new page was made for
    // the sub-place.
    EXPECT_EQ(dashboard_->pageController()->pages().size(), 2u);
    EXPECT_EQ(nestedPage(), "MembersController");

    // Read before leaving, to show that a place without a space leaves the stamp of the space
    // shown before alone.
    const std::optional<Date> stamped = bravo->lastUsed();
    dashboard_->navigate(NavPoint::createScope());
    EXPECT_EQ(shown(), "createScope");
    EXPECT_EQ(bravo->lastUsed(), stamped);

    // Back on Bravo's home, the page nested there when it was left comes back.
    dashboard_->pageController()->goTo(1);
    // The entries are now Alpha at 0, Bravo at 1 and the space form at 2, so index 1 is Bravo's
    // home.
    EXPECT_EQ(shown(), "home:Bravo");
    EXPECT_EQ(nestedPage(), "MembersController");
    // Alpha's home is the same page object, reused for Bravo: its state is the entry's.
    dashboard_->pageController()->goTo(0);
    EXPECT_EQ(dashboard_->pageController()->currentPage(), firstHome);
    EXPECT_EQ(nestedPage(), "AllKitsController");
    EXPECT_EQ(qobject_cast<HomeController*>(firstHome)->title(), "Alpha");
}

TEST_F(DashboardRules, GoingBackSkipsKitsThatAreNoLongerActive) {
    auto alpha = named("S1", "Alpha");
    auto bravo = named("S2", "Bravo");
    alpha->setLastUsed(dashboardTestDate(10));
    auto row = kit(alpha, "K1", "view");
    // The kit belongs to Alpha, so its place reads "kit:Alpha": the space's name and not the
    // kit's.
    row->setName("Icons");
    open();
    dashboard_->navigate(NavPoint::kit(row));
    EXPECT_EQ(shown(), "kit:Alpha");
    EXPECT_EQ(dashboard_->navigate(NavPoint::kit(row)), nullptr) << "a kit shown already adds nothing";
    dashboard_->navigate(NavPoint::home(bravo));
    // The row stays in the store and only its status changes, so the history has to look at the
    // status and not just at whether the kit exists.
    row->setStatus("deleted");

    MenuItem back(QStringLiteral("Back"), MenuAction::goBack);
    // Nothing set this target: an item built in code gets the dashboard by itself, and trigger()
    // below relies on it.
    ASSERT_EQ(back.target(), dashboard_);
    EXPECT_TRUE(dashboard_->commandRouter().validate(back));
    // There were three entries: Alpha's home, the kit and Bravo's home. By the time Back has been
    // validated the middle one is gone, so the step back leads to Alpha and not to a dead kit.
    EXPECT_EQ(dashboard_->pageController()->pages().size(), 2u) << "the inactive kit's entry is gone";
    back.trigger();
    EXPECT_EQ(shown(), "home:Alpha");
    // Alpha is now the first entry, so nothing is left to go back to.
    EXPECT_FALSE(dashboard_->commandRouter().validate(back));
}

TEST_F(DashboardRules, AShownSpaceThatIsDeletedGetsOneAlertAndOkayMovesOn) {
    auto alpha = named("S1", "Alpha");
    named("S2", "Bravo");
    open();
    ASSERT_EQ(shown(), "home:Alpha");
    alpha->setAccessStatus("revoked");
    // Both statuses change before the dashboard can react. The alert speaks of the deletion, so
    // that outranks the revoked access.
    alpha->setStatus("deleted");
    // The change reaches the dashboard through the event loop, so the alert is not there yet on
    // this line.
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->titleLabel()->text(), "Space Deleted");
    EXPECT_EQ(plainText(alert()->messageLabel()), "This space has been deleted by the owner.");

    // Later changes of the same space stack no second alert.
    alpha->setName("Alpha (old)");
    // Two rounds, because work handled in the first may post more events that only the second
    // delivers.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->findChildren<AlertController*>(QStringLiteral("leaveSpaceAlert")).size(), 1);

    ASSERT_EQ(alert()->actions().size(), 1u);
    EXPECT_EQ(alert()->actions().front()->title, "Okay");
    // Clicks the real button, which also checks that it is connected to its action.
    QTest::mouseClick(alert()->actions().front()->button, Qt::LeftButton);
    // Bravo was never used, but it is the only space left to show.
    EXPECT_EQ(shown(), "home:Bravo");
}

TEST_F(DashboardRules, ARevokedSpaceSaysSoAndTheLastOneLeadsToTheSpaceForm) {
    auto alpha = named("S1", "Alpha");
    open();
    alpha->setAccessStatus("revoked");
    ASSERT_TRUE(waitFor([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->titleLabel()->text(), "You've been removed");
    EXPECT_EQ(plainText(alert()->messageLabel()), "Your access to this space has been revoked.");
    // The click must come after the dashboard's own list has lost the space, since the list
    // decides where Okay leads.
    ASSERT_TRUE(waitFor([&] { return dashboard_->scopes().empty(); }));
    QTest::mouseClick(alert()->actions().front()->button, Qt::LeftButton);
    // The form appears here, whereas a dashboard that opens without spaces waits for the first
    // sync.
    EXPECT_EQ(shown(), "createScope");
}

// Each case adds a batch of spaces and reads the banners it caused. One synced space is announced
// by name, two share a single general banner, and a space that has not synced gets none.
TEST_F(DashboardRules, SyncedNewSpacesAreAnnouncedOnceABatch) {
    named("S1", "Alpha");
    open();
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> spaces;  // name, synced
        std::vector<QStringList> banners;
    };
    const std::vector<Case> cases{
        {"one synced space", {{"Bravo", true}}, {{"New Space", "View Bravo space"}}},
        {"two synced spaces",
         {{"Charlie", true}, {"Delta", true}},
         {{"Spaces Synced", "Click here to view your spaces"}}},
        {"an unsynced space", {{"Echo", false}}, {}},
    };
    // S1 is taken by Alpha, so the new spaces get S2 to S5 across the cases.
    int next = 2;
    for (const Case& c : cases) {
        for (auto* banner : dashboard_->findChildren<NotificationController*>()) {
            // Banners of earlier cases may still be on screen. Without their name bannerTexts() no
            // longer finds them, so each case sees only its own.
            banner->setObjectName(QString());
        }
        for (const auto& [name, synced] : c.spaces) {
            auto made = named("S" + std::to_string(next++), name);
            if (synced) {
                // A sync date is all that makes a space count as synced here; its value does not
                // matter to the banner.
                made->setLastSync(dashboardTestDate(0));
            }
        }
        // The dashboard takes in new spaces only when events run, so scopes() still has the old
        // size here: 1 known and 1 new give 2 to wait for. Reading it after events have run would
        // count the new ones twice.
        const std::size_t rows = dashboard_->scopes().size() + c.spaces.size();
        // The arrival of the rows is also the sign to look for banners, which gives the case
        // without any banner a definite moment to check.
        ASSERT_TRUE(waitFor([&] { return dashboard_->scopes().size() == rows; })) << c.name;
        EXPECT_EQ(bannerTexts(), c.banners) << c.name;
    }
}

TEST_F(DashboardRules, CtrlDigitShowsTheSpacesByNameAndPassesOnBeyondThem) {
    // Created before Alpha, so the digit 2 can only mean Bravo if the spaces are counted by name.
    named("S2", "Bravo");
    auto alpha = named("S1", "Alpha");
    alpha->setLastUsed(dashboardTestDate(1));
    open();
    QKeyEvent second(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, QStringLiteral("2"));
    QApplication::sendEvent(dashboard_, &second);
    EXPECT_TRUE(second.isAccepted());
    EXPECT_EQ(shown(), "home:Bravo");
    // With two spaces, 3 lies past the end and 0 stands for no space. Both events must come back
    // unaccepted, so that something else can use the key, and the place must not change.
    for (const Qt::Key key : {Qt::Key_3, Qt::Key_0}) {
        QKeyEvent beyond(QEvent::KeyPress, key, Qt::ControlModifier, QString());
        QApplication::sendEvent(dashboard_, &beyond);
        EXPECT_FALSE(beyond.isAccepted());
        EXPECT_EQ(shown(), "home:Bravo");
    }
}

TEST_F(DashboardRules, TheMouseBackAndForwardButtonsWalkTheHistory) {
    auto alpha = named("S1", "Alpha");
    auto bravo = named("S2", "Bravo");
    alpha->setLastUsed(dashboardTestDate(1));
    open();
    dashboard_->navigate(NavPoint::home(bravo));
    // The click goes to the page and not to the dashboard, as the history buttons have to work
    // wherever the pointer is inside it.
    QWidget* inside = dashboard_->pageController()->currentPage();
    QTest::mouseClick(inside, Qt::BackButton);
    EXPECT_EQ(shown(), "home:Alpha");
    // The page is asked for again, because the one shown after going back need not be the same
    // object.
    QTest::mouseClick(dashboard_->pageController()->currentPage(), Qt::ForwardButton);
    EXPECT_EQ(shown(), "home:Bravo");
}

TEST_F(DashboardRules, OneModalAtATime) {
    named("S1", "Alpha");
    open();
    EXPECT_TRUE(dashboard_->isFree());
    EXPECT_TRUE(dashboard_->presentModal(new ModalContentController));
    ASSERT_NE(dashboard_->modalController(), nullptr);
    // QPointer becomes null if the refused controller is deleted, so this variable cannot be left
    // dangling.
    QPointer<ModalContentController> second = new ModalContentController;
    EXPECT_FALSE(dashboard_->presentModal(second));
    EXPECT_FALSE(dashboard_->isFree());
    MenuItem search(QStringLiteral("Search"), MenuAction::search);
    EXPECT_TRUE(dashboard_->commandRouter().validate(search)) << "command items have their own rules";
    QAction undo;
    // Undo, unlike the search item above, is refused while a modal is open.
    EXPECT_FALSE(dashboard_->commandRouter().validateUndo(undo));
}

TEST_F(DashboardRules, AFocusedTextFieldTakesTheEditingCommandsAndItsOwnUndo) {
    named("S1", "Alpha");
    open();
    auto* field = new QLineEdit(dashboard_);
    field->show();
    // A widget gets keyboard focus only in an active window, so the window must be active before
    // setFocus() can be relied on.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    field->setFocus();
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    // Gives the field text to copy and select and, for later, something to undo.
    QTest::keyClicks(field, QStringLiteral("abc"));

    struct Case {
        MenuAction action;
        bool enabled;
    };
    for (const Case& c : std::vector<Case>{{MenuAction::copy, true},
                                           {MenuAction::paste, true},
                                           {MenuAction::selectAll, true},
                                           {MenuAction::sync, false},
                                           {MenuAction::goBack, false},
                                           {MenuAction::search, false}}) {
        // A bar item follows the focus, so the text field answers for it: the editing commands are
        // on, and search is off although the dashboard itself would allow it. The dashboard is
        // passed as the parent.
        MenuItem* bar = MenuItem::barItem(QStringLiteral("item"), c.action, dashboard_);
        EXPECT_EQ(dashboard_->commandRouter().validate(*bar), c.enabled) << rawValue(c.action).toStdString();
    }
    // An item built in code targets the dashboard: the pages and the dashboard decide.
    MenuItem search(QStringLiteral("Search"), MenuAction::search);
    EXPECT_TRUE(dashboard_->commandRouter().validate(search));

    QAction undo;
    EXPECT_TRUE(dashboard_->commandRouter().validateUndo(undo));
    // Validating also sets the text of the action. For a focused field it is the plain word and
    // not the title from the coordinator.
    EXPECT_EQ(undo.text(), "Undo");
    dashboard_->commandRouter().undo();
    // One undo removes all three letters, because QLineEdit joins a run of typing into a single
    // step.
    EXPECT_EQ(field->text(), "");
    field->clearFocus();
    dashboard_->setFocus();
    // The coordinator is shared by the whole process, so actions left by other tests could
    // otherwise keep undo enabled. With the field out of focus, the coordinator decides both the
    // state and the title.
    ActionCoordinator::shared().clear();
    EXPECT_FALSE(dashboard_->commandRouter().validateUndo(undo));
    EXPECT_EQ(undo.text(), QString::fromStdString(ActionCoordinator::shared().undoMenuTitle()));
}

TEST_F(DashboardRules, AHeldPasteKeyOpensALinkOnce) {
    // The identifiers are bare digits here, because the last part of the link names the space: a
    // link ending in 2 opens Bravo.
    auto alpha = named("1", "Alpha");
    named("2", "Bravo");
    named("3", "Charlie");
    alpha->setLastUsed(dashboardTestDate(1));
    open();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // With a text field in focus the paste key would edit text, so the dashboard itself takes the
    // focus.
    dashboard_->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("https://plimoapp.com/space/2"));
    // The last argument marks a key repeat; this is the first, real press.
    QTest::simulateEvent(dashboard_, true, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), false);

    EXPECT_EQ(shown(), "home:Bravo");
    // The clipboard changes while the key is held, so a paste by the repeat would show up as
    // Charlie instead of going unnoticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("https://plimoapp.com/space/3"));
    QTest::simulateEvent(dashboard_, true, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), true);
    QTest::simulateEvent(dashboard_, false, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), false);
    EXPECT_EQ(shown(), "home:Bravo") << "a key repeat does not paste again";
}

}  // namespace
}  // namespace plimo::app
