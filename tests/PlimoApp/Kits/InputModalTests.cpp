// The one-question panel in a modal over a shown window, and kit creation from the
// dashboard over a store of its own: Return and Escape, the completion's say over
// closing, the focus, the name limit, trimming, the shake on a blank name and a
// refused creation.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/Predicate.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "PlimoApp/UI/CollectionViewCells/KitCell.hpp"
#include "PlimoApp/UI/Dashboard/CommandRouter.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitsController.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/Menus/KitSettingsController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/DashboardPageDescription.hpp"
#include "PlimoApp/UI/Dashboard/HomeController.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"
#include "PlimoApp/UI/Menus/CreateKitController.hpp"
#include "PlimoApp/UI/Menus/InputModalController.hpp"
#include "tests/PlimoApp/Kits/KitsDashboardFixture.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// Milliseconds for QTest::qWaitFor, which returns as soon as its condition holds, so a high value
// costs time only in a failing run.
constexpr int kInputModalDeadline = 30'000;

// Moves the test clock, not real time, and does so frame by frame, so an animation can be looked
// at halfway as well as at its end.
void advanceInputModalClock(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }

// Each test starts with the panel already presented and reads the outcome from the modal's
// isDismissing(), since a closing modal still exists for a while. The tests set the completion
// themselves; SetUp leaves it unset.
class InputModalTest : public ::testing::Test {
protected:
    // The host is shown before the modal is presented over it. A failed assertion in here makes
    // GoogleTest skip the test body, so the tests use the panel and the modal without checking
    // them again.
    void SetUp() override {
        host.resize(800, 600);
        host.show();
        panel = new InputModalController(QStringLiteral("Add a Section"), QStringLiteral("Name"),
                                         QStringLiteral("e.g. Logos, Colors, Icons"), QStringLiteral("Done"));
        modal = new ModalController();
        modal->present(panel, &host);
        ASSERT_EQ(modal->contentController(), panel.data());
        // Lets the opening run out, so that positions are measured at rest.
        advanceInputModalClock(3);
    }
    // The clock first carries a started dismissal to its end. Deletions asked for with
    // deleteLater() normally wait for an event loop, so they are delivered by hand, while the
    // host, a member, is still alive.
    void TearDown() override {
        advanceInputModalClock(3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The key goes straight to the field, whichever widget has the focus at that moment.
    void press(Qt::Key key) { QTest::keyClick(panel->field(), key); }

    QWidget host;
    // Guarded pointers, which turn null if the modal or the panel is deleted during a test instead
    // of dangling.
    QPointer<ModalController> modal;
    QPointer<InputModalController> panel;
};

TEST_F(InputModalTest, LaysOutTheQuestionAndFocusesTheField) {
    // A widget has the focus only once its window is active, which the window system may grant
    // late, so this waits with the event loop running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->field()->hasFocus(); }, kInputModalDeadline));
    EXPECT_EQ(panel->width(), InputModalController::kWidth);
    EXPECT_EQ(modal->containerView()->width(), InputModalController::kWidth);
    EXPECT_EQ(panel->fieldContainer()->geometry().size(), QSize(320, 32));
    EXPECT_EQ(panel->fieldContainer()->x(), 36);
    // The title sits 36 below the top; caption, field and button follow downwards.
    EXPECT_EQ(panel->titleLabel()->y(), 36);
    EXPECT_LT(panel->fieldLabel()->geometry().bottom(), panel->fieldContainer()->y());
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. A
    // field at y 100 and 32 high has bottom 131, its edge is at 132, and the button belongs at
    // 144.
    EXPECT_EQ(panel->confirmButton()->y(), panel->fieldContainer()->geometry().bottom() + 1 + 12);
    EXPECT_EQ(panel->height() - panel->confirmButton()->geometry().bottom() - 1, 32);
    // The width of 392 is the field's 320 plus 36 on either side. The button keeps 8 from the top
    // and right edges, which puts its x at 360.
    EXPECT_EQ(panel->closeButton()->geometry(), QRect(392 - 8 - 24, 8, 24, 24));
    EXPECT_EQ(panel->field()->placeholderText(), "e.g. Logos, Colors, Icons");
    EXPECT_EQ(panel->confirmButton()->title(), "Done");
}

TEST_F(InputModalTest, CompletionDecidesWhetherReturnCloses) {
    std::vector<QString> received;
    bool answer = false;
    // The answer is captured by reference, so changing it further down changes what the same
    // completion returns on the second confirmation.
    panel->completion = [&](const QString& text) {
        received.push_back(text);
        return answer;
    };
    QTest::keyClicks(panel->field(), QStringLiteral("  Logos "));
    press(Qt::Key_Return);
    // A completion that returns false leaves the modal open and the typed text untouched, so the
    // user can correct it.
    EXPECT_FALSE(modal->isDismissing());
    EXPECT_EQ(panel->field()->text(), "  Logos ");

    answer = true;
    // The button is the second way to confirm and must go through the same completion as Return.
    QTest::mouseClick(panel->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(modal->isDismissing());
    // Handed over exactly as typed, both times.
    EXPECT_EQ(received, (std::vector<QString>{"  Logos ", "  Logos "}));
}

// An unset completion counts as a refusal to close, not as consent, for Return and for the button
// alike.
TEST_F(InputModalTest, WithoutCompletionConfirmDoesNothing) {
    QTest::keyClicks(panel->field(), QStringLiteral("x"));
    press(Qt::Key_Return);
    QTest::mouseClick(panel->confirmButton(), Qt::LeftButton);
    EXPECT_FALSE(modal->isDismissing());
}

TEST_F(InputModalTest, EscapeClosesWithoutAsking) {
    bool asked = false;
    // The lambda sets the flag and returns true, so a wrongly asked completion would close the
    // modal too. Only the flag tells that case from a plain Escape.
    panel->completion = [&](const QString&) { return asked = true; };
    press(Qt::Key_Escape);
    EXPECT_TRUE(modal->isDismissing());
    EXPECT_FALSE(asked);
}

// Closing needs neither text nor a completion, unlike confirming.
TEST_F(InputModalTest, CloseButtonCloses) {
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(modal->isDismissing());
}

// The limit counts code points, and 0 means no limit. In "pair kept whole" the text has three
// UTF-16 units but two code points, so a limit of 2 keeps it all; counting units would leave half
// a pair at the end. In "pair counts once" the same limit keeps four units.
TEST(InputModalLimit, CutsAtCodePointsNeverInsideAPair) {
    struct Case {
        const char* name;
        QString text;
        int length;
        QString expected;
    };
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
    const Case cases[] = {
        {"no limit", QStringLiteral("abcdef"), 0, QStringLiteral("abcdef")},
        {"short enough", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"cut", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {"pair counts once", smile + smile + QStringLiteral("a"), 2, smile + smile},
        {"pair kept whole", QStringLiteral("a") + smile, 2, QStringLiteral("a") + smile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InputModalController::limitedText(c.text, c.length), c.expected);
    }
}

// The cut happens while typing, before any confirmation: of twelve typed characters the first five
// stay.
TEST_F(InputModalTest, TypingBeyondTheLimitIsCut) {
    panel->setMaxTextLength(5);
    QTest::keyClicks(panel->field(), QStringLiteral("Brand Basics"));
    EXPECT_EQ(panel->field()->text(), "Brand");
}

// Kit creation from the dashboard of a store with one space.
class CreateKitFlow : public testing::KitsDashboardFixture {
protected:
    // Searches the window's whole object tree anew on each call and gives null while no such panel
    // exists, which is why the tests assert on it first.
    CreateKitController* panel() const { return window_->findChild<CreateKitController*>(); }

    // The names of the space's kits, sorted and comma-joined.
    std::string kitNames() {
        // Reads the store, not the page, so a kit counts even if the dashboard doesn't list it.
        // Kits "Logos" and "Icons" give "Icons, Logos"; a store without kits gives "", which the
        // refusal tests expect.
        std::vector<std::string> names;
        for (const auto& object : main().fetch(FetchRequest("ScopeKit"))) {
            names.push_back(std::dynamic_pointer_cast<ScopeKit>(object)->name());
        }
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& name : names) {
            joined += (joined.empty() ? "" : ", ") + name;
        }
        return joined;
    }

    // Opens the dashboard on the kits list of a space with one kit named `name`, which
    // the user may edit.
    KitsController* openHomeWithKit(const std::string& name) {
        // The kit must exist before open(), which saves the store and then builds the dashboard
        // from it.
        kit(space("s1"), "k1", "view,edit", {{"name", Value(name)}});
        open();
        auto* home = qobject_cast<HomeController*>(dashboard_->pageController()->currentPage());
        // Null if the dashboard shows another page than the home, or the home another page than
        // the kits list, so callers assert on the result.
        return home != nullptr ? qobject_cast<KitsController*>(home->contentPageController()->currentPage()) : nullptr;
    }
};

TEST_F(CreateKitFlow, TrimmedNameCreatesAndOpensTheKit) {
    space("s1");
    open();
    dashboard_->showCreateKit(QString());
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->titleLabel()->text(), "Create Kit");
    EXPECT_EQ(panel()->fieldLabel()->text(), "Name");
    EXPECT_EQ(panel()->field()->placeholderText(), "e.g. Style Guide, UI Library");
    // Taken before confirming, because the dashboard lets go of its modal at once while the modal
    // itself is still closing. The checks below look at both.
    QPointer<ModalController> modal = dashboard_->modalController();
    // Asks the window which child would have the focus. Unlike hasFocus(), this needs no active
    // window, and so no turn of the event loop, which this fixture forbids.
    EXPECT_EQ(window_->focusWidget(), panel()->field());

    QTest::keyClicks(panel()->field(), QStringLiteral("  Logos  "));
    QTest::keyClick(panel()->field(), Qt::Key_Return);
    EXPECT_TRUE(modal->isDismissing());
    EXPECT_EQ(kitNames(), "Logos");
    EXPECT_EQ(shownKit(), "Logos");
    EXPECT_EQ(dashboard_->modalController(), nullptr);
}

TEST_F(CreateKitFlow, PrefilledNameIsReadyForReturn) {
    space("s1");
    open();
    dashboard_->showCreateKit(QStringLiteral("Icons"));
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->field()->text(), "Icons");
    // Return comes without any typing, so the kit's name can only stem from the prefilled text.
    QTest::keyClick(panel()->field(), Qt::Key_Return);
    EXPECT_EQ(kitNames(), "Icons");
}

TEST_F(CreateKitFlow, BlankNameShakesAndCreatesNothing) {
    space("s1");
    open();
    dashboard_->showCreateKit(QString());
    ASSERT_NE(panel(), nullptr);
    // Remembered before the shake as the position the field has to come back to.
    const int restingX = panel()->fieldContainer()->x();
    QTest::keyClicks(panel()->field(), QStringLiteral(" \t "));
    QTest::keyClick(panel()->field(), Qt::Key_Return);
    // A tenth of a second falls within the shake; the three seconds further down outlast it.
    advanceInputModalClock(0.1);
    EXPECT_NE(panel()->fieldContainer()->x(), restingX);  // the shake moved it
    advanceInputModalClock(3);
    EXPECT_EQ(panel()->fieldContainer()->x(), restingX);
    EXPECT_EQ(kitNames(), "");
    EXPECT_FALSE(dashboard_->modalController()->isDismissing());
}

TEST_F(CreateKitFlow, RefusedCreationKeepsThePanelAndSaysWhy) {
    space("s1", "");  // the space grants no "create_kit"
    open();
    dashboard_->showCreateKit(QString());
    ASSERT_NE(panel(), nullptr);
    QTest::keyClicks(panel()->field(), QStringLiteral("Logos "));
    QTest::keyClick(panel()->field(), Qt::Key_Return);
    EXPECT_EQ(kitNames(), "");
    EXPECT_FALSE(dashboard_->modalController()->isDismissing());
    // The field keeps the text as typed, trailing space included; trimming applies to the kit's
    // name, not to what the user sees.
    EXPECT_EQ(panel()->field()->text(), "Logos ");
    const auto toasts = window_->findChildren<Toast*>();
    // Stops the test unless there is exactly one toast, so front() below has something to return.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.front()->findChild<QLabel*>()->text().contains(QStringLiteral("not allowed")));
}

TEST_F(CreateKitFlow, LongNamesStopAtTheLimit) {
    space("s1");
    open();
    dashboard_->showCreateKit(QString());
    ASSERT_NE(panel(), nullptr);
    // Nobody sets a limit here, unlike in the plain panel's test: the creation panel must bring
    // its own. Five characters more than allowed are typed, and exactly the allowed number
    // remains.
    QTest::keyClicks(panel()->field(), QString(Config::kMaxNameLength + 5, QLatin1Char('k')));
    EXPECT_EQ(panel()->field()->text().size(), Config::kMaxNameLength);
}

// "Edit Kit…" on the home's selected card opens that kit's settings panel.
TEST_F(CreateKitFlow, EditKitOnASelectedCardOpensItsSettings) {
    KitsController* kits = openHomeWithKit("Icons");
    ASSERT_NE(kits, nullptr);
    // With a single row, index (0, 0) below is certain to be the kit's card.
    ASSERT_EQ(kits->grid()->model()->rowCount(), 1);
    kits->grid()->selectionModel()->select(kits->grid()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    MenuItem item(QStringLiteral("Edit Kit…"), MenuAction::editKit);
    // The action has to be on offer for the selected card before it is performed.
    ASSERT_TRUE(kits->validateMenuAction(MenuAction::editKit, item));
    kits->performMenuAction(MenuAction::editKit, item);
    EXPECT_NE(window_->findChild<KitSettingsController*>(), nullptr);
}

// A double click on a card's cover opens its kit, as Return does.
TEST_F(CreateKitFlow, DoubleClickOnACardOpensItsKit) {
    KitsController* kits = openHomeWithKit("Icons");
    ASSERT_NE(kits, nullptr);
    KitCell* card = nullptr;
    for (CollectionCell* cell : kits->cellDelegate().visibleCells()) {
        // Keeps the first kit card found; the cast gives null for cells of other kinds.
        card = card != nullptr ? card : dynamic_cast<KitCell*>(cell);
    }
    ASSERT_NE(card, nullptr);
    const QPoint cover(40, 40);
    // The events go directly to the card's view, with a single click ahead of the double click, as
    // a user's hand produces them.
    QTest::mouseClick(card->cellView(), Qt::LeftButton, {}, cover);
    QTest::mouseDClick(card->cellView(), Qt::LeftButton, {}, cover);
    EXPECT_EQ(shownKit(), "Icons");
}

}  // namespace
}  // namespace plimo::app
