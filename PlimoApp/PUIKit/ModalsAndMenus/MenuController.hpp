// Shows a widget as a pop-up card anchored to a source view: the kit's own menus
// and popovers. The card (white, rounded, soft shadow) sits over a backdrop that
// covers the window's content and swallows clicks; it is placed by place() from
// the options, stays windowInsets inside the window, follows the source 0.1 s
// after the source moves or resizes, and fades in and out over 0.25 s.
//
// It closes when the content (or a caller) dismisses it, on a press beside the
// card (through the content's menuClickedOutside), on Escape, and at once, without
// a fade, when the source is hidden, leaves its parent or is destroyed. Dismissal
// happens once: a later dismiss() is ignored, and the completion given runs exactly
// once. A torn-down menu deletes itself (later, from the event loop) with its content.
//
// The menu takes the keyboard focus when shown (unless its content took it), so the
// topmost menu hears Escape before the page and before window shortcuts; a menu that
// goes while it holds the focus hands it back to the widget that had it before.
//
// GUI thread only. One presentation per menu.
#pragma once

#include <QFlags>
#include <QMargins>
#include <QPointer>
#include <functional>

#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"

class QGraphicsOpacityEffect;

namespace plimo::app {

class BlockView;
class MenuContentController;
class VQView;

class MenuController : public Controller {
    Q_OBJECT

public:
    // One vertical and one horizontal placement; within a group the first bit in
    // the order listed wins, and none set means below and alignLeft.
    enum class Option {
        alignTop = 1,
        topPlusHeight = 2,
        centerVertically = 4,
        above = 8,
        below = 16,
        alignLeft = 32,
        alignRight = 64,
        centerHorizontally = 128,
        toTheRight = 256,
        toTheLeft = 512,
    };
    Q_DECLARE_FLAGS(Options, Option)

    static constexpr double kFadeDuration = 0.25;
    static constexpr double kReplaceDelay = 0.1;

    // The card's frame for a card of `cardSize` at `source`, both in the
    // coordinates of a parent of `parentSize`, kept `insets` inside it. A card that
    // does not fit keeps its left and top insets.
    static QRect place(Options options, const QRect& source, const QSize& cardSize, const QSize& parentSize,
                       const QMargins& insets);

    // Takes `content` over (it may implement MenuContentController).
    explicit MenuController(QWidget* content);
    ~MenuController() override;

    // Shows the card over the content of `in`'s window, anchored to `source`.
    void present(QWidget* source, QWidget* in, Options options = {});
    // Fades out (or not) and tears down; `completion` runs after the fade, or at
    // once when not animated. Ignored once dismissal has begun.
    void dismiss(bool animated, std::function<void()> completion = {});
    // Removes the menu at once; the completion runs now (and a pending dismissal's
    // too). Nothing happens once torn down.
    void tearDown(std::function<void()> completion = {});

    QMargins windowInsets() const { return windowInsets_; }
    void setWindowInsets(const QMargins& insets) { windowInsets_ = insets; }
    Options options() const { return options_; }

    QWidget* contentController() const { return content_.data(); }
    QWidget* containerView() const { return container_; }
    VQView* contentView() const { return contentView_; }
    bool isTornDown() const { return tornDown_; }
    double opacity() const;

    // Places the card again from the source's current frame.
    void updatePosition();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void backgroundClicked(QMouseEvent& event);
    MenuContentController* menuContent() const;
    bool holdsFocus() const;
    void handFocusBack();

    BlockView* backdrop_;
    FloatingCard card_;
    CardShadow shadow_;
    QWidget* container_;
    VQView* contentView_;
    QGraphicsOpacityEffect* fade_;
    QPointer<QWidget> content_;
    QPointer<QWidget> source_;
    QPointer<QWidget> parentView_;
    QPointer<QWidget> focusBefore_;  // had the focus when the menu was presented
    QMargins windowInsets_{8, 8, 8, 8};
    Options options_;
    UIClock::TimerId replaceTimer_ = 0;
    std::function<void()> pendingCompletion_;
    bool dismissing_ = false;
    bool tornDown_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MenuController::Options)

}  // namespace plimo::app
