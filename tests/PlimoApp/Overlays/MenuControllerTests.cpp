/*
 * Tests for menu overlays: where a card lands beside its source, how a menu fades in and out, who
 * has the focus afterwards, and what action and input items do when chosen. The placement cases
 * call a static function on plain rectangles and need no window. The controller cases present real
 * menus over a shown widget and drive fades and source tracking by stepping the shared test clock
 * one animation frame at a time. Checks made before the first step therefore see what `present` or
 * `dismiss` did within the call itself.
 */
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/InputMenuItem.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;
using O = MenuController::Option;

// `place` settles each axis by itself: one option picks the vertical position, another the
// horizontal one, and the result is then pushed inside the insets. With no option the card goes
// under the source with left edges aligned, so a source at y 50 and 20 high gives y 50 + 20 = 70.
TEST(MenuPlacement, FollowsTheOptionsAndStaysInsideTheWindow) {
    const QRect source(100, 50, 40, 20);
    const QSize card(120, 80);
    const QSize parent(800, 600);
    const QMargins insets(8, 8, 8, 8);
    struct Case {
        const char* name;
        MenuController::Options options;
        QRect source;
        QMargins insets;
        QPoint topLeft;
    };
    // How the less obvious rows come about for the 120 × 80 card: topPlusHeight adds the card's
    // height to the source's top, 50 + 80 = 130; centerVertically takes the source's middle less
    // half the card, 60 - 40 = 20; alignRight lines up the right edges, 100 + 40 - 120 = 20; above
    // gives 300 - 80 = 220. The inset-4 row would start at 20 - 120 = -100 and is pushed to 4,
    // which shows that the left inset is used and not a fixed 8.
    const Case cases[] = {
        {"empty set: below, left-aligned", {}, source, insets, {100, 70}},
        {"alignTop alignLeft covers the source", O::alignTop | O::alignLeft, source, insets, {100, 50}},
        {"topPlusHeight", O::topPlusHeight, source, insets, {100, 130}},
        {"centerVertically", O::centerVertically, source, insets, {100, 20}},
        {"above", O::above | O::alignRight, QRect(100, 300, 40, 20), insets, {20, 220}},
        {"toTheRight", O::toTheRight, source, insets, {140, 70}},
        {"centerHorizontally", O::centerHorizontally, source, insets, {60, 70}},
        {"toTheLeft", O::toTheLeft | O::centerVertically, QRect(300, 300, 40, 20), insets, {180, 270}},
        {"first vertical bit wins", O::alignTop | O::above, source, insets, {100, 50}},
        {"first horizontal bit wins", O::alignRight | O::toTheLeft, source, insets, {20, 70}},
        {"pushed 8 inside the right edge", {}, QRect(760, 50, 30, 20), insets, {800 - 8 - 120, 70}},
        {"left inset 4", O::toTheLeft, QRect(20, 50, 40, 20), QMargins(4, 8, 8, 8), {4, 70}},
        {"pushed up above the bottom", {}, QRect(100, 560, 40, 20), insets, {100, 600 - 8 - 80}},
    };
    for (const Case& c : cases) {
        // Names the row in a failure, since all rows share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MenuController::place(c.options, c.source, card, parent, c.insets), QRect(c.topLeft, card));
    }
    // A card wider than the window keeps its left inset.
    EXPECT_EQ(MenuController::place({}, source, QSize(900, 80), parent, insets).left(), 8);
}

// A 120 × 80 card content that logs what the menu tells it.
class LoggingMenuContent : public QWidget, public MenuContentController {
public:
    // The fixed size is what the expected geometries below rest on: the card must come out as 120
    // × 80.
    explicit LoggingMenuContent(std::vector<std::string>& log) : log_(log) { setFixedSize(120, 80); }
    // A null menu gets an entry of its own, so being taken out of a menu can't pass for being put
    // into one.
    void willMoveToMenu(MenuController* menu) override { log_.push_back(menu ? "willMove" : "willMove none"); }
    void didMoveToMenu() override { log_.push_back("didMove"); }

private:
    std::vector<std::string>& log_;
};

// Each test starts with a menu already presented over the source, but with no time passed on the
// clock: the fade-in is still at its first frame.
class MenuControllerTest : public ::testing::Test {
protected:
    QWidget window;
    QWidget* source = new QWidget(&window);
    std::vector<std::string> log;
    // Becomes null if the menu is deleted, so a test can't reach a dead object through it.
    QPointer<MenuController> menu;

    void SetUp() override {
        window.resize(800, 600);
        // With no options the card belongs at x 100, y 50 + 20 = 70. The click positions in the
        // tests are chosen from that rectangle.
        source->setGeometry(100, 50, 40, 20);
        window.show();
        menu = new MenuController(new LoggingMenuContent(log));
        menu->present(source, &window);
    }
    void advance(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }
};

TEST_F(MenuControllerTest, FadesInAndFollowsTheSourceAfterATenthOfASecond) {
    // Both hooks have run by the time `present` returns, without a step of the clock.
    EXPECT_EQ(log, (std::vector<std::string>{"willMove", "didMove"}));
    EXPECT_EQ(menu->containerView()->geometry(), QRect(100, 70, 120, 80));
    EXPECT_NEAR(menu->opacity(), 0, 1e-9);
    advance(0.3);
    EXPECT_DOUBLE_EQ(menu->opacity(), 1);

    // The source's new place is picked up after a delay, not at once: 0.05 s later the card still
    // stands at the old spot, and after 0.05 + 0.06 = 0.11 s it is under the source again, at y
    // 200 + 20 = 220.
    source->move(300, 200);
    advance(0.05);
    EXPECT_EQ(menu->containerView()->geometry().topLeft(), QPoint(100, 70));
    advance(0.06);
    EXPECT_EQ(menu->containerView()->geometry().topLeft(), QPoint(300, 220));
}

TEST_F(MenuControllerTest, ClickInsideKeepsItClickOutsideFadesItAway) {
    advance(0.3);
    int completions = 0;
    // The point lies inside the card, which covers x 100 to 219 and y 70 to 149. `childAt` finds
    // the innermost widget there, and the click has to be given in that widget's own coordinates,
    // hence `mapFrom`.
    QWidget* card = window.childAt(QPoint(150, 100));
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->mapFrom(&window, QPoint(150, 100)));
    EXPECT_FALSE(menu->isTornDown());

    // Well away from both the card and the source, yet some child of the window must lie here to
    // take the click.
    QWidget* beside = window.childAt(QPoint(500, 400));
    QTest::mouseClick(beside, Qt::LeftButton, Qt::NoModifier, beside->mapFrom(&window, QPoint(500, 400)));
    menu->dismiss(true, [&] { ++completions; });  // already closing: ignored
    // The outside click has only begun the fade, so the menu is not torn down until the clock
    // moves on.
    EXPECT_FALSE(menu->isTornDown());
    advance(0.3);
    EXPECT_TRUE(menu->isTornDown());
    // A completion handed to a menu that is already closing is dropped, not queued for the end of
    // the running fade.
    EXPECT_EQ(completions, 0);
}

TEST_F(MenuControllerTest, CompletionRunsOnceAfterTheFadeOrAtOnce) {
    int completions = 0;
    menu->dismiss(true, [&] { ++completions; });
    // An animated dismissal holds its completion back until the menu is gone.
    EXPECT_EQ(completions, 0);
    source->hide();  // torn down during the fade: the completion still runs, once
    EXPECT_EQ(completions, 1);
    advance(0.3);
    EXPECT_EQ(completions, 1);

    auto* second = new MenuController(new QWidget());
    // Hiding the source ended the first menu, so it is put back on view before the second one is
    // presented from it.
    source->show();
    second->present(source, &window);
    // Without animation the whole teardown happens inside the call, so the count goes from 1 to 2
    // with no step of the clock.
    second->dismiss(false, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(second->isTornDown());
}

TEST_F(MenuControllerTest, SourceLeavingTheWindowTearsDownAtOnce) {
    advance(0.3);
    // Losing its parent takes the source out of the window, and the menu goes in the same call,
    // without a fade.
    source->setParent(nullptr);
    EXPECT_TRUE(menu->isTornDown());
    // With no parent left, the window no longer deletes the source, so the test has to. This must
    // come after the check, so that it is the move and not the deletion that is tested.
    delete source;
}

// Escape closes the topmost menu only, and each closing menu hands the focus back to
// where it was.
TEST(MenuEscape, ClosesTheTopmostMenuAndGivesTheFocusBack) {
    QWidget window;
    window.resize(800, 600);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 200, 24);
    window.show();
    window.activateWindow();
    // A widget has the keyboard focus only while its window is active, so every focus check below
    // depends on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // Sends the key to whichever widget has the focus at that moment, as a keyboard would. Which
    // menu closes is therefore decided by where the previous step left the focus.
    const auto escape = [] {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Escape);
    };

    QPointer<MenuController> first = new MenuController(new QWidget());
    first->present(field, &window);
    ASSERT_TRUE(first->isAncestorOf(QApplication::focusWidget()) || first->hasFocus());
    // A second menu from a field on the first card, which has the focus.
    auto* cardField = new QLineEdit(first->contentController());
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden widget can't take the focus.
    cardField->show();
    cardField->setFocus();
    ASSERT_TRUE(cardField->hasFocus());
    QPointer<MenuController> second = new MenuController(new QWidget());
    second->present(cardField, &window);
    ASSERT_TRUE(second->hasFocus());

    escape();
    EXPECT_EQ(QApplication::focusWidget(), cardField) << "at once, so a second Escape reaches the menu beneath";
    // The extra 0.05 s carries the clock past the last frame of the fade. By then the menu may be
    // deleted or merely torn down, and the check after it accepts both.
    testClock().advanceInSteps(MenuController::kFadeDuration + 0.05, AnimationEngine::kFrameInterval);
    EXPECT_TRUE(!second || second->isTornDown());
    ASSERT_TRUE(first && !first->isTornDown());

    // The focus is on the first menu's field now, so this key reaches the first menu, and closing
    // it gives the focus back to the window's own field.
    escape();
    testClock().advanceInSteps(MenuController::kFadeDuration + 0.05, AnimationEngine::kFrameInterval);
    EXPECT_TRUE(!first || first->isTornDown());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// What the window shows (its backing store), not a fresh rendering of the widgets.
QColor menuFadeShownPixel(QWidget& window, const QPoint& point) {
    return window.screen()->grabWindow(window.winId()).toImage().pixelColor(point);
}

// Content that paints its whole area (a filled background, a list's viewport) is left alone by
// a repaint of its ancestors: each fade step must still reach it, or the window beneath shows
// through the card once it has faded in.
TEST(MenuFade, ContentThatFillsItsBackgroundShowsOnceFadedIn) {
    const QColor pageColor(Qt::white);
    const QColor contentColor(0, 128, 255);
    QWidget window;
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(pageColor));
    window.resize(400, 300);
    auto* source = new QWidget(&window);
    source->setGeometry(100, 50, 40, 20);
    window.show();
    // Waits until the page colour is really on screen. The point is the middle of the card to
    // come: 100 + 60 across, 70 + 40 down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuFadeShownPixel(window, QPoint(160, 110)) == pageColor; }, 5000));

    auto* content = new QWidget();
    content->setFixedSize(120, 80);
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, contentColor);
    content->setPalette(palette);
    QPointer<MenuController> menu = new MenuController(content);
    menu->present(source, &window);
    // The window paints between the frames of the fade, as it does on screen.
    for (double elapsed = 0; elapsed < MenuController::kFadeDuration + 0.05;
         elapsed += AnimationEngine::kFrameInterval) {
        // Lets pending paint events run before the next step. Without this the repaints would
        // merge into one at the end, and a step that fails to reach the content would go
        // unnoticed.
        QCoreApplication::processEvents();
        testClock().advanceInSteps(AnimationEngine::kFrameInterval, AnimationEngine::kFrameInterval);
    }
    ASSERT_DOUBLE_EQ(menu->opacity(), 1);
    // Reads the same point as before the menu came: it must have changed from the page colour to
    // the content's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuFadeShownPixel(window, QPoint(160, 110)) == contentColor; }, 5000))
        << "shown: " << menuFadeShownPixel(window, QPoint(160, 110)).name().toStdString();
}

TEST(MenuItems, ActionItemRunsItsClosureWithItself) {
    int runs = 0;
    ActionMenuItem item(QStringLiteral("Delete"), {{QStringLiteral("id"), 7}}, [&](ActionMenuItem& chosen) {
        ++runs;
        EXPECT_EQ(chosen.info().value(QStringLiteral("id")).toInt(), 7);
    });
    EXPECT_TRUE(item.shortcut().isEmpty());
    item.trigger();
    EXPECT_EQ(runs, 1);
}

TEST(MenuItems, InputItemLogsTheLengthNeverTheText) {
    const test::LoggerReset reset;
    const auto logged = std::make_shared<test::RecordingDestination>(Logger::Level::debug);
    Logger::addDestination(logged);
    InputMenuItem input(QStringLiteral("Password"));
    // Seven key presses, so the last message must report 7 characters.
    QTest::keyClicks(input.textField(), QStringLiteral("hunter2"));
    const std::vector<std::string> messages = logged->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Text did change: 7 characters");
    // Looks through every message, not just the last. Searching for "hunter" also catches a text
    // logged one key before the end.
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find("hunter"), std::string::npos) << message;
    }
}

TEST(MenuItems, InputItemCommitsOnReturnAndMovesOnWithDown) {
    QWidget window;
    window.show();
    QMenu menu(&window);
    // Owned by the menu, as is the next action, so neither is deleted here.
    auto* input = new InputMenuItem(QStringLiteral("Name"), &menu);
    auto* next = new QAction(QStringLiteral("Next"), &menu);
    menu.addAction(input);
    menu.addAction(next);
    std::vector<QString> committed;
    input->handler = [&](const QString& text) { committed.push_back(text); };

    // `popup` returns at once, where `exec` would block the test until the menu closed.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(menu.isVisible());
    QTest::keyClicks(input->textField(), QStringLiteral("Logos"));
    EXPECT_TRUE(committed.empty());  // typing hands nothing over
    QTest::keyClick(input->textField(), Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), next);

    // Sent to the field although the next action is now the active one: the text is handed over
    // exactly once and the menu closes.
    QTest::keyClick(input->textField(), Qt::Key_Return);
    EXPECT_EQ(committed, (std::vector<QString>{QStringLiteral("Logos")}));
    EXPECT_FALSE(menu.isVisible());
}

}  // namespace
}  // namespace plimo::app
