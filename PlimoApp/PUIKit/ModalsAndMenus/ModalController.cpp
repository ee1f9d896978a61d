/*
 * Slides a card in from above the host's top edge over a veil, and back up on dismissal. The
 * card's vertical place is one number, top_: the animations change it through setTop(), and
 * layoutCard() turns it into a frame using cardRect() and cardHeight(). present() installs the
 * content and starts the spring; dismiss() starts the slide up, whose completion calls
 * finishDismissal() to hide the modal, report the end and delete it. presented_, dismissing_ and
 * dismissed_ are never reset here, so one modal serves one presentation.
 */
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/BlockView.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/FloatingCard.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/PUIKit/SpringAnimation.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {
namespace {

const QString kTopAnimationKey = QStringLiteral("TopAnim");
// Off the top of the window by this much beyond the card's own height.
constexpr double kModalOffscreenGap = 30;

QColor modalVeilColor() { return QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.8f); }

}  // namespace

ModalController::ModalController()
    : backdrop_(new BlockView(this)),
      card_(makeFloatingCard(this)),
      container_(card_.container),
      contentView_(card_.content) {
    // Without this Qt would not deliver drags here and would offer them to the host beneath.
    setAcceptDrops(true);
    contentView_->installEventFilter(this);
    backdrop_->onClick = [self = QPointer<ModalController>(this)](QMouseEvent& event) {
        if (self) {
            self->backgroundClicked(event);
        }
    };
}

ModalController::~ModalController() = default;

QRect ModalController::cardRect(double hostWidth, double maxWidth, double top, int height) {
    // A host narrower than its two side margins gives width 0, not a negative one. With a host of
    // 1000 and a maximum of 600, where the margins leave room, the card is 600 wide at x 200.
    const double width = std::max(0.0, std::min(maxWidth, hostWidth - 2 * kSideMargin));
    const double x = (hostWidth - width) / 2;
    return QRect(qRound(x), qRound(top), qRound(width), height);
}

int ModalController::cardHeight(int width) const {
    QLayout* layout = container_->layout();
    layout->activate();
    // Content such as wrapped text grows taller as it gets narrower, so its height has to be asked
    // for the actual width.
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

void ModalController::layoutCard() {
    backdrop_->setGeometry(rect());
    // Height 0 is a placeholder: the real height depends on the width that cardRect() works out,
    // so it is filled in below.
    const QRect frame = cardRect(width(), maxWidth_, top_, 0);
    const QRect old = container_->geometry();
    container_->setGeometry(frame.x(), frame.y(), frame.width(), cardHeight(frame.width()));
    // The shadow lies outside the card: both its old and its new place need paint.
    update(shadow_.area(old).united(shadow_.area(container_->geometry())));
}

void ModalController::setMaxWidthConstraint(double width) {
    maxWidth_ = width;
    layoutCard();
}

void ModalController::setVeilColor(const QColor& color) {
    veil_ = color;
    update();
}

void ModalController::setTop(double top) {
    top_ = top;
    layoutCard();
}

void ModalController::present(ModalContentController* content, QWidget* host) {
    loadViewIfNeeded();
    // A refused call leaves presented_ false, so the same modal can be presented later, for
    // instance once the host's window is visible.
    if (!content || !host || !host->window()->isVisible() || presented_) {
        return;
    }
    presented_ = true;
    content_ = content;
    // Set before the delegate is told, so parentModalController() already answers inside that
    // call.
    content->modal_ = this;
    if (ModalControllerDelegate* delegate = content->delegate()) {
        delegate->modalControllerWillPresent(*this);
    }
    contentView_->layout()->addWidget(content);
    // A panel that was hidden explicitly would stay hidden when its parent is shown.
    content->show();

    host_ = host;
    setParent(host);
    setGeometry(host->rect());
    host->installEventFilter(this);
    show();
    raise();

    content->modalWillPresent();
    // The hook may have changed the content, and the spring's start below is computed from the
    // container's height, so the card is measured again first.
    layoutCard();

    // A card 400 high starts at -430, wholly above the host, and comes to rest at kTopOffset.
    auto spring = std::make_unique<SpringAnimation>(-container_->height() - kModalOffscreenGap, kTopOffset);
    spring->onStart = [this] { animateBackgroundColor(this, modalVeilColor(), kVeilDuration); };
    spring->onReachedTarget = [this] {
        // dismiss() has cleared shown_, and a spring that reaches its target late must not set it
        // again.
        if (!dismissing_) {
            shown_ = true;
        }
    };
    spring->completion = [this](bool finished) {
        // A slide-in cut short by dismissal presents nothing more.
        if (finished && !dismissing_ && content_) {
            content_->modalDidPresent();
        }
    };
    // Each step goes through setTop(), so the card is laid out and the shadow's old and new areas
    // are repainted as it moves.
    AnimationEngine::shared().add(
        this, kTopAnimationKey, [this] { return QVariant(top_); }, [this](const QVariant& v) { setTop(v.toDouble()); },
        std::move(spring));
}

void ModalController::dismiss() {
    if (!presented_ || dismissing_) {
        return;
    }
    dismissing_ = true;
    shown_ = false;
    // The content is held weakly and may have been deleted while the modal was up.
    if (ModalControllerDelegate* delegate = content_ ? content_->delegate() : nullptr) {
        delegate->modalControllerWillDismiss(*this);
    }
    // Measured now, not at presentation, so a card that has grown from 400 to 500 in the meantime
    // leaves to -530 and clears the edge.
    auto slide =
        std::make_unique<BasicAnimation>(std::nullopt, -contentView_->height() - kModalOffscreenGap, kSlideOutDuration);
    slide->onStart = [this] { animateBackgroundColor(this, QColor(), kVeilDuration); };
    // The modal is a child of the host and can be deleted with it during the slide; the guard then
    // skips the call.
    slide->completion = [self = QPointer<ModalController>(this)](bool) {
        if (self) {
            self->finishDismissal();
        }
    };
    AnimationEngine::shared().add(
        this, kTopAnimationKey, [this] { return QVariant(top_); }, [this](const QVariant& v) { setTop(v.toDouble()); },
        std::move(slide));
}

void ModalController::finishDismissal() {
    if (dismissed_) {
        return;
    }
    dismissed_ = true;
    if (host_) {
        host_->removeEventFilter(this);
    }
    hide();
    if (content_) {
        // Asked for again, since the delegate or the content may have gone during the slide. The
        // delegate hears of the end before the content does.
        if (ModalControllerDelegate* delegate = content_->delegate()) {
            delegate->modalControllerDidDismiss(*this);
        }
        content_->modalDidDismiss();
    }
    // This is reached from the slide's completion, so the object must outlive the current call.
    // Content still in the card is deleted with it.
    deleteLater();
}

void ModalController::backgroundClicked(QMouseEvent& event) {
    const QPoint point = contentView_->mapFromGlobal(event.globalPosition().toPoint());
    if (contentView_->rect().contains(point) || !content_) {
        return;
    }
    // Unlike a menu, the modal does not close by itself here: the panel decides, and its default
    // hook does nothing.
    content_->modalBackgroundClicked(event);
}

bool ModalController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) {
        // A changed size brings on resizeEvent(), which lays out the backdrop and the card.
        setGeometry(host_->rect());
    } else if (watched == contentView_ && event->type() == QEvent::LayoutRequest) {
        layoutCard();
    }
    return Controller::eventFilter(watched, event);
}

void ModalController::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (veil_.isValid() && veil_.alpha() > 0) {
        painter.fillRect(rect(), veil_);
    }
    // Painted after the veil so that the shadow lies on top of it; the card, a child widget, is
    // then drawn over both.
    shadow_.paint(painter, container_->geometry());
}

void ModalController::resizeEvent(QResizeEvent* event) {
    Controller::resizeEvent(event);
    layoutCard();
}

// Presses on the card that no control took stop here, short of the host.
void ModalController::mousePressEvent(QMouseEvent* event) { event->accept(); }
void ModalController::wheelEvent(QWheelEvent* event) { event->accept(); }

// Drags over the card stop here too, refused.
void ModalController::dragEnterEvent(QDragEnterEvent* event) {
    // Accepting keeps Qt from offering the drag to the host, while the ignore action tells the
    // drag's source that nothing can be dropped.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

void ModalController::dropEvent(QDropEvent* event) { event->ignore(); }

}  // namespace plimo::app
