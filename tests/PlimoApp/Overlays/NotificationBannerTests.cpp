/*
 * Tests for the notification banner: showing in a page's corner, leaving after ten seconds, giving
 * way to a newer banner, and reporting a click once. A banner finds its page through an installed
 * host, which names the container, the area to use and the banner now shown; the page class here
 * plays that part and installs itself. Springs, fades and the ten-second timer run on the stepped
 * test clock, whereas the deletion of a finished banner needs the event loop or an explicit flush.
 */
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BannerHost.hpp"
#include "PlimoApp/PUIKit/NotificationController.hpp"
#include "PlimoApp/PUIKit/OverlayView.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

// A page 800 × 500 whose page area leaves a 200-wide inspector on the right.
class BannerPage : public QWidget, public BannerHost {
public:
    // Installing the page makes it the place where banners shown from now on appear, so a test has
    // to create it before calling `show`.
    BannerPage() {
        resize(800, 500);
        show();
        BannerHost::install(this);
    }
    QWidget* bannerContainer() override { return this; }
    // Narrower than the widget on purpose: a banner placed by the page's own width would end up
    // 200 too far to the right.
    QRect bannerArea() override { return QRect(0, 0, 600, 500); }
    NotificationController* shownBanner() override { return shown_; }
    void setShownBanner(NotificationController* banner) override { shown_ = banner; }

private:
    // Turns null when the banner is deleted, so the host never hands out a dead one.
    QPointer<NotificationController> shown_;
};

void advanceBanner(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }

TEST(NotificationBanner, WithoutHostShowsNothingKeepsNoTimerAndGoes) {
    // Clears any host that an earlier test installed, since the installation is shared by the
    // whole process.
    BannerHost::uninstall();
    const QPointer<NotificationController> banner = new NotificationController(QStringLiteral("Sketch plugin updated"));
    // Compared with the count before, not with zero, as other timers may be pending on the shared
    // clock.
    const std::size_t timers = testClock().pendingTimers();
    bool called = false;
    banner->show(true, [&](BannerAction) { called = true; });
    EXPECT_FALSE(banner->isShown());
    EXPECT_EQ(banner->parentWidget(), nullptr);
    EXPECT_EQ(testClock().pendingTimers(), timers);
    EXPECT_FALSE(called);
    // Waits on the real event loop, because the deletion isn't driven by the test clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner.isNull(); })) << "nothing owns a banner no host shows";
}

TEST(NotificationBanner, SpringsIntoTheCornerAndLeavesByItself) {
    BannerPage page;
    QPointer<NotificationController> banner = new NotificationController(
        QStringLiteral("New Space"), QStringLiteral("View Acme space"), QImage(16, 16, QImage::Format_ARGB32));
    std::vector<BannerAction> actions;
    banner->show(true, [&](BannerAction action) { actions.push_back(action); });
    EXPECT_TRUE(banner->isShown());
    // The two checks together put the bottom edge at 500 between the banner's top and bottom, so
    // it starts partly in view.
    EXPECT_LT(banner->geometry().top(), 500);  // starts below the bottom edge
    EXPECT_GT(banner->geometry().bottom(), 500);
    advanceBanner(3);
    // Rests 12 inside the banner area's right and bottom edges: 600 - 12 - 250 = 338 across. The
    // height is read from the banner, as it depends on the text.
    EXPECT_EQ(banner->geometry(), QRect(600 - 12 - 250, 500 - 12 - banner->height(), 250, banner->height()));
    EXPECT_GE(banner->height(), NotificationController::kMinimumHeight);
    EXPECT_DOUBLE_EQ(banner->opacity(), 1);
    // With a picture the title starts at 42: a slot 30 wide with 6 on either side.
    EXPECT_EQ(banner->titleLabel()->x(), 6 + 30 + 6);

    // 3 + 7.5 = 10.5 s since it was shown, so the timer has fired.
    advanceBanner(7.5);  // ten seconds after showing
    EXPECT_FALSE(banner->isShown());
    advanceBanner(0.3);
    // The fade is over, but the object lives until its deferred deletion is run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(banner.isNull());
    EXPECT_TRUE(actions.empty());  // an auto-dismissal calls nothing
}

TEST(NotificationBanner, NewBannerReplacesTheShownOneWhoseTimerThenDoesNothing) {
    BannerPage page;
    QPointer<NotificationController> first = new NotificationController(QStringLiteral("A"));
    std::vector<BannerAction> firstActions;
    first->show(false, [&](BannerAction action) { firstActions.push_back(action); });
    advanceBanner(5);
    auto* second = new NotificationController(QStringLiteral("B"), QStringLiteral("A long message that wraps over "
                                                                                  "several lines of the banner card"));
    std::vector<BannerAction> secondActions;
    second->show(false, [&](BannerAction action) { secondActions.push_back(action); });
    // The first banner counts as gone as soon as the second is shown, before any time passes.
    EXPECT_FALSE(first->isShown());
    EXPECT_EQ(page.shownBanner(), second);
    EXPECT_EQ(second->titleLabel()->x(), 6 + 2 + 6);  // no picture: a 2-point slot
    // For the first banner 5 + 5.5 = 10.5 s have gone by, for the second just 5.5. If the old
    // timer acted on whatever is shown, the second would vanish here.
    advanceBanner(5.5);                               // the first one's ten seconds pass
    EXPECT_TRUE(second->isShown());
    EXPECT_TRUE(first.isNull() || !first->isVisible());

    QTest::mouseClick(second->closeButton(), Qt::LeftButton);
    // The first click has settled the outcome. A further click on the button or on the card, while
    // the banner is leaving, must not report a second action.
    QTest::mouseClick(second->closeButton(), Qt::LeftButton);  // while fading out
    QTest::mouseClick(second->view(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    EXPECT_EQ(secondActions, (std::vector<BannerAction>{BannerAction::cancelClicked}));
    EXPECT_TRUE(firstActions.empty());
    // Lets the fade run out while the page and the captured list still exist.
    advanceBanner(1);
}

class LoggingBannerDelegate : public QObject, public BannerControllerDelegate {
public:
    std::vector<std::string> log;
    void bannerWillShow(NotificationController&) override { log.push_back("show"); }
    void bannerWillDismiss(NotificationController&) override { log.push_back("dismiss"); }
};

TEST(NotificationBanner, ContentClickReportsOnceAndFlagHandlersMapBothClicks) {
    BannerPage page;
    LoggingBannerDelegate delegate;
    auto* banner = new NotificationController(QStringLiteral("Spaces Synced"));
    banner->setDelegate(&delegate);
    std::vector<bool> flags;
    // `handlerFromFlag` turns a plain bool callback into a banner handler: a click on the content
    // passes false, the close button true.
    banner->show(false, NotificationController::handlerFromFlag([&](bool cancelled) { flags.push_back(cancelled); }));
    QTest::mouseClick(banner->view(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    // The banner is already leaving, so this second click adds neither a flag nor a delegate call.
    QTest::mouseClick(banner->view(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
    EXPECT_EQ(flags, (std::vector<bool>{false}));
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"show", "dismiss"}));

    auto* closing = new NotificationController(QStringLiteral("Kit cover updated"));
    closing->show(false, NotificationController::handlerFromFlag([&](bool cancelled) { flags.push_back(cancelled); }));
    QTest::mouseClick(closing->closeButton(), Qt::LeftButton);
    // Both banners append to the same list, so the earlier false stays in front of the new true.
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    advanceBanner(1);
}

}  // namespace
}  // namespace plimo::app
