/*
 * Slides and fades a message box into a view, and later out again. show() joins the view, starts
 * both animations and schedules a hide(). The engine moves the toast through the `offset`
 * property, whose setter recomputes the position, as a resize of the view also does. hide()
 * animates outwards, and the end of that slide detaches the toast. Deletion waits until the toast
 * has left its view, is not displayed and has no scheduled hide pending, so both the timer and the
 * slide's completion try it.
 */
#include "PlimoApp/PUIKit/Toast.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"

namespace plimo::app {

namespace {

// Blur 5, white 0.1 at 0.7, 4 down.
CardShadow::Look toastShadow() {
    return {.blurRadius = 5,
            .offsetY = 4,
            .color = QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.7f),
            .cornerRadius = style::defaultCornerRadius};
}

// What the shadow of a box reaches beyond it on each side.
QMargins shadowRoom(const CardShadow& shadow) {
    // Measured on a sample card, which takes the shadow's reach to be the same for a box of
    // another size. Clamped at zero, as a shadow shifted to one side may end inside the card on
    // the other.
    const QRect card(0, 0, 100, 100);
    const QRect area = shadow.area(card);
    return {std::max(0, card.left() - area.left()), std::max(0, card.top() - area.top()),
            std::max(0, area.right() - card.right()), std::max(0, area.bottom() - card.bottom())};
}

}  // namespace

// Members are initialised in the order of their declaration, and `shadowRoom_` needs `shadow_` as
// `titleLabel_` needs `body_`, so those pairs must keep their order in the class.
Toast::Toast(const QString& message, Options options)
    : shadow_(toastShadow()),
      shadowRoom_(shadowRoom(shadow_)),
      body_(new VQView(this)),
      titleLabel_(new QLabel(message, body_)),
      fade_(installFadeEffect(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool error = options.testFlag(Option::error);
    const QColor background = error ? style::accentColor() : QColor(Qt::white);
    body_->setBackgroundColor(background);
    body_->setCornerRadius(style::defaultCornerRadius);
    const bool bold = options.testFlag(Option::bold);
    styleText(*titleLabel_, bold ? 13 : 11, bold, error ? QColor(Qt::white) : style::mediumTextColor());
    titleLabel_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(titleLabel_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadowRoom_);
    outer->addWidget(body_);
    // Qualified, because Toast::hide() is the animated one that also calls the delegate.
    QWidget::hide();
}

// A view 600 high gives 40, one 50 high gives 26 and one 30 high gives 12.
double Toast::bottomOffset(double viewHeight) { return std::min(40.0, std::max(12.0, viewHeight - 24)); }

double Toast::opacity() const { return fade_->opacity(); }

void Toast::setOffset(double offset) {
    offset_ = offset;
    place();
}

QRect Toast::cardGeometry() const { return geometry().marginsRemoved(shadowRoom_); }

// Does nothing before the first showing, after the toast has left, or once the view is destroyed,
// which empties the QPointer.
void Toast::place() {
    if (!view_) {
        return;
    }
    adjustSize();
    const QSize card = size().shrunkBy(shadowRoom_);
    // In a view 600 high the box's bottom rests at 560; an offset of −10 puts it at 570, lower
    // down. The move then subtracts the shadow's room, so the box is centred, not the widget
    // around it.
    const double bottom = view_->height() - bottomOffset(view_->height()) - offset_;
    move((view_->width() - card.width()) / 2 - shadowRoom_.left(), qRound(bottom - card.height()) - shadowRoom_.top());
}

void Toast::paintEvent(QPaintEvent* event) {
    VQView::paintEvent(event);
    QPainter painter(this);
    // Child widgets paint after their parent, so the box covers the part of the shadow that lies
    // under it.
    shadow_.paint(painter, rect().marginsRemoved(shadowRoom_));
}

void Toast::show(QWidget* in, double duration) {
    if (!in) {
        return;
    }
    ++generation_;
    isDisplayed_ = true;
    leftView_ = false;
    // The resize filter moves along with the toast, so a former view no longer triggers placing.
    // The new parent also owns the toast.
    if (view_ != in) {
        if (view_) {
            view_->removeEventFilter(this);
        }
        view_ = in;
        setParent(in);
        in->installEventFilter(this);
    }
    if (ToastDelegate* delegate = delegate_.get()) {
        delegate->toastWillShow(*this);
    }
    auto& engine = AnimationEngine::shared();
    auto slide = std::make_unique<BasicAnimation>(-kSlideDistance, 0.0, kAnimationDuration, TimingCurve::easeOut);
    // The widget becomes visible when the slide starts, not when it is queued, and is raised above
    // its siblings.
    slide->onStart = [this] {
        QWidget::show();
        raise();
    };
    // hide() uses the same targets and keys, so its animations take the place of these.
    engine.add(this, QStringLiteral("Scale"), "offset", std::move(slide));
    engine.add(fade_, QStringLiteral("Opacity"), "opacity",
               std::make_unique<BasicAnimation>(0.0, 1.0, kAnimationDuration, TimingCurve::easeOut));
    // Each showing schedules its own hide and cancels none: after two showings the count is 2, and
    // deletion waits until both have run.
    ++pendingHides_;
    UIClock::current().singleShot(duration, this, [this] {
        --pendingHides_;
        hide();
        // Needed when the toast had already slid out: hide() then starts no animation whose
        // completion could delete it. During a slide-out this call does nothing, and the
        // completion follows up.
        deleteWhenDone();
    });
}

void Toast::hide() {
    if (!isDisplayed_) {
        if (ToastDelegate* delegate = delegate_.get()) {
            delegate->toastWillHide(*this);
        }
        return;
    }
    isDisplayed_ = false;
    if (ToastDelegate* delegate = delegate_.get()) {
        delegate->toastWillHide(*this);
    }
    auto& engine = AnimationEngine::shared();
    auto slide =
        std::make_unique<BasicAnimation>(std::nullopt, -kSlideDistance, kAnimationDuration, TimingCurve::easeOut);
    // The count is captured as the hide begins. If it was 3 and show() has since made it 4, the
    // toast stays in its view.
    slide->completion = [this, generation = generation_](bool) {
        if (generation == generation_ && !isDisplayed_) {
            leaveView();
            deleteWhenDone();
        }
    };
    engine.add(this, QStringLiteral("Scale"), "offset", std::move(slide));
    engine.add(fade_, QStringLiteral("Opacity"), "opacity",
               std::make_unique<BasicAnimation>(std::nullopt, 0.0, kAnimationDuration, TimingCurve::easeOut));
}

void Toast::leaveView() {
    QWidget::hide();
    if (view_) {
        view_->removeEventFilter(this);
    }
    // Only the tracking ends here; the parent stays, so the view owns the toast until it is
    // deleted.
    view_ = nullptr;
    leftView_ = true;
}

void Toast::deleteWhenDone() {
    // A scheduled hide holds the toast until it has run, as the owner's showing
    // expects it to be there.
    if (leftView_ && !isDisplayed_ && pendingHides_ == 0) {
        // Deferred, because this is reached from the toast's own timer and animation callbacks,
        // which must return before it is destroyed.
        deleteLater();
    }
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize) {
        place();
    }
    return VQView::eventFilter(watched, event);
}

}  // namespace plimo::app
