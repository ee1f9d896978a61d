/*
 * Opens list menus and colour menus in a menu card by clicking a real button, then follows keys,
 * hovers and clicks through to the choice and the closing. Fades run on a test clock and closed
 * menus are deleted later, so the tests step the clock and flush deferred deletions before they
 * check that something is gone. The colour menus borrow one shared picker, and the last tests
 * check who holds it, which colour it reports and what happens when another menu takes it.
 */
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/ColorPicker/ColorPickerMenu.hpp"
#include "PlimoApp/PUIKit/ContainerMenu.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/SectionListView.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// The tests count on these names and their order: twelve rows overflow the list's height limit,
// and the letter "a" leaves six, with Bravo second.
const QStringList kNames = {"Alpha", "Bravo", "Charlie", "Delta",   "Echo", "Foxtrot",
                            "Golf",  "Hotel", "India",   "Juliett", "Kilo", "Lima"};

// Twelve rows filtered by a plain "contains"; a cancelled search goes back to
// browsing instead of closing, as the switchers do.
class TestMenu : public ContainerMenu {
public:
    // Fills the list before it is first shown; an empty filter text is contained in every name.
    // Inside a constructor the virtual call resolves to this class's own version.
    TestMenu() { filterChanged(QString()); }

    // Rebuilds the single section from scratch and reloads, which also puts the selection back on
    // the first row and makes the list ignore the next hover.
    void filterChanged(const QString& text) override {
        ListSection section;
        for (const QString& name : kNames) {
            if (name.contains(text, Qt::CaseInsensitive)) {
                section.items.push_back({name, {}, {}, {}});
            }
        }
        model()->setSections({section});
        reload();
    }
    // Restores the full list and hands the keyboard back to it, so that a second Escape goes to
    // the list and closes the menu.
    void cancelMenu() override {
        filterChanged(QString());
        focusList();
    }
    void selectItem(const IndexPath& path) override { chosen << model()->item(path)->title; }

    QStringList chosen;
};

// A window with a button that opens `content` in a menu card.
class MenuWindow : public ::testing::Test {
protected:
    MenuWindow() : button(new QPushButton(QStringLiteral("Open"), &window)) {
        window.resize(700, 700);
        button->setGeometry(10, 10, 80, 24);
        window.show();
        window.activateWindow();
    }
    // Runs while the window still exists: the fades end first, which lets closing menus schedule
    // their deletion, and then those deletions are carried out. No event loop is running that
    // would do so by itself.
    ~MenuWindow() override {
        finishFades();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The menu is the context of the connection, so the handler disappears with the menu. The card
    // deletes itself after closing, so a test that looks at it afterwards holds it in a QPointer.
    MenuController* open(QWidget* content) {
        auto* menu = new MenuController(content);
        QObject::connect(button, &QPushButton::clicked, menu, [menu, this] { menu->present(button, &window); });
        QTest::mouseClick(button, Qt::LeftButton);
        return menu;
    }
    // Moves the test clock on in frame-sized steps, so animations pass through their frames
    // without any real waiting.
    static void finishFades() { testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval); }

    QWidget window;
    QPushButton* button;
};

using ContainerMenuFlow = MenuWindow;

TEST_F(ContainerMenuFlow, TypeToFilterChooseWithReturnAndEscapeTwice) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const test::RecordingMetrics metrics;
    auto* content = new TestMenu;
    // Both pointers turn null on deletion, which is how the end of the test sees that the card and
    // its content are really gone.
    QPointer<MenuController> menu = open(content);
    QPointer<TestMenu> list = content;
    ASSERT_TRUE(content->hasFocus());
    EXPECT_EQ(content->listHeight(), ContainerMenu::kMaxListHeight);  // 12 x 40 + 8 is more than 400
    // The 40 added to the list's 400 is the create bar at the bottom.
    EXPECT_EQ(menu->containerView()->height(), 400 + 40);

    // The key goes to the menu, not to the field. The letter that starts the search must end up in
    // the field with the cursor behind it and nothing selected, or the next letter would replace
    // it.
    QTest::keyClicks(content, QStringLiteral("a"));
    InputField* field = content->searchBar()->inputField();
    EXPECT_TRUE(content->isSearching());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    EXPECT_EQ(field->textField()->cursorPosition(), 1);
    EXPECT_FALSE(field->textField()->hasSelectedText());
    EXPECT_EQ(content->searchBar()->geometry(), QRect(0, 0, 280, 32));
    EXPECT_EQ(metrics.events(),
              (std::vector<test::RecordingMetrics::Event>{{"Filtered Switcher", {{"source", "TestMenu"}}}}));
    // Alpha, Bravo, Charlie, Delta, India, Lima: 6 x 40 + 8, and the bar above.
    EXPECT_EQ(content->listHeight(), 248);
    QApplication::sendPostedEvents();  // the card follows its content's new size
    EXPECT_EQ(menu->containerView()->height(), 32 + 248 + 40);

    // The filtered list starts on Alpha, so one step down selects Bravo. The keys go to the search
    // field, which passes them on to the list.
    QTest::keyClick(field->textField(), Qt::Key_Down);
    QTest::keyClick(field->textField(), Qt::Key_Return);
    EXPECT_EQ(content->chosen, QStringList({"Bravo"}));  // once

    QTest::keyClick(field->textField(), Qt::Key_Escape);  // the search ends
    EXPECT_FALSE(content->isSearching());
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(content->model()->itemCount(0), 12);
    // Starting the search logged one event; neither the later keys nor ending the search adds
    // another.
    EXPECT_EQ(metrics.events().size(), 1u);
    QTest::keyClick(content->listView(), Qt::Key_Escape);  // and the menu closes
    // Closing takes two stages: the fade has to end before the card schedules its deletion, and
    // the flush then deletes it together with its content.
    finishFades();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(list.isNull());
}

TEST_F(ContainerMenuFlow, SelectionAloneNeverChoosesAClickDoes) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* content = new TestMenu;
    open(content);
    SectionListView* list = content->listView();
    // The signal is emitted by hand, so no real pointer is needed. The same hover is sent twice:
    // the first is swallowed after the reload and the selection stays on row 0, the second moves
    // it to row 3.
    emit list->entered(content->model()->index(IndexPath{0, 3}));  // right after the reload: ignored
    EXPECT_EQ(list->selectedIndexPath(), (IndexPath{0, 0}));
    emit list->entered(content->model()->index(IndexPath{0, 3}));
    EXPECT_EQ(list->selectedIndexPath(), (IndexPath{0, 3}));
    QTest::keyClick(content, Qt::Key_Down);
    EXPECT_TRUE(content->chosen.isEmpty());
    // The rectangle is in the viewport's coordinates, so the click is sent to the viewport and not
    // to the list.
    const QRect row = list->visualRect(content->model()->index(IndexPath{0, 1}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    // This click changes no selection and still chooses, so choosing can't be tied to a change of
    // selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());  // the selected row again
    EXPECT_EQ(content->chosen, QStringList({"Bravo", "Bravo"}));
}

TEST_F(ContainerMenuFlow, WithoutSearchWithoutSelectionWithoutCreateBar) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const test::RecordingMetrics metrics;
    auto* content = new TestMenu;
    content->setSearchEnabled(false);
    MenuController* menu = open(content);
    QTest::keyClicks(content, QStringLiteral("b"));
    EXPECT_FALSE(content->isSearching());
    EXPECT_TRUE(metrics.events().empty());

    // Opening the menu selects the first row, so the selection is removed explicitly to show that
    // Return then has nothing to choose.
    content->listView()->selectIndexPath(std::nullopt);
    QTest::keyClick(content, Qt::Key_Return);
    EXPECT_TRUE(content->chosen.isEmpty());

    content->setHasCreateButton(false);
    // Setting the flag is followed by this call to apply it, and the card takes its new height
    // when the posted events are delivered. Without the bar, 440 becomes 400.
    content->updateCreateButton();
    QApplication::sendPostedEvents();
    EXPECT_TRUE(content->buttonContainer()->isHidden());
    EXPECT_EQ(menu->containerView()->height(), 400);
}

// Serves the popup and the menu at once; the "menu" prefix tells their calls apart in the common
// list.
class RecordingPopupDelegate : public VQColorPickerPopupDelegate, public ColorPickerMenuDelegate {
public:
    void colorPickerPopupDidCancel(VQColorPickerPopup*) override { calls << QStringLiteral("cancel"); }
    void colorPickerPopupDidSelect(VQColorPickerPopup*, const QColor& color) override {
        calls << "select " + hexString(color);
    }
    void colorPickerPopupDidChange(VQColorPickerPopup*, const QColor&) override { calls << QStringLiteral("change"); }
    void colorPickerMenuDidSelect(ColorPickerMenu*, const QColor& color) override {
        calls << "menu select " + hexString(color);
    }
    void colorPickerMenuDidChange(ColorPickerMenu*, const QColor&) override { calls << QStringLiteral("menu change"); }
    QStringList calls;
};

using ColorPickerMenuFlow = MenuWindow;

TEST_F(ColorPickerMenuFlow, TheColourChoosesTheType) {
    using Type = VQColorPicker::PickerType;
    struct Case {
        const char* name;
        Type before;
        std::optional<QColor> color;
        Type after;
    };
    const Case cases[] = {
        {"a grey", Type::rgb, QColor(128, 128, 128), Type::grayscale},
        {"a red from HSB", Type::hsb, QColor(255, 97, 97), Type::rgb},
        {"no colour keeps the type", Type::hsb, std::nullopt, Type::hsb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shared picker keeps its type and colour from one case to the next, so both are set
        // before opening. The colour 1, 2, 3 is what a menu without a colour of its own must leave
        // untouched.
        VQColorPicker::shared()->setPickerType(c.before);
        VQColorPicker::shared()->setColor(QColor(1, 2, 3));
        QPointer<MenuController> menu = open(new ColorPickerMenu(c.color, {}));
        EXPECT_EQ(VQColorPicker::shared()->pickerType(), c.after);
        EXPECT_EQ(VQColorPicker::shared()->color(), c.color.value_or(QColor(1, 2, 3)));
        // Tears the card down directly, without waiting for a fade. The flush then destroys the
        // content, and the picker must have left it by then or it would be destroyed as its child.
        menu->tearDown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(VQColorPicker::shared()->parentWidget(), nullptr);  // given back, not destroyed
    }
}

TEST_F(ColorPickerMenuFlow, DoneReportsWithoutClosingEscapeCloses) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RecordingPopupDelegate delegate;
    QStringList completions;
    auto* content =
        new ColorPickerMenu(QColor(255, 97, 97), [&](const QColor& color) { completions << hexString(color); });
    QPointer<MenuController> menu = open(content);
    EXPECT_EQ(VQColorPicker::shared()->parentWidget(), content->contentView());
    EXPECT_EQ(menu->containerView()->width(), 220);
    // Changed after the menu was built with another colour, so the completion can get this green
    // only from the picker itself.
    VQColorPicker::shared()->setColor(QColor(0, 255, 0));  // the picker's colour at Done counts
    QTest::mouseClick(content->doneButton(), Qt::LeftButton);
    EXPECT_EQ(completions, QStringList({"00FF00"}));
    finishFades();
    ASSERT_FALSE(menu.isNull());
    EXPECT_FALSE(menu->isTornDown());

    // Set after Done was pressed, so the empty list at the end speaks for Escape alone: closing
    // that way reports nothing.
    content->setDelegate(&delegate);
    content->setFocus();
    QTest::keyClick(content, Qt::Key_Escape);
    finishFades();
    EXPECT_TRUE(menu->isTornDown());
    EXPECT_EQ(delegate.calls, QStringList());
}

TEST_F(ColorPickerMenuFlow, PopupCancelDoneAndASecondHost) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RecordingPopupDelegate delegate;
    // Returns the popup as a plain pointer, valid while its menu holds it, and the menu as a
    // guarded one, because the checks on it come after the closing.
    const auto openPopup = [&] {
        auto* popup = new VQColorPickerPopup;
        popup->setDelegate(&delegate);
        return std::pair{popup, QPointer<MenuController>(open(popup))};
    };

    auto [cancelled, cancelledMenu] = openPopup();
    EXPECT_EQ(VQColorPicker::shared()->parentWidget(), cancelled->colorPickerContainer());
    QTest::mouseClick(cancelled->cancelButton(), Qt::LeftButton);
    finishFades();
    EXPECT_EQ(delegate.calls, QStringList({"cancel"}));

    delegate.calls.clear();
    auto [done, doneMenu] = openPopup();
    // Opening the second popup moved the shared picker into it, so this sets the colour that its
    // Done button reports.
    VQColorPicker::shared()->setColor(QColor(255, 0, 0));
    QTest::mouseClick(done->doneButton(), Qt::LeftButton);
    finishFades();
    EXPECT_EQ(delegate.calls, QStringList({"select FF0000"}));  // and no cancel
    EXPECT_TRUE(doneMenu->isTornDown());

    delegate.calls.clear();
    auto [taken, takenMenu] = openPopup();
    QWidget other;
    other.resize(300, 400);
    QPushButton otherButton(&other);
    other.show();
    // Opening a colour menu in another window takes the shared picker away from the popup that is
    // still open.
    auto* second = new MenuController(new ColorPickerMenu(std::nullopt, {}));
    second->present(&otherButton, &other);
    // Lets the popup handle the loss of its picker, and the fades then bring its card to the end
    // of its teardown.
    QCoreApplication::processEvents();
    finishFades();
    EXPECT_TRUE(takenMenu->isTornDown());
    EXPECT_EQ(delegate.calls, QStringList());  // losing the picker is no cancel
    // This menu was presented in a local window, so it is torn down before that window goes out of
    // scope.
    second->tearDown();
}

}  // namespace
}  // namespace plimo::app
