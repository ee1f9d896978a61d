/*
 * Checks the toolbar, its items and the overlays opened from it by building real widgets and
 * reading their geometry, colours and callbacks. A test fills the toolbar's public fields, calls
 * reloadItems to bring the child widgets in line with them, and then reads frames after the layout
 * has been activated. Further tests use single items without a toolbar and follow them through
 * typed keys and clicks. The last one runs a whole flow, in which animations move only as the
 * shared test clock is advanced, so each present or dismiss needs enough clock time before its
 * result is read.
 */
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/BannerItem.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/TitleDetailToolbarItem.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQTextField.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// A fixed-size button as an item, so geometry is easy to read.
std::shared_ptr<Toolbar::Item> boxItem(int width, int height) {
    auto item = Toolbar::makeButtonItem(QString());
    item->view()->setFixedSize(width, height);
    return item;
}

// Returns frames in the order of toolbar.items, relative to the toolbar. Activating the layout
// first applies pending geometry at once; otherwise the frames could still be those from before a
// reload or resize, as no event loop runs here.
std::vector<QRect> itemFrames(Toolbar& toolbar) {
    toolbar.layout()->activate();
    std::vector<QRect> frames;
    for (const auto& item : toolbar.items) {
        frames.push_back(item->view()->geometry());
    }
    return frames;
}

TEST(ToolbarLayout, ChainsItemsWithInsetsAndSpacing) {
    Toolbar toolbar;
    toolbar.resize(300, 40);

    toolbar.reloadItems();  // empty
    EXPECT_EQ(toolbar.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(toolbar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).empty());

    // One item with padding 10 starts at x 10 and is centred across the bar: (40 - 20) / 2 gives y
    // 10.
    toolbar.items = {boxItem(30, 20)};
    toolbar.endPadding = Toolbar::Padding::equal(10);
    toolbar.reloadItems();
    EXPECT_EQ(itemFrames(toolbar), (std::vector<QRect>{QRect(10, 10, 30, 20)}));

    // Custom padding is 16 before the first item and 0 after the last. The space starts at 16 + 30
    // + 8 = 54 and the last item at 300 - 40 = 260, so the space has to fill 54 to 252 to leave a
    // gap of 8 on both sides.
    toolbar.items = {boxItem(30, 20), Toolbar::makeFlexibleSpace(), boxItem(40, 24)};
    toolbar.endPadding = Toolbar::Padding::custom(16, 0);
    // The label is a child of the toolbar without being one of its items, so reloadItems has to
    // remove it from the bar while leaving its lifetime to whoever made it.
    auto* foreign = new QLabel(QStringLiteral("owner's"), &toolbar);
    QPointer<QLabel> kept(foreign);
    toolbar.reloadItems();
    std::vector<QRect> frames = itemFrames(toolbar);
    EXPECT_EQ(frames[0], QRect(16, 10, 30, 20));
    EXPECT_EQ(frames[1].left(), 16 + 30 + 8);                // spacing before the space
    // QRect::right() is left + width - 1, so 1 is added to get the first pixel after the space.
    EXPECT_EQ(frames[2].left(), frames[1].right() + 1 + 8);  // and after it
    EXPECT_EQ(frames[2], QRect(300 - 40, 8, 40, 24));        // ends at the right edge
    ASSERT_FALSE(kept.isNull());                             // un-parented, not deleted
    EXPECT_EQ(kept->parent(), nullptr);
    // With no parent left, nothing else frees the label. The ASSERT above returns before this line
    // if it is already gone.
    delete foreign;

    // In a vertical bar the padding and spacing run down the y axis and centring applies to x: (60
    // - 30) / 2 = 15 and (60 - 40) / 2 = 10. The second item starts at 4 + 20 + 8 = 32.
    toolbar.orientation = Toolbar::Orientation::vertical;
    toolbar.items = {boxItem(30, 20), boxItem(40, 24)};
    toolbar.endPadding = Toolbar::Padding::equal(4);
    toolbar.reloadItems();
    toolbar.resize(60, 200);
    frames = itemFrames(toolbar);
    EXPECT_EQ(frames[0], QRect(15, 4, 30, 20));
    EXPECT_EQ(frames[1], QRect(10, 4 + 20 + 8, 40, 24));
}

// A page sets its items again with a new flexible space each time; the space shown
// before has no owner but its item and must go with it, not stay behind unparented.
TEST(ToolbarLayout, AFlexibleSpaceShownBeforeGoesWithItsItem) {
    Toolbar toolbar;
    toolbar.resize(300, 40);
    // This extra reference keeps the item alive when toolbar.items is cleared below, as a page
    // would that reuses its own items.
    const std::shared_ptr<Toolbar::Item> kept = boxItem(30, 20);
    toolbar.items = {Toolbar::makeFlexibleSpace(), kept};
    toolbar.reloadItems();
    // The QPointer turns null when the widget is destroyed, so it can be tested later without
    // touching freed memory.
    const QPointer<QWidget> shownSpace(toolbar.items[0]->view());
    ASSERT_EQ(shownSpace->parent(), &toolbar);

    // Clearing first drops the list's reference to the old space before a new one exists, while
    // the other item survives through the local pointer.
    toolbar.items.clear();
    toolbar.items = {Toolbar::makeFlexibleSpace(), kept};
    toolbar.reloadItems();
    EXPECT_TRUE(shownSpace.isNull());
    const std::vector<QRect> frames = itemFrames(toolbar);
    EXPECT_EQ(frames[1], QRect(300 - 30, 10, 30, 20)) << "the new space takes the room";
    // The reused item must still have its view, and that view must again be a child of the toolbar
    // after the second reload.
    ASSERT_NE(kept->view(), nullptr);
    EXPECT_EQ(kept->view()->parent(), &toolbar);
}

// The same for a button item: a page that makes its items again leaves no button
// of the old ones behind.
TEST(ToolbarLayout, AButtonItemShownBeforeGoesWithItsItem) {
    Toolbar toolbar;
    toolbar.items = {Toolbar::makeButtonItem(QStringLiteral("Share"))};
    toolbar.reloadItems();
    const QPointer<QWidget> shownButton(toolbar.items[0]->view());
    ASSERT_EQ(shownButton->parent(), &toolbar);

    toolbar.items = {Toolbar::makeButtonItem(QStringLiteral("Share"))};
    toolbar.reloadItems();
    // The test runs no event loop before this check, so a button merely queued with deleteLater
    // would still be found.
    EXPECT_TRUE(shownButton.isNull());
    EXPECT_EQ(toolbar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
}

// Compares an item made with a handler to one that wraps a finished button. Clicking the second
// must add nothing to pressed, yet still reach the connection made on the button itself.
TEST(ToolbarLayout, ButtonItemsAnswerOnlyWithAHandler) {
    Toolbar toolbar;
    toolbar.resize(400, 40);
    std::vector<std::string> pressed;
    // The handler dereferences item.identifier, so it needs an item made with an identifier, here
    // "share".
    auto withHandler =
        Toolbar::makeButtonItem(QStringLiteral("Share"), QStringLiteral("share"),
                                [&](Toolbar::Item& item) { pressed.push_back(item.identifier->toStdString()); });
    auto* bare = new VQButton();
    bare->setTitle(QStringLiteral("Bare"));
    int ownClicks = 0;
    // Connected before the button is wrapped, so the count shows that becoming an item does not
    // cut earlier connections.
    QObject::connect(bare, &VQButton::clicked, [&] { ++ownClicks; });
    auto withoutHandler = std::make_shared<Toolbar::Item>(bare, QStringLiteral("bare"));
    toolbar.items = {withHandler, withoutHandler};
    toolbar.reloadItems();
    toolbar.show();
    toolbar.layout()->activate();

    // The cast is unchecked and relies on makeButtonItem creating a VQButton as its view.
    auto* shareButton = static_cast<VQButton*>(withHandler->view());
    EXPECT_EQ(shareButton->height(), 24);
    EXPECT_LE(shareButton->width(), shareButton->sizeHint().width());
    EXPECT_EQ(shareButton->titleColor(), style::mediumTextColor());
    EXPECT_EQ(shareButton->titleHoverColor(), style::accentColor());
    QTest::mouseClick(shareButton, Qt::LeftButton);
    QTest::mouseClick(bare, Qt::LeftButton);
    EXPECT_EQ(pressed, (std::vector<std::string>{"share"}));
    EXPECT_EQ(ownClicks, 1);  // the button keeps its own wiring
}

// Writes every callback into one list, so a single comparison covers the texts, the order and the
// absence of extra calls.
class LoggingSearchDelegate : public QObject, public SearchItemDelegate {
public:
    std::vector<std::string> log;
    SearchItem* item = nullptr;
    void searchItemDidChangeText(SearchItem&, const QString& text) override {
        log.push_back("changed '" + text.toStdString() + "'");
    }
    void searchItemDidPressReturn(SearchItem&) override { log.push_back("return"); }
    void searchItemDidCancel(SearchItem& s) override {
        // Reads the field rather than a passed text, which shows whether it was already emptied
        // when the callback ran.
        log.push_back("did cancel '" + s.textField()->text().toStdString() + "'");
    }
    void searchItemWillCancel(SearchItem& s) override {
        log.push_back("will cancel '" + s.textField()->text().toStdString() + "'");
    }
};

TEST(ToolbarItems, SearchItemTellsItsDelegateOnlyOfTypingAndCancels) {
    QWidget window;
    auto search = std::make_shared<SearchItem>();
    LoggingSearchDelegate delegate;
    search->setDelegate(&delegate);
    search->view()->setParent(&window);
    window.show();
    VQTextField* field = search->textField();
    EXPECT_EQ(search->view()->size(), QSize(184, 24));

    field->setFocus();
    // keyClicks sends one key at a time, so each character gives its own "changed" entry.
    QTest::keyClicks(field, QStringLiteral("  "));
    EXPECT_FALSE(search->cancelButton()->isVisibleTo(search->view()));  // blank text: no clear button
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_TRUE(search->cancelButton()->isVisibleTo(search->view()));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    // Four typed characters give four changes. Escape then reports twice: before clearing, with
    // the text still there, and after it, with an empty field. The clearing itself adds no
    // "changed" entry.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"changed ' '", "changed '  '", "changed '  a'", "changed '  ab'",
                                                      "return", "will cancel '  ab'", "did cancel ''"}));
    EXPECT_FALSE(search->cancelButton()->isVisibleTo(search->view()));

    // Text set or cleared from code updates the clear button but stays silent towards the
    // delegate, so a delegate that sets the text gets no callback from its own change.
    delegate.log.clear();
    search->setText(QStringLiteral("abc"));
    EXPECT_TRUE(search->cancelButton()->isVisibleTo(search->view()));
    search->clear();
    EXPECT_FALSE(search->cancelButton()->isVisibleTo(search->view()));
    EXPECT_TRUE(delegate.log.empty());

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus());

    // Disabling greys the placeholder, while the cancel button stays enabled.
    search->setEnabled(false);
    EXPECT_EQ(field->placeholderColor(), style::lightTextColor());
    EXPECT_TRUE(search->cancelButton()->isEnabled());
    // A QWidget deletes its children when destroyed, so the view is taken out of the window,
    // leaving it to its item.
    search->view()->setParent(nullptr);
}

TEST(ToolbarItems, TitleDetailAndBannerItems) {
    TitleDetailToolbarItem typeItem(QStringLiteral("Type"), QStringLiteral("PNG"));
    typeItem.view()->adjustSize();
    EXPECT_EQ(typeItem.titleLabel()->text(), QStringLiteral("Type:"));
    EXPECT_TRUE(typeItem.titleLabel()->font().bold());
    // The detail starts 2 pixels after the title; the 1 makes up for QRect::right() naming the
    // last pixel inside.
    EXPECT_EQ(typeItem.detailLabel()->geometry().left(), typeItem.titleLabel()->geometry().right() + 1 + 2);
    EXPECT_EQ(typeItem.view()->height(), 30);

    QWidget window;
    int clicks = 0;
    auto clickable = std::make_shared<BannerItem>(QImage(), QStringLiteral("Unable to sync"), style::errorColor(),
                                                  style::accentHoverColor(), [&](Toolbar::Item&) { ++clicks; });
    BannerItem mute(QImage(), QStringLiteral("Released version"), style::infoColor(), style::infoHoverColor());
    // A banner made without a handler has a disabled button.
    EXPECT_FALSE(mute.button()->isEnabled());
    clickable->view()->setParent(&window);
    window.show();
    // A click on the title lands on the button underneath.
    const QPoint onTitle = clickable->titleLabel()->geometry().center();
    // childAt finds visible widgets, so the window has to be shown first.
    QWidget* target = clickable->view()->childAt(onTitle);
    EXPECT_EQ(target, clickable->button());
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, onTitle);
    EXPECT_EQ(clicks, 1);
    clickable->view()->setParent(nullptr);
}

// A user's flow: the toolbar's button asks a question in an alert, then opens a menu card.
TEST(OverlayFlow, ToolbarButtonOpensAnAlertAndThenAMenu) {
    QWidget window;
    window.resize(900, 600);
    auto* toolbar = new Toolbar(&window);
    toolbar->setGeometry(0, 0, 900, 40);
    std::vector<std::string> chosen;
    QPointer<AlertController> alert;
    // Each press builds a new alert and points the QPointer at it, so later lines address the
    // latest one. The captured locals must outlive the button's handler.
    auto ask = [&](Toolbar::Item&) {
        alert = new AlertController(QStringLiteral("Remove?"), StyledText("The asset files go."));
        alert->addAction(QStringLiteral("Cancel"), AlertAction::Style::cancel,
                         [&](AlertAction&, bool) { chosen.push_back("Cancel"); });
        alert->addAction(QStringLiteral("Continue"), AlertAction::Style::defaultStyle,
                         [&](AlertAction&, bool) { chosen.push_back("Continue"); });
        alert->present(&window);
    };
    toolbar->items = {Toolbar::makeFlexibleSpace(), Toolbar::makeButtonItem(QStringLiteral("Remove"), {}, ask)};
    toolbar->endPadding = Toolbar::Padding::equal(16);
    toolbar->reloadItems();
    window.show();
    QWidget* removeButton = toolbar->items[1]->view();
    // Moves the clock in frame-sized steps, so animations pass through their frames without real
    // waiting.
    const auto advance = [](double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); };

    QTest::mouseClick(removeButton, Qt::LeftButton);
    ASSERT_FALSE(alert.isNull());
    advance(2);
    QPointer<ModalController> modal = alert->parentModalController();
    ASSERT_TRUE(modal && modal->shown());
    // Right moves the choice to the second button and Return triggers it, so the handler for
    // Continue runs and the one for Cancel does not.
    QTest::keyClick(alert, Qt::Key_Right);
    QTest::keyClick(alert, Qt::Key_Return);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Continue"}));
    advance(0.5);
    EXPECT_LT(modal->containerView()->geometry().bottom(), 0);  // slid out above the window
    EXPECT_FALSE(modal->isVisible());

    // A second press works only if the first modal no longer covers the button. Escape then runs
    // the handler of the action with the cancel style.
    QTest::mouseClick(removeButton, Qt::LeftButton);
    advance(2);
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_EQ(chosen, (std::vector<std::string>{"Continue", "Cancel"}));
    advance(0.5);

    auto* list = new QWidget();
    list->setFixedSize(160, 120);
    QPointer<MenuController> menu = new MenuController(list);
    menu->present(removeButton, &window, MenuController::Option::below | MenuController::Option::alignRight);
    advance(0.3);
    const QRect card = menu->containerView()->geometry();
    // The button's geometry is relative to the toolbar, which sits at the window's origin, so it
    // can be compared directly with the card.
    EXPECT_EQ(card.top(), removeButton->geometry().bottom() + 1);
    EXPECT_EQ(card.right(), removeButton->geometry().right());
    int completions = 0;
    // The card ends at the button's right edge, near x 884, so x 100 is well clear of it. The
    // click goes to whatever widget covers that point, with the point mapped into its coordinates.
    QWidget* beside = window.childAt(QPoint(100, 300));
    QTest::mouseClick(beside, Qt::LeftButton, Qt::NoModifier, beside->mapFrom(&window, QPoint(100, 300)));
    menu->dismiss(true, [&] { ++completions; });  // already closing: ignored
    advance(0.3);
    EXPECT_TRUE(menu->isTornDown());
    // The ignored dismiss also drops its completion, even once the menu has finished closing.
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace plimo::app
