/*
 * Opens and closes a status strip by animating its own fixed height. start() and stop() flip the
 * running flag, set the message, ring and icon, and hand a target height to the animation engine,
 * which writes it back through the barHeight property. An animated stop leaves the strip open for
 * a delay and closes it from a timer, which looks at the flag again when it fires. Colours come
 * from the current theme and are set apart from this cycle.
 */
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"

#include <QApplication>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQIconView.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {
namespace {

constexpr int kLoadingBoxHeight = 24;
constexpr int kLoadingBoxInset = 8;
constexpr int kLoadingRingSide = 14;
constexpr int kLoadingRingLeft = 12;
// Share of the ring drawn while work runs; stop() sets it to 1 to close the ring around the result
// icon.
constexpr double kSpinningArc = 0.6;

}  // namespace

LoadingBar::LoadingBar(QWidget* parent)
    : VQBorderView(parent),
      containerView_(new VQView(this)),
      label_(new VQLabel(QStringLiteral("Updating"), containerView_)),
      activityIndicator_(new VQProgressView(containerView_)),
      iconView_(new VQIconView(containerView_)) {
    // Begins closed, in step with the initial barHeight_ of 0.
    setFixedHeight(0);
    containerView_->setCornerRadius(2);
    containerView_->setBackgroundColor(style::fillColor());
    QFont font = QApplication::font();
    font.setPixelSize(11);
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, style::darkTextColor());
    label_->setPalette(palette);
    activityIndicator_->setLineWidth(1);
    activityIndicator_->setIndeterminateTint(style::accentColor());
    activityIndicator_->setIndeterminateIndicatorSize(kSpinningArc);
    activityIndicator_->setProgress(-1);
    iconView_->setIconSize(QSizeF(9, 9));
    iconView_->setTintColor(style::accentColor());
    iconView_->iconLayer().setType(VQIconType::none, false);
    iconView_->setBarWidth(1);
    connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &LoadingBar::applyTheme);
}

void LoadingBar::resizeEvent(QResizeEvent* event) {
    VQBorderView::resizeEvent(event);
    // The box keeps its full height whatever the strip's is, so the slide uncovers it instead of
    // squashing it. The max() keeps a bar narrower than 16 from asking for a negative width.
    containerView_->setGeometry(kLoadingBoxInset, 0, std::max(0, width() - 2 * kLoadingBoxInset), kLoadingBoxHeight);
    const QRect ring(kLoadingRingLeft, (kLoadingBoxHeight - kLoadingRingSide) / 2, kLoadingRingSide, kLoadingRingSide);
    activityIndicator_->setGeometry(ring);
    iconView_->setGeometry(ring);
    // QRect::right() is the last column inside the rectangle, 12 + 14 - 1 = 25; adding 1 gives the
    // true edge, and 6 more is the gap, so the label starts at 32.
    const int labelLeft = ring.right() + 1 + 6;
    // Reads the container's width, so the container must be placed first. For a bar 300 wide the
    // container is 284 and the label 284 - 32 - 8 = 244.
    label_->setGeometry(labelLeft, 0, std::max(0, containerView_->width() - labelLeft - 8), kLoadingBoxHeight);
}

void LoadingBar::showEvent(QShowEvent* event) {
    applyTheme();
    VQBorderView::showEvent(event);
}

// Replaces the accent colour the constructor gave the ring and icon. The current theme is
// dereferenced unchecked, so there must be one.
void LoadingBar::applyTheme() {
    const QColor primary = ThemeManager::shared().current()->primaryColor();
    activityIndicator_->setProgressTint(primary);
    activityIndicator_->setIndeterminateTint(primary);
    iconView_->setTintColor(primary);
}

// Called by the engine for each animated value. The member keeps the fraction while the widget
// takes whole pixels: 12.6 is stored and the height becomes 13.
void LoadingBar::setBarHeight(double height) {
    barHeight_ = height;
    setFixedHeight(qRound(height));
}

// Opening and closing share one key, so a start() during the closing slide replaces it and the two
// never compete for the height.
void LoadingBar::animateHeight(double to) {
    auto animation = std::make_unique<BasicAnimation>(std::nullopt, to, kAnimationDuration);
    // Ignores the finished flag, so a replaced or removed animation repaints the bar too.
    animation->completion = [self = QPointer<LoadingBar>(this)](bool) {
        if (self) {
            self->update();
        }
    };
    AnimationEngine::shared().add(this, QStringLiteral("DisplayStatus"), "barHeight", std::move(animation));
}

void LoadingBar::start(const QString& message) {
    if (isRunning_) {
        return;
    }
    // Also holds off a close still waiting from an earlier stop(): its timer finds the flag set
    // and leaves the bar open.
    isRunning_ = true;
    label_->setText(message);
    activityIndicator_->setIndeterminateIndicatorSize(kSpinningArc);
    // Takes away the result icon left by the previous run.
    iconView_->iconLayer().setType(VQIconType::none, true);
    activityIndicator_->startAnimating(false);
    animateHeight(kOpenHeight);
}

void LoadingBar::stop(bool animated, const QString& message, VQIconType icon, double delay) {
    if (!isRunning_) {
        return;
    }
    isRunning_ = false;
    if (!animated) {
        activityIndicator_->stopAnimating(true);
        // Must come before the height is set: an animation still running would write its next
        // value over the 0.
        AnimationEngine::shared().remove(this, QStringLiteral("DisplayStatus"));
        setBarHeight(0);
        return;
    }
    label_->setText(message);
    activityIndicator_->setIndeterminateIndicatorSize(1);
    iconView_->iconLayer().setType(icon, true);
    // Tied to the bar: a bar deleted meanwhile drops the timer.
    UIClock::current().singleShot(delay, this, [this] {
        if (!isRunning_) {
            animateHeight(0);
        }
    });
}

}  // namespace plimo::app
