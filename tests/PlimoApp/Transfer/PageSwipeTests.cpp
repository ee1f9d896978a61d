/*
 * Sends synthetic wheel events to a PageController and checks how it navigates, where the pages
 * lie during a swipe and what remains afterwards. The fixture is itself the data source of the
 * controller. A gesture ends with an end phase or, for phaseless events, with idle time on a test
 * clock, so the tests advance that clock and do not sleep. Navigation shows in the current page as
 * soon as the gesture ends, but positions are read only after the settle time has passed too.
 */
#include <QApplication>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/Page.hpp"
#include "PlimoApp/UI/Dashboard/PageController.hpp"
#include "PlimoApp/UI/Dashboard/PageSwipeTracker.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

class PageSwipes : public ::testing::Test, public PageControllerDataSource {
protected:
    // The data source is set before the pushes, since pages are obtained through pageFor().
    // Starting at index 1 of three gives "two" a neighbour on both sides, so either direction can
    // be swiped.
    PageSwipes() {
        controller.setDataSource(this);
        controller.resize(600, 400);
        tracker = new PageSwipeTracker(controller);
        for (const char* name : {"one", "two", "three"}) {
            controller.push(PageDescription::make({QStringLiteral("Plain")},
                                                  QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)}}));
        }
        controller.goTo(1);
        controller.show();
    }

    Page* pageFor(PageController& pages, const std::shared_ptr<PageDescription>& description) override {
        return pages.dequeueReusablePage(description, [](const auto&) { return new Page(); });
    }
    static std::string nameOf(const Page& page) {
        return page.pageDescription()->value(QStringLiteral("name"))->toString().toStdString();
    }
    std::string shown() const { return nameOf(*controller.currentPage()); }
    // The page shown beside the current one, during a swipe.
    Page* incoming() const {
        // A child widget counts as visible only while its parent is shown, so this depends on the
        // show() in the constructor. Without a swipe under way the result is null.
        for (Page* page : controller.findChildren<Page*>(Qt::FindDirectChildrenOnly)) {
            if (page != controller.currentPage() && page->isVisible()) {
                return page;
            }
        }
        return nullptr;
    }
    // Sends one wheel event of `delta` pixels in `phase`; true when it was taken.
    bool wheel(QPoint delta, Qt::ScrollPhase phase) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), delta, delta, Qt::NoButton, Qt::NoModifier, phase, false);
        // Qt creates events as accepted. Clearing the flag first means that true tells of a
        // receiver that took the event.
        event.setAccepted(false);
        QApplication::sendEvent(&controller, &event);
        return event.isAccepted();
    }
    // The second event carries the remainder, so odd distances lose nothing: 5 is sent as 2 and
    // then 3.
    void swipe(int dx, int dy, bool phases) {
        wheel({dx / 2, dy / 2}, phases ? Qt::ScrollBegin : Qt::NoScrollPhase);
        wheel({dx - dx / 2, dy - dy / 2}, phases ? Qt::ScrollUpdate : Qt::NoScrollPhase);
        if (phases) {
            wheel({0, 0}, Qt::ScrollEnd);
        } else {
            testing::testClock().advance(PageSwipeTracker::kIdleEndSeconds + 0.01);
        }
    }

    PageController controller;
    PageSwipeTracker* tracker = nullptr;
};

TEST_F(PageSwipes, FarEnoughGoesBackOrForwardAndShortSpringsBack) {
    // The recorder is not handed to the controller, so it has to exist before the first swipe.
    test::RecordingMetrics metrics;
    struct Case {
        const char* name;
        int dx;
        int dy;
        bool phases;
        const char* shownAfter;
    };
    // The order matters, as each case starts on the page the last one left: two, two, one, two,
    // three. On a page 600 wide, 100 springs back and 400 navigates.
    const Case cases[] = {
        {"vertical is no swipe", 30, 300, true, "two"},  {"short back swipe", 100, 0, true, "two"},
        {"back swipe with phases", 400, 0, true, "one"}, {"forward swipe ended by idle time", -400, 0, false, "two"},
        {"forward again", -400, 0, true, "three"},
    };
    std::size_t navigations = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = shown();
        swipe(c.dx, c.dy, c.phases);
        EXPECT_EQ(shown(), c.shownAfter);
        EXPECT_FALSE(tracker->isTracking());
        navigations += before != c.shownAfter ? 1 : 0;
        testing::testClock().advance(PageController::kSwipeSettleDuration + 0.05);
        EXPECT_EQ(controller.currentPage()->x(), 0);
    }
    using Event = test::RecordingMetrics::Event;
    // Three of the five cases change the page, so exactly three events are expected; one sent by a
    // spring-back would fail the comparison.
    EXPECT_EQ(metrics.events(), std::vector<Event>(navigations, Event{"Used Page Navigation", {{"method", "Swipe"}}}));
}

TEST_F(PageSwipes, TheIncomingPageFollowsTheFingersAndIsPooledWhenLetGoEarly) {
    struct Case {
        const char* name;
        int dx;
        const char* incoming;
        int currentX;   // where the fingers have taken the current page
        int incomingX;  // and the incoming one
        bool incomingAbove;
    };
    // Going forward, the incoming page starts at the right edge, so 150 pixels of travel put it at
    // 600 - 150 = 450.
    const Case cases[] = {
        {"back: the current page slides off the previous one", 150, "one", 150, 0, false},
        {"forward: the next page slides in over the current one", -150, "three", 0, 450, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wheel({c.dx, 0}, Qt::ScrollBegin);
        Page* page = incoming();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(nameOf(*page), c.incoming);
        EXPECT_EQ(controller.currentPage()->x(), c.currentX);
        EXPECT_EQ(page->x(), c.incomingX);
        const QObjectList& stack = controller.children();
        // Qt paints later siblings over earlier ones, so the index among the children gives the
        // stacking order.
        EXPECT_EQ(stack.indexOf(page) > stack.indexOf(controller.currentPage()), c.incomingAbove);

        wheel({0, 0}, Qt::ScrollEnd);  // a quarter of the way: not far enough
        testing::testClock().advance(PageController::kSwipeSettleDuration + 0.05);
        EXPECT_EQ(shown(), "two");
        EXPECT_EQ(controller.cursor(), 1);
        EXPECT_EQ(controller.currentPage()->x(), 0);
        EXPECT_FALSE(page->isVisible());
        // The pool is looked up by the same type list the descriptions were made with, and must
        // hold this very page object.
        const std::vector<Page*> pooled = controller.reusablePages({QStringLiteral("Plain")});
        EXPECT_NE(std::find(pooled.begin(), pooled.end(), page), pooled.end());
    }
}

TEST_F(PageSwipes, AtTheEndElasticPagesRubberBandAndOthersPassTheEventOn) {
    controller.goTo(2);
    wheel({-120, 0}, Qt::ScrollBegin);
    EXPECT_TRUE(tracker->isTracking());
    // Only the direction of the pull is checked, not how strongly the band resists.
    EXPECT_LT(controller.currentPage()->x(), 0);
    wheel({0, 0}, Qt::ScrollEnd);
    testing::testClock().advance(PageController::kSwipeSettleDuration + 0.05);
    EXPECT_EQ(controller.currentPage()->x(), 0);
    EXPECT_EQ(shown(), "three");

    controller.setElastic(false);
    EXPECT_FALSE(wheel({-120, 0}, Qt::ScrollBegin));
    EXPECT_FALSE(tracker->isTracking());
}

}  // namespace
}  // namespace plimo::app
