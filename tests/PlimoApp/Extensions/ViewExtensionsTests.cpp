/*
 * Checks the view effects and the delayed call against a test clock moved by hand, so no test
 * waits in real time. Each test starts an effect, advances the clock past its end, and checks what
 * is left of it.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ViewExtensions.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

TEST(ViewExtensions, ShakeReturnsHomeAndASecondShakeIsIgnored) {
    QWidget parent;
    auto* view = new QWidget(&parent);
    view->setGeometry(50, 10, 20, 20);
    int first = 0;
    int second = 0;
    int leftmost = 50;
    shake(view, [&] { ++first; });
    shake(view, [&] { ++second; });
    for (int i = 0; i < 120; ++i) {
        // One frame at a time, so the leftmost position is seen on the way: 42 is 8 pixels left of
        // home.
        testClock().advance(AnimationEngine::kFrameInterval);
        leftmost = std::min(leftmost, view->x());
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(leftmost, 42);
    EXPECT_EQ(view->pos(), QPoint(50, 10));
}

TEST(ViewExtensions, DelayFiresOnceAndNotForADestroyedContext) {
    int fired = 0;
    auto context = std::make_unique<QObject>();
    delay(0.5, context.get(), [&] { ++fired; });
    testClock().advance(0.4);
    EXPECT_EQ(fired, 0);
    // The total is now 0.6 s, past the 0.5 s due; the further second shows that the call does not
    // repeat.
    testClock().advance(0.2);
    testClock().advance(1);
    EXPECT_EQ(fired, 1);
    delay(0.5, context.get(), [&] { ++fired; });
    context.reset();
    testClock().advance(1);
    EXPECT_EQ(fired, 1);
}

TEST(ViewExtensions, TintOverlayFadesOutAndGoes) {
    QWidget view;
    view.resize(40, 40);
    addTintOverlay(&view, 0.3);
    EXPECT_EQ(view.findChildren<QWidget*>().size(), 1);
    testClock().advanceInSteps(1.2, AnimationEngine::kFrameInterval);
    // Objects given to deleteLater go only when their deferred delete events are handled, and no
    // event loop runs here to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());
}

TEST(ViewExtensions, PopShowsATransientOverlayAndLeavesTheViewInPlace) {
    QWidget parent;
    parent.resize(200, 200);
    auto* view = new QWidget(&parent);
    view->setGeometry(50, 50, 40, 30);
    popAnimation(view);
    // The two are the view itself and the overlay, which is added to the parent and not to the
    // view.
    ASSERT_EQ(parent.findChildren<QWidget*>().size(), 2);
    testClock().advanceInSteps(3, AnimationEngine::kFrameInterval);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(parent.findChildren<QWidget*>().size(), 1);
    EXPECT_EQ(view->geometry(), QRect(50, 50, 40, 30));
    QWidget orphan;
    popAnimation(&orphan);  // nothing to pop over
    EXPECT_TRUE(orphan.findChildren<QWidget*>().isEmpty());
}

}  // namespace
}  // namespace plimo::app
