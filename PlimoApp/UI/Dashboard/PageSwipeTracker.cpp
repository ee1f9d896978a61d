/*
 * Turns horizontal wheel events on a page controller into swipe calls: beginSwipe() once,
 * followSwipe() as the fingers move, endSwipe() through end(). handleWheel() returns true for an
 * event used up here; false lets it travel on to an outer controller, and passingOn_ then sends
 * the rest of that swipe the same way. The end comes from a scroll phase or, without phases, from
 * an idle timer that further events restart.
 */
#include "PlimoApp/UI/Dashboard/PageSwipeTracker.hpp"

#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "PlimoCore/Session/Metrics.hpp"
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
    // Pixel deltas are used when present; angleDelta() counts eighths of a degree, so a notch of
    // 120 becomes 15.
    const QPoint delta = !event.pixelDelta().isNull() ? event.pixelDelta() : event.angleDelta() / 8;
    if (tracking_ && !controller_.isSwiping()) {
        // A navigation of its own (a click, a key) ended the swipe meanwhile.
        stopIdleTimer();
        tracking_ = false;
    }
    if (event.phase() == Qt::ScrollBegin) {
        passingOn_ = false;
    }
    if (!tracking_ && passingOn_) {
        // The rest of a swipe handed to the page controller around this one.
        passingOn_ = event.phase() != Qt::ScrollEnd;
        event.ignore();
        return false;
    }
    if (!tracking_) {
        // Momentum events that follow the lift can't start a swipe.
        const bool begins =
            event.phase() == Qt::ScrollBegin || event.phase() == Qt::NoScrollPhase || event.phase() == Qt::ScrollUpdate;
        if (!begins || std::abs(delta.x()) <= std::abs(delta.y()) || controller_.currentPage() == nullptr) {
            return true;  // no swipe, and not passed on either
        }
        back_ = delta.x() > 0;
        const bool hasTarget = (back_ ? controller_.previousPage() : controller_.nextPage()) != nullptr;
        if (!hasTarget && !controller_.elastic()) {
            // Nothing this way here: the page controller around this one may have it,
            // with the moves and the lift that follow.
            passingOn_ = event.phase() != Qt::NoScrollPhase;
            // Without phases no ScrollEnd would arrive to clear passingOn_, so it stays false and
            // the next event is judged afresh.
            event.ignore();
            return false;
        }
        tracking_ = true;
        amount_ = 0;
        controller_.beginSwipe(back_);
    }
    if (event.phase() != Qt::ScrollEnd && event.phase() != Qt::ScrollMomentum) {
        const double width = std::max(1, controller_.width());
        // At a width of 500 a delta of 50 adds 0.1. The clamp lets the fingers take a swipe back
        // to 0 but not across into the other direction.
        amount_ = std::clamp(amount_ + delta.x() / width, back_ ? 0.0 : -1.0, back_ ? 1.0 : 0.0);
        controller_.followSwipe(amount_);
    }
    stopIdleTimer();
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

void PageSwipeTracker::stopIdleTimer() {
    if (idleTimer_ != 0) {
        UIClock::current().cancel(idleTimer_);
        idleTimer_ = 0;
    }
}

void PageSwipeTracker::end() {
    tracking_ = false;
    // An amount of 0.4 completes the swipe, 0.3 abandons it.
    const bool farEnough = std::abs(amount_) >= kCompleteFraction;
    amount_ = 0;
    if (controller_.endSwipe(farEnough)) {
        Metrics::track("Used Page Navigation", {{"method", "Swipe"}});
    }
}

}  // namespace plimo::app
