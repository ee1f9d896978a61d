// Horizontal swipes over a page controller go back and forward in its history, the
// pages following the fingers. Qt reports a touchpad swipe as horizontal wheel
// events with pixel deltas; their scroll phases say when the fingers start and lift
// where the platform gives them, else 150 ms without an event ends the swipe.
//
// A swipe starts only while none is tracked and its horizontal delta is larger than
// its vertical one; others do nothing. Fingers moving right go back. Without a page
// in that direction the page rubber-bands when the controller is elastic, and the
// event is passed on (to a page controller around this one) when it is not, so the
// innermost history is walked first. Released past a third of the width the swipe
// completes: the controller shows the neighbouring entry and "Used Page Navigation"
// {"method": "Swipe"} is recorded; released before, the pages slide back in 0.2 s.
//
// GUI thread only; a child of its controller, whose wheel events it filters.
#pragma once

#include <QObject>
#include <QPointer>

#include "PlimoApp/PUIKit/UIClock.hpp"

class QWheelEvent;

namespace plimo::app {

class PageController;

class PageSwipeTracker : public QObject {
    Q_OBJECT

public:
    static constexpr double kIdleEndSeconds = 0.15;
    static constexpr double kCompleteFraction = 1.0 / 3.0;

    explicit PageSwipeTracker(PageController& controller);

    bool isTracking() const { return tracking_; }
    // The fraction of the width swiped so far (positive: back).
    double amount() const { return amount_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleWheel(QWheelEvent& event);
    void stopIdleTimer();
    void end();

    PageController& controller_;
    bool tracking_ = false;
    bool passingOn_ = false;  // the swipe under way is the outer page controller's
    bool back_ = true;
    double amount_ = 0;
    UIClock::TimerId idleTimer_ = 0;
};

}  // namespace plimo::app
