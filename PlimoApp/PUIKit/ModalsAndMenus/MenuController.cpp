/*
 * Places a card beside a source widget and takes it through one life: present(), dismiss() and
 * tearDown(). present() lays the menu over the window's content and installs event filters; moves
 * and resizes of the source, resizes of the parent and layout changes in the card then lead to
 * updatePosition(), which gets the frame from place(). An animated dismissal fades first and tears
 * down afterwards, while a source that goes away tears down directly. dismissing_ keeps a second
 * dismiss() out during the fade, and tornDown_ lets the final work run once.
 */
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/BlockView.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuContentController.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {
namespace {

const QString kMenuFadeKey = QStringLiteral("Fade");

// `height` is the card's, not the source's. For a source at top 100, 20 high, and a card 60 high:
// alignTop gives 100, topPlusHeight 160, centerVertically 80, above 40 and otherwise 120.
int menuTop(MenuController::Options options, const QRect& s, int height) {
    using O = MenuController::Option;
    if (options.testFlag(O::alignTop)) {
        return s.top();
    }
    if (options.testFlag(O::topPlusHeight)) {
        return s.top() + height;
    }
    if (options.testFlag(O::centerVertically)) {
        return qRound(s.top() + s.height() / 2.0 - height * 0.5);
    }
    if (options.testFlag(O::above)) {
        return s.top() - height;
    }
    // Top plus height, because QRect::bottom() is one pixel less and the card would overlap the
    // source.
    return s.top() + s.height();
}

// For a source at left 200, 50 wide, and a card 120 wide: alignRight gives 130, toTheRight 250,
// centerHorizontally 165, toTheLeft 80 and otherwise 200.
int menuLeft(MenuController::Options options, const QRect& s, int width) {
    using O = MenuController::Option;
    if (options.testFlag(O::alignRight)) {
        return s.left() + s.width() - width;
    }
    if (options.testFlag(O::toTheRight)) {
        return s.left() + s.width();
    }
    if (options.testFlag(O::centerHorizontally)) {
        return qRound(s.left() + s.width() / 2.0 - width * 0.5);
    }
    if (options.testFlag(O::toTheLeft)) {
        return s.left() - width;
    }
    return s.left();
}

// Pushes `position` back inside [low, high − size]; the low edge wins when both cannot hold.
int keptInside(int position, int size, int low, int high) { return std::max(low, std::min(position, high - size)); }

}  // namespace

void MenuContentController::menuClickedOutside(QMouseEvent& /*event*/) {
    if (MenuController* menu = parentMenuController()) {
        menu->dismiss(true);
    }
}

QRect MenuController::place(Options options, const QRect& source, const QSize& cardSize, const QSize& parentSize,
                            const QMargins& insets) {
    // In a parent 400 wide with insets of 8, a card 120 wide wanted at 350 moves to 272 (392 -
    // 120). One 390 wide would land at 2, so the left inset wins and it stays at 8.
    const int left = keptInside(menuLeft(options, source, cardSize.width()), cardSize.width(), insets.left(),
                                parentSize.width() - insets.right());
    const int top = keptInside(menuTop(options, source, cardSize.height()), cardSize.height(), insets.top(),
                               parentSize.height() - insets.bottom());
    return QRect(QPoint(left, top), cardSize);
}

MenuController::MenuController(QWidget* content)
    : backdrop_(new BlockView(this)),
      card_(makeFloatingCard(this)),
      container_(card_.container),
      contentView_(card_.content),
      fade_(installFadeEffect(this)),
      content_(content) {
    if (content) {
        // The layout makes the content a child of the card, so it is deleted along with the menu.
        contentView_->layout()->addWidget(content);
    }
    contentView_->installEventFilter(this);
    backdrop_->onClick = [self = QPointer<MenuController>(this)](QMouseEvent& event) {
        if (self) {
            self->backgroundClicked(event);
        }
    };
}

MenuController::~MenuController() = default;

double MenuController::opacity() const { return fade_->opacity(); }

MenuContentController* MenuController::menuContent() const {
    // The interface is no QObject, hence dynamic_cast. The result is null both for a plain widget
    // and for content already deleted.
    return dynamic_cast<MenuContentController*>(content_.data());
}

void MenuController::present(QWidget* source, QWidget* in, Options options) {
    // A set parentView_ marks a menu already presented, so a second call changes nothing.
    if (!source || !in || parentView_ || tornDown_) {
        return;
    }
    QWidget* window = in->window();
    // Read before the menu is shown, as the menu or its content may take the focus below;
    // handFocusBack() returns it here.
    focusBefore_ = window->focusWidget();
    auto* mainWindow = qobject_cast<QMainWindow*>(window);
    // In a main window the menu covers only the central widget, so tool bars and the status bar
    // stay uncovered.
    parentView_ = mainWindow && mainWindow->centralWidget() ? mainWindow->centralWidget() : window;
    options_ = options;
    source_ = source;
    if (MenuContentController* content = menuContent()) {
        // menu_ is set only after this hook, so content must use the argument here and not
        // parentMenuController().
        content->willMoveToMenu(this);
        content->menu_ = this;
    }
    // setParent() hides a widget, which is why show() has to follow.
    setParent(parentView_);
    setGeometry(parentView_->rect());
    backdrop_->setGeometry(rect());
    parentView_->installEventFilter(this);
    source->installEventFilter(this);
    // QPointers are cleared before destroyed() is emitted, so tearDown() finds source_ null and
    // leaves the dying widget alone.
    connect(source, &QObject::destroyed, this, [this] { tearDown(); });
    show();
    raise();
    updatePosition();
    if (MenuContentController* content = menuContent()) {
        content->didMoveToMenu();
    }
    if (!holdsFocus()) {
        // No focus policy of its own: a press on the card must not take the focus
        // from a field in it.
        setFocus(Qt::PopupFocusReason);
    }
    fade_->setOpacity(0);
    AnimationEngine::shared().add(fade_, kMenuFadeKey, "opacity",
                                  std::make_unique<BasicAnimation>(0.0, 1.0, kFadeDuration));
}

void MenuController::updatePosition() {
    if (!source_ || !parentView_ || tornDown_) {
        return;
    }
    QLayout* layout = container_->layout();
    // Brings a stale layout up to date, so that the size hint counts the content's latest change.
    layout->activate();
    const QSize cardSize = layout->totalSizeHint();
    // mapTo() requires parentView_ to be an ancestor of the source, so the source must lie within
    // the content of the window given to present().
    const QRect source(source_->mapTo(parentView_, QPoint(0, 0)), source_->size());
    const QRect old = container_->geometry();
    container_->setGeometry(place(options_, source, cardSize, parentView_->size(), windowInsets_));
    // The shadow lies outside the card: both its old and its new place need paint.
    update(shadow_.area(old).united(shadow_.area(container_->geometry())));
}

void MenuController::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    shadow_.paint(painter, container_->geometry());
}

void MenuController::dismiss(bool animated, std::function<void()> completion) {
    if (dismissing_ || tornDown_) {
        return;
    }
    dismissing_ = true;
    if (!animated) {
        tearDown(std::move(completion));
        return;
    }
    // At once, not after the fade: a second Escape goes to the menu or page beneath.
    handFocusBack();
    // Kept in a member, not in the fade's closure, so it still runs if the source disappears in
    // mid-fade and tearDown() comes from there.
    pendingCompletion_ = std::move(completion);
    auto fadeOut = std::make_unique<BasicAnimation>(std::nullopt, 0.0, kFadeDuration);
    fadeOut->completion = [self = QPointer<MenuController>(this)](bool) {
        if (self) {
            self->tearDown();
        }
    };
    AnimationEngine::shared().add(fade_, kMenuFadeKey, "opacity", std::move(fadeOut));
}

void MenuController::tearDown(std::function<void()> completion) {
    if (tornDown_) {
        return;
    }
    // Both flags are set before any outside code can run: hiding, focus changes and completions
    // may call back into the menu and must find it finished.
    tornDown_ = true;
    dismissing_ = true;
    UIClock::current().cancel(replaceTimer_);
    if (source_) {
        source_->removeEventFilter(this);
        disconnect(source_, nullptr, this, nullptr);
    }
    if (parentView_) {
        parentView_->removeEventFilter(this);
    }
    // Before hiding: a hidden widget that holds the focus passes it on to the next in
    // the tab chain, while the widget the user left for the menu is where it belongs.
    handFocusBack();
    hide();
    // Deletion waits for the event loop, because this may be running inside the menu's own event
    // handler. The completions below therefore still find the object alive.
    deleteLater();
    if (completion) {
        completion();
    }
    // Emptied before the call, so the closure cannot be run from the member again.
    if (auto pending = std::exchange(pendingCompletion_, {})) {
        pending();
    }
}

void MenuController::backgroundClicked(QMouseEvent& event) {
    // Once the content has been deleted nobody is left to decide, so a press on the backdrop
    // closes the menu.
    if (!content_) {
        dismiss(true);
        return;
    }
    const QPoint point = contentView_->mapFromGlobal(event.globalPosition().toPoint());
    if (contentView_->rect().contains(point)) {
        return;
    }
    if (MenuContentController* content = menuContent()) {
        content->menuClickedOutside(event);
    } else {
        dismiss(true);
    }
}

bool MenuController::holdsFocus() const {
    // The window's focusWidget() is also set while the window is inactive, so the answer does not
    // depend on which window is active.
    const QWidget* focused = window()->focusWidget();
    return focused != nullptr && (focused == this || isAncestorOf(focused));
}

void MenuController::handFocusBack() {
    // Focus that has already moved elsewhere is left there. This also makes the second call, from
    // tearDown() after a fade, harmless to a field the user has since chosen.
    if (!holdsFocus()) {
        return;
    }
    if (focusBefore_ && focusBefore_->isVisible()) {
        focusBefore_->setFocus(Qt::PopupFocusReason);
    } else {
        window()->focusWidget()->clearFocus();
    }
}

bool MenuController::event(QEvent* event) {
    // Escape belongs to the topmost menu: it is not left to a window shortcut (a panel's
    // close button) that would close what lies under the menu.
    if (event->type() == QEvent::ShortcutOverride && !dismissing_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Accepting the override makes Qt send the key as an ordinary press, which
            // keyPressEvent() turns into a dismissal.
            event->accept();
            return true;
        }
    }
    return Controller::event(event);
}

void MenuController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        dismiss(true);
        event->accept();
        return;
    }
    Controller::keyPressEvent(event);
}

bool MenuController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == source_ && !tornDown_) {
        switch (event->type()) {
        case QEvent::Hide:
        case QEvent::ParentChange:
            // The source left its window: the menu goes at once, without a fade.
            tearDown();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Each change restarts the wait, so a burst gives one placement: moves at 0, 0.05 and
            // 0.08 s place the card at 0.18 s.
            UIClock::current().cancel(replaceTimer_);
            replaceTimer_ = UIClock::current().singleShot(kReplaceDelay, this, [this] { updatePosition(); });
            break;
        default: break;
        }
    } else if (watched == parentView_ && event->type() == QEvent::Resize) {
        // No layout manages the menu or its backdrop, so both are resized by hand before the card
        // is placed in the new size.
        setGeometry(parentView_->rect());
        backdrop_->setGeometry(rect());
        updatePosition();
    } else if (watched == contentView_ && event->type() == QEvent::LayoutRequest) {
        // The content's size hints changed; the card has to be measured and placed again.
        updatePosition();
    }
    return Controller::eventFilter(watched, event);
}

// Presses and wheels on the card that nothing took stop here.
void MenuController::mousePressEvent(QMouseEvent* event) { event->accept(); }
void MenuController::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace plimo::app
