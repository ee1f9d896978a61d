#include "PlimoApp/UI/Dashboard/PageSwipeTracker.hpp"

#include <QWheelEvent>
#include <algorithm>
#include <memory>

#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Page.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"

namespace plimo::app {

PageSwipeTracker::PageSwipeTracker(PageController& controller) : QObject(&controller), controller_(controller) {
    controller.installEventFilter(this);
}

bool PageSwipeTracker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &controller_ || event->type() != QEvent::Wheel) {
        return false;
    }
    auto& wheel = *static_cast<QWheelEvent*>(event);
    if (!handleWheel(wheel)) {
        return false;
    }
    wheel.accept();
    return true;
}

bool PageSwipeTracker::handleWheel(QWheelEvent& event) {
    const QPoint delta = !event.pixelDelta().isNull() ? event.pixelDelta() : event.angleDelta() / 8;
    if (!tracking_) {
        const bool begins =
            event.phase() == Qt::ScrollBegin || event.phase() == Qt::NoScrollPhase || event.phase() == Qt::ScrollUpdate;
        if (!begins || std::abs(delta.x()) <= std::abs(delta.y()) || controller_.currentPage() == nullptr) {
            return true;  // no swipe, and not passed on either
        }
        back_ = delta.x() > 0;
        hasTarget_ = (back_ ? controller_.previousPage() : controller_.nextPage()) != nullptr;
        if (!hasTarget_ && !controller_.elastic()) {
            event.ignore();
            return false;  // on to the parent
        }
        tracking_ = true;
        amount_ = 0;
    }
    if (event.phase() != Qt::ScrollEnd && event.phase() != Qt::ScrollMomentum) {
        const double width = std::max(1, controller_.width());
        amount_ = std::clamp(amount_ + delta.x() / width, back_ ? 0.0 : -1.0, back_ ? 1.0 : 0.0);
        follow();
    }
    if (idleTimer_ != 0) {
        UIClock::current().cancel(idleTimer_);
        idleTimer_ = 0;
    }
    if (event.phase() == Qt::ScrollEnd || event.phase() == Qt::ScrollMomentum) {
        end();
    } else if (event.phase() == Qt::NoScrollPhase) {
        idleTimer_ = UIClock::current().singleShot(kIdleEndSeconds, this, [this] {
            idleTimer_ = 0;
            end();
        });
    }
    return true;
}

void PageSwipeTracker::follow() {
    if (Page* page = controller_.currentPage()) {
        // Without a target the page gives way only a little: a rubber band.
        const double reach = hasTarget_ ? 1.0 : 0.25;
        page->move(static_cast<int>(amount_ * reach * controller_.width()), 0);
    }
}

void PageSwipeTracker::end() {
    tracking_ = false;
    const bool complete = hasTarget_ && std::abs(amount_) >= kCompleteFraction;
    amount_ = 0;
    if (!complete) {
        snapBack();
        return;
    }
    if (Page* page = controller_.currentPage()) {
        page->move(0, 0);
    }
    controller_.goTo(controller_.cursor() + (back_ ? -1 : 1));
    Metrics::track("Used Page Navigation", {{"method", "Swipe"}});
}

void PageSwipeTracker::snapBack() {
    Page* page = controller_.currentPage();
    if (page == nullptr || page->x() == 0) {
        return;
    }
    QPointer<Page> moving = page;
    AnimationEngine::shared().add(
        page, PageController::kSlideKey, [moving] { return QVariant(moving ? moving->x() : 0); },
        [moving](const QVariant& x) {
            if (moving) {
                moving->move(qRound(x.toDouble()), 0);
            }
        },
        std::make_unique<BasicAnimation>(QVariant(page->x()), QVariant(0), kSnapBackSeconds, TimingCurve::easeOut));
}

}  // namespace plimo::app
