// Shows a panel over a window: a full-size backdrop over the host that swallows
// every click, wheel and drag, veiled in translucent white, and a white rounded
// card that springs down from above the window and slides back up when dismissed.
//
// The card is min(maxWidthConstraint, host width − 32) wide, centred, as high as
// the panel asks for that width; its top springs ("TopAnim", speed 12, bounciness
// 4) to 44 below the host's top. shown() turns true when the spring first reaches
// its end and false as soon as dismissal begins.
//
// Dismissal happens once: a second dismiss() while the card slides out is ignored,
// and removal, modalControllerDidDismiss and modalDidDismiss() run exactly once,
// whether the slide-out ran to its end or was cut. The modal then deletes itself
// and its panel (later, from the event loop).
//
// A modal serves one presentation. Until present() installs it, its creator owns
// it; from then on the host does. GUI thread only.
#pragma once

#include <QColor>
#include <QPointer>

#include "PlimoApp/PUIKit/Controller.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"

namespace plimo::app {

class BlockView;
class ModalContentController;
class VQView;

class ModalController : public Controller {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ veilColor WRITE setVeilColor)

public:
    static constexpr double kDefaultMaxWidth = 500;
    static constexpr double kSideMargin = 16;
    static constexpr double kTopOffset = 44;
    static constexpr double kSlideOutDuration = 0.3;
    static constexpr double kVeilDuration = 0.2;

    ModalController();
    ~ModalController() override;

    // Installs `content` over `host` and slides it in. Does nothing at all (no hook,
    // no delegate call) when `host` is not in a visible window; the caller then
    // still owns both this modal and `content`.
    void present(ModalContentController* content, QWidget* host);
    // Slides the card out and removes the modal. Ignored when not presented or
    // when dismissal has begun.
    void dismiss();

    bool shown() const { return shown_; }
    bool isDismissing() const { return dismissing_; }
    ModalContentController* contentController() const { return content_.data(); }

    double maxWidthConstraint() const { return maxWidth_; }
    // Panels may lower (or raise) the card's maximum width; the card follows at once.
    void setMaxWidthConstraint(double width);

    // The card's outer view (it carries the shadow) and the white card inside it.
    QWidget* containerView() const { return container_; }
    VQView* contentView() const { return contentView_; }
    BlockView* backdrop() const { return backdrop_; }

    QColor veilColor() const { return veil_; }
    void setVeilColor(const QColor& color);

    // The card's top in host coordinates, driven by the slide animations.
    double top() const { return top_; }

    // The card's rectangle in a host `hostWidth` wide for a card `height` high.
    static QRect cardRect(double hostWidth, double maxWidth, double top, int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutCard();
    int cardHeight(int width) const;
    void setTop(double top);
    void backgroundClicked(QMouseEvent& event);
    void finishDismissal();

    BlockView* backdrop_;
    FloatingCard card_;
    CardShadow shadow_;
    QWidget* container_;
    VQView* contentView_;
    QPointer<ModalContentController> content_;
    QPointer<QWidget> host_;
    QColor veil_;
    double maxWidth_ = kDefaultMaxWidth;
    double top_ = -1000;
    bool presented_ = false;
    bool shown_ = false;
    bool dismissing_ = false;
    bool dismissed_ = false;
};

}  // namespace plimo::app
