/*
 * Builds, places and animates one banner. The constructor arranges the widgets but leaves them
 * hidden; show() hangs the banner in the host's container. From then on both the spring, through
 * setBottom(), and a resize of the container go through place(), which turns bottom_ into a
 * position. The two click paths, the auto-dismiss timer and a newer banner meet in dismiss(),
 * where isShown_ lets the first one through. Opacity is animated apart from position, on the
 * effect of the inner view.
 */
#include "PlimoApp/PUIKit/NotificationController.hpp"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BannerHost.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/OverlayView.hpp"
#include "PlimoApp/PUIKit/SpringAnimation.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"

namespace plimo::app {
namespace {

const QString kBannerOpacityKey = QStringLiteral("Opacity");
constexpr int kBannerImageSide = 30;
constexpr int kBannerNoImageWidth = 2;
constexpr int kBannerImageInset = 6;
constexpr int kBannerContentInset = 8;
constexpr int kBannerCloseSide = 30;
constexpr double kBannerFadeInDuration = 0.3;
constexpr double kBannerFadeOutDuration = 0.25;

QLabel* makeBannerLabel(QWidget* parent, int pixelSize, bool bold) {
    auto* label = new QLabel(parent);
    styleText(*label, pixelSize, bold, Qt::white);
    label->setWordWrap(true);
    // With Qt's default format, text that looks like markup would be rendered as rich text; here
    // tags show as typed.
    label->setTextFormat(Qt::PlainText);
    // Clicks on the text are clicks on the banner.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

NotificationController::Handler NotificationController::handlerFromFlag(
    std::function<void(bool cancelClicked)> handler) {
    // An empty function must stay an empty Handler: wrapped in the lambda it would pass the "if
    // (handler_)" tests and throw on the first click.
    if (!handler) {
        return {};
    }
    return [handler = std::move(handler)](BannerAction action) { handler(action == BannerAction::cancelClicked); };
}

// Members initialise in declaration order, so view_ must stay declared ahead of the widgets and
// the fade effect that are built on it.
NotificationController::NotificationController(const QString& title, const std::optional<QString>& message,
                                               const std::optional<QImage>& image)
    : view_(new OverlayView(this)),
      imageView_(new VQImageView(view_)),
      titleLabel_(makeBannerLabel(view_, 13, true)),
      messageLabel_(makeBannerLabel(view_, 11, false)),
      closeButton_(new VQIconButton(view_)),
      fade_(installFadeEffect(view_)) {
    // A widget holds one graphics effect at a time, so the shadow goes on the banner itself and
    // the fade effect stays with the view inside it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 64));
    setGraphicsEffect(shadow);
    view_->setBackgroundColor(style::bannerColor());
    view_->setCornerRadius(2);
    view_->onClick = [this](QMouseEvent& event) { contentClicked(event); };

    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    closeButton_->setIconSize(QSizeF(12, 12));
    closeButton_->setBackgroundColor(std::nullopt);
    closeButton_->setIcon(VQIconType::close, false);
    closeButton_->setTintColor(Qt::white);
    closeButton_->setHighlightTintColor(greyColor(0.9));
    closeButton_->setBarWidth(1);
    // The title reaches to x = 242 and the button starts at 220, so they overlap and the button
    // has to be on top.
    closeButton_->raise();
    connect(closeButton_, &VQButton::clicked, this, &NotificationController::cancelClicked);

    titleLabel_->setText(title);
    messageLabel_->setText(message.value_or(QString()));
    // A null image counts as no image. hasImage_ must be settled before layoutContent(), which
    // picks the width of the picture column from it.
    if (image && !image->isNull()) {
        imageView_->setImage(*image);
        hasImage_ = true;
    }
    layoutContent();
    // An explicit hide keeps the banner down when a parent is shown later; show() brings it up
    // itself.
    QWidget::hide();
}

NotificationController::~NotificationController() = default;

double NotificationController::opacity() const { return fade_->opacity(); }

// The text column takes what the picture leaves: with an image it starts at 6 + 30 + 6 = 42 and is
// 200 wide, without one it starts at 14 and is 228 wide.
void NotificationController::layoutContent() {
    const int imageWidth = hasImage_ ? kBannerImageSide : kBannerNoImageWidth;
    const int contentLeft = kBannerImageInset + imageWidth + kBannerImageInset;
    const int contentWidth = kWidth - contentLeft - kBannerContentInset;
    const int titleHeight = titleLabel_->heightForWidth(contentWidth);
    // An empty message still reserves one line of its font.
    const int messageHeight = messageLabel_->text().isEmpty() ? messageLabel_->fontMetrics().height()
                                                              : messageLabel_->heightForWidth(contentWidth);
    // Labels 16 and 14 high need 16 + 16 + 14 = 46, so the minimum of 60 applies; a message 56
    // high gives 88.
    const int height = std::max(kMinimumHeight, 2 * kBannerContentInset + titleHeight + messageHeight);
    resize(kWidth, height);
    view_->setGeometry(0, 0, kWidth, height);
    imageView_->setGeometry(kBannerImageInset, (height - kBannerImageSide) / 2, imageWidth, kBannerImageSide);
    titleLabel_->setGeometry(contentLeft, kBannerContentInset, contentWidth, titleHeight);
    messageLabel_->setGeometry(contentLeft, kBannerContentInset + titleHeight, contentWidth, messageHeight);
    closeButton_->setGeometry(kWidth - kBannerCloseSide, 0, kBannerCloseSide, kBannerCloseSide);
}

void NotificationController::setBottom(double bottom) {
    bottom_ = bottom;
    place();
}

void NotificationController::place() {
    // The host is the container's owner: it lives while the container does.
    if (!container_ || !host_) {
        return;
    }
    // QRect::right() is the last column inside, hence the + 1. The resting bottom distance doubles
    // as the right margin: an area spanning 0 to 999 puts the banner at x = 1000 - 12 - 250 = 738.
    const QRect area = host_->bannerArea();
    move(area.right() + 1 - static_cast<int>(kRestingBottom) - width(),
         container_->height() - qRound(bottom_) - height());
}

void NotificationController::show(bool animated, Handler handler) {
    BannerHost* host = BannerHost::current();
    if (!host || !host->bannerContainer()) {
        // Nothing shows it and, without a parent, nothing owns it: it goes.
        if (parent() == nullptr) {
            deleteLater();
        }
        return;
    }
    // A previous banner that is already fading out has isShown_ false, so this second dismissal
    // does nothing.
    if (NotificationController* previous = host->shownBanner(); previous && previous != this) {
        previous->dismiss();
    }
    host->setShownBanner(this);
    if (BannerControllerDelegate* delegate = delegate_.get()) {
        delegate->bannerWillShow(*this);
    }
    handler_ = std::move(handler);
    imageView_->setTintColor(tintsImage ? std::optional<QColor>(Qt::white) : std::nullopt);
    // Laid out again because callers can change the label texts through the accessors after
    // construction.
    layoutContent();

    // host_ and container_ must be set before place(), which otherwise returns without moving
    // anything. Reparenting hands ownership to the container.
    host_ = host;
    container_ = host->bannerContainer();
    setParent(container_);
    container_->installEventFilter(this);
    // The start position is set before the banner becomes visible, so it does not first appear
    // elsewhere.
    bottom_ = animated ? kHiddenBottom : kRestingBottom;
    place();
    raise();

    if (animated) {
        fade_->setOpacity(0);
        // The last argument divides 500 by the travel of 12 - (-50) = 62, about 8.06, so it shifts
        // when either bottom constant changes.
        auto spring = std::make_unique<SpringAnimation>(kHiddenBottom, kRestingBottom, 6, 10,
                                                        500 / (kRestingBottom - kHiddenBottom));
        spring->onStart = [this] {
            // The banner turns visible when the spring starts, with opacity already at 0. The call
            // is qualified because show(bool, Handler) hides the base's show().
            QWidget::show();
            AnimationEngine::shared().add(fade_, kBannerOpacityKey, "opacity",
                                          std::make_unique<BasicAnimation>(0.0, 1.0, kBannerFadeInDuration));
        };
        AnimationEngine::shared().add(this, QStringLiteral("ShowNotification"), "bottom", std::move(spring));
    } else {
        fade_->setOpacity(1);
        QWidget::show();
    }
    // A delay of zero or less leaves the banner up until a click or a newer banner ends it. If the
    // timer fires during an earlier fade-out, dismiss() ignores it.
    if (autoDismissDelay_ > 0) {
        UIClock::current().singleShot(autoDismissDelay_, this, [this] { dismiss(); });
    }
    // Set last, so a dismiss() made from bannerWillShow is ignored.
    isShown_ = true;
}

void NotificationController::dismiss() {
    if (!isShown_) {
        return;
    }
    // Cleared before the delegate is called, so a dismiss() from inside bannerWillDismiss returns
    // at once.
    isShown_ = false;
    if (BannerControllerDelegate* delegate = delegate_.get()) {
        delegate->bannerWillDismiss(*this);
    }
    auto fadeOut = std::make_unique<BasicAnimation>(std::nullopt, 0.0, kBannerFadeOutDuration);
    // The container may take the banner with it during the fade, hence the guarded pointer.
    // Deletion is deferred because fade_, the object being animated, dies with the banner.
    fadeOut->completion = [self = QPointer<NotificationController>(this)](bool) {
        if (self) {
            self->hide();
            self->deleteLater();
        }
    };
    AnimationEngine::shared().add(fade_, kBannerOpacityKey, "opacity", std::move(fadeOut));
}

// The handler runs before dismiss(); if it dismisses the banner itself, the later call does
// nothing. Clicks during the fade-out are not reported.
void NotificationController::contentClicked(QMouseEvent& event) {
    if (!isShown_ || !view_->rect().contains(event.position().toPoint())) {
        return;
    }
    if (handler_) {
        handler_(BannerAction::contentClicked);
    }
    dismiss();
}

void NotificationController::cancelClicked() {
    if (!isShown_) {
        return;
    }
    if (handler_) {
        handler_(BannerAction::cancelClicked);
    }
    dismiss();
}

bool NotificationController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) {
        // place() works from the current bottom_, so a resize in the middle of the spring does not
        // disturb the slide.
        place();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace plimo::app
