/*
 * Lays a sheet over a view, keeps it the view's size and fades it through an opacity effect. The
 * sheet is built hidden and without a parent; show() makes it a child of the covered view and
 * listens for that view's resizes. Both ways of dismissing it end in remove(), which stops
 * listening, hides the sheet and queues its deletion, so an overlay serves once and pointers to it
 * must not be kept afterwards.
 */
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"

namespace plimo::app {
namespace {

constexpr int kOverlayRingSide = 50;
constexpr int kOverlayRingRise = 30;
constexpr int kOverlaySideMargin = 12;
const QString kOverlayFadeKey = QStringLiteral("Fade");

QLabel* makeOverlayLabel(QWidget* parent, const QString& text, const QColor& color) {
    auto* label = new QLabel(text, parent);
    styleText(*label, 15, false, color);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Markup in a caller's title or detail is shown as typed, not rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

LoadingOverlay::LoadingOverlay(const QString& title, const QString& detail)
    : progressView_(new VQProgressView(this)),
      // Dark text: the sheet is white.
      titleLabel_(makeOverlayLabel(this, title, style::darkTextColor())),
      detailLabel_(makeOverlayLabel(this, detail, style::mediumTextColor())),
      fade_(installFadeEffect(this)) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // reach mouseMoveEvent.
    setMouseTracking(true);
    progressView_->setIndeterminateTint(style::accentColor());
    progressView_->setProgressTint(style::accentColor());
    progressView_->setLineWidth(2);
    progressView_->setIndeterminateIndicatorSize(0.7);
    QWidget::hide();
}

double LoadingOverlay::opacity() const { return fade_->opacity(); }

void LoadingOverlay::show(QWidget* view, bool animated, bool startAnimating) {
    if (!view) {
        return;
    }
    // Set before the sheet becomes visible, so that an animated show does not flash at full
    // strength first.
    fade_->setOpacity(animated ? 0 : 1);
    covered_ = view;
    // Changing the parent hides a widget, so QWidget::show() has to come after this. The covered
    // view now owns the sheet and deletes it with itself.
    setParent(view);
    setGeometry(view->rect());
    view->installEventFilter(this);
    QWidget::show();
    raise();
    if (startAnimating) {
        progressView_->startAnimating(true);
    }
    if (animated) {
        AnimationEngine::shared().add(fade_, kOverlayFadeKey, "opacity",
                                      std::make_unique<BasicAnimation>(std::nullopt, 1.0, kFadeDuration));
    }
}

void LoadingOverlay::dismiss(bool animated) {
    if (!animated) {
        remove();
        return;
    }
    auto fadeOut = std::make_unique<BasicAnimation>(std::nullopt, 0.0, kFadeDuration);
    // The flag is ignored, so the sheet is removed whatever it says. The QPointer covers the case
    // where the sheet was destroyed, for example with its covered view, before the fade ended.
    // Until then the sheet stays up and keeps taking the mouse.
    fadeOut->completion = [self = QPointer<LoadingOverlay>(this)](bool) {
        if (self) {
            self->remove();
        }
    };
    AnimationEngine::shared().add(fade_, kOverlayFadeKey, "opacity", std::move(fadeOut));
}

void LoadingOverlay::remove() {
    if (covered_) {
        covered_->removeEventFilter(this);
    }
    QWidget::hide();
    // Deferred, because remove() can run inside the completion of an animation on this widget's
    // own effect.
    deleteLater();
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == covered_ && event->type() == QEvent::Resize) {
        setGeometry(covered_->rect());
    }
    return QWidget::eventFilter(watched, event);
}

// At 300 by 200 the ring's top is 100 - 30 - 25 = 45 and its left 125. QRect::bottom() then gives
// 94, the last pixel inside, hence the + 1: the title starts at 107.
void LoadingOverlay::resizeEvent(QResizeEvent* /*event*/) {
    const int centreY = height() / 2;
    progressView_->setGeometry((width() - kOverlayRingSide) / 2, centreY - kOverlayRingRise - kOverlayRingSide / 2,
                               kOverlayRingSide, kOverlayRingSide);
    const int textWidth = std::max(0, width() - 2 * kOverlaySideMargin);
    const int titleTop = progressView_->geometry().bottom() + 1 + 12;
    const int titleHeight = titleLabel_->sizeHint().height();
    titleLabel_->setGeometry(kOverlaySideMargin, titleTop, textWidth, titleHeight);
    detailLabel_->setGeometry(kOverlaySideMargin, titleTop + titleHeight + 4, textWidth,
                              detailLabel_->sizeHint().height());
}

void LoadingOverlay::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), style::overlayColor());
}

// Nothing under the sheet hears the mouse.
void LoadingOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
// Accepting ends the event here; an ignored one would pass up to the parent, which is the covered
// view.
void LoadingOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void LoadingOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void LoadingOverlay::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void LoadingOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace plimo::app
