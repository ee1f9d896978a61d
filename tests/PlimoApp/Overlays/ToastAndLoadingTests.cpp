/*
 * Tests for short-lived feedback: toasts, the loading bar, the loading overlay and the row of step
 * dots. The first three are shown on real widgets and timed by the stepped test clock, which is
 * moved past each delay or fade with a little to spare. Several cases overlap two operations, such
 * as showing a toast while it slides out or restarting the bar before it collapses, to check that
 * the older operation's timer does no harm. The step dots have no timing and are checked through
 * the geometry and colours they report.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/LoadingBar.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/PUIKit/VQIconView.hpp"
#include "PlimoApp/PUIKit/VQLabel.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "PlimoApp/PUIKit/VQStepIndicator.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

void advanceFrames(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }

class LoggingToastDelegate : public QObject, public ToastDelegate {
public:
    std::vector<std::string> log;
    void toastWillShow(Toast&) override { log.push_back("show"); }
    void toastWillHide(Toast&) override { log.push_back("hide"); }
};

TEST(ToastPlacement, SitsAboveTheBottomByTheViewsHeight) {
    struct Case {
        int height;
        int offset;
    };
    // The samples fit the view's height less 24, held between 12 and 40: 50 gives 26, 64 gives 40,
    // 30 would give 6 and gets 12, and 400 stops at 40.
    for (const Case c : {Case{50, 26}, Case{30, 12}, Case{64, 40}, Case{400, 40}}) {
        SCOPED_TRACE(c.height);
        QWidget view;
        view.resize(300, c.height);
        view.show();
        auto* toast = new Toast(QStringLiteral("Preview unavailable"));
        toast->show(&view, 3);
        advanceFrames(0.3);
        // `QRect::bottom` is the last row inside the rectangle, so 1 is added to reach the edge
        // itself.
        EXPECT_EQ(c.height - (toast->cardGeometry().bottom() + 1), c.offset);
        EXPECT_NEAR(toast->cardGeometry().center().x(), 150, 1);
    }
}

// The box and its shadow fade as one: half way in the shadow is fainter than at
// rest, and across the box's side there is one edge, not a box drawn twice.
TEST(ToastLook, TheShadowFadesWithTheBoxAndItsSideShowsOneEdge) {
    QWidget view;
    view.resize(300, 200);
    // A plain white ground has lightness 255, so anything darker near the box comes from the
    // shadow.
    view.setAutoFillBackground(true);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, Qt::white);
    view.setPalette(palette);
    view.show();
    auto* toast = new Toast(QStringLiteral("Copied HEX"), Toast::Option::bold);
    const auto lightness = [](const QImage& image, QPoint at) { return image.pixelColor(at).lightness(); };
    // Three rows under the box's last one. It is worked out anew at each call, because the box
    // moves while it slides in.
    const auto below = [&] { return toast->cardGeometry().bottom() + 3; };

    toast->show(&view, 3);
    advanceFrames(0.05);
    // Makes sure the first picture is taken in mid-fade; a toast not yet visible or already at
    // rest would make the comparison meaningless.
    ASSERT_GT(toast->opacity(), 0.1);
    ASSERT_LT(toast->opacity(), 0.9);
    const QImage fading = view.grab().toImage();
    const int fadingShadow = lightness(fading, QPoint(toast->cardGeometry().center().x(), below()));
    advanceFrames(0.3);
    const QImage shown = view.grab().toImage();
    const QRect card = toast->cardGeometry();
    const int shadow = lightness(shown, QPoint(card.center().x(), below()));
    EXPECT_LT(shadow, 235) << "a shadow under the box";
    // Higher lightness means a fainter shadow; the margin of 20 keeps a rounding difference from
    // passing as a fade.
    EXPECT_GT(fadingShadow, shadow + 20) << "the shadow fades in with the box";
    EXPECT_EQ(lightness(shown, QPoint(card.left() + 2, card.center().y())), 255) << "the box is white";

    // From the view's white into the box along its middle: the shadow darkens once,
    // then the box begins.
    int edges = 0;
    bool dark = false;
    // Runs from 12 outside the box's left side to 5 inside it, counting each change from light to
    // dark. A single shadow gives one such change; a second box drawn slightly displaced would add
    // another dark band and make it two.
    for (int x = card.left() - 12; x < card.left() + 6; ++x) {
        const bool nowDark = lightness(shown, QPoint(x, card.center().y())) < 240;
        edges += nowDark && !dark ? 1 : 0;
        dark = nowDark;
    }
    EXPECT_EQ(edges, 1);
}

// The times add up as follows: the first showing is due to hide at 3 s, and the toast is shown
// again at 0.3 + 2.8 + 0.1 = 3.2 s, while still sliding out. That second showing's timer is due at
// 6.2 s, long after the two manual hides.
TEST(ToastLifecycle, HidesOnTheClockAndReShowingWhileSlidingOutKeepsIt) {
    QWidget view;
    view.resize(300, 200);
    view.show();
    LoggingToastDelegate delegate;
    auto* toast = new Toast(QStringLiteral("Copied 'Logo'"), Toast::Option::bold | Toast::Option::error);
    toast->setDelegate(&delegate);
    toast->show(&view, 3);
    advanceFrames(0.3);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_DOUBLE_EQ(toast->opacity(), 1);
    EXPECT_EQ(toast->titleLabel()->font().pixelSize(), 13);
    advanceFrames(2.8);  // the three seconds pass
    EXPECT_FALSE(toast->isDisplayed());
    advanceFrames(0.1);  // sliding out
    toast->show(&view, 3);
    // Long enough for the interrupted slide-out to have ended, had it still been running.
    advanceFrames(0.5);
    EXPECT_TRUE(toast->isDisplayed());
    EXPECT_TRUE(toast->isVisible());  // the earlier slide-out removed nothing
    toast->hide();
    toast->hide();
    // Hiding a toast that is already hidden still tells the delegate, hence two entries at the
    // end.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"show", "hide", "show", "hide", "hide"}));
    advanceFrames(0.3);
    EXPECT_FALSE(toast->isVisible());
    const QPointer<Toast> kept(toast);
    EXPECT_EQ(view.findChildren<Toast*>().size(), 1) << "slid out, it waits for the hide still due";
    // 3.2 + 0.5 + 0.3 + 3 = 7 s, past the second timer at 6.2 s, which adds the sixth entry.
    advanceFrames(3);  // the second showing's timer finds it hidden: only the delegate hears
    EXPECT_EQ(delegate.log.back(), "hide");
    EXPECT_EQ(delegate.log.size(), 6u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return kept.isNull(); })) << "then it is gone from the view";
}

TEST(ToastLifecycle, EachNoticeLeavesTheViewOnceItSlidOut) {
    QWidget view;
    view.resize(300, 200);
    view.show();
    for (int notice = 0; notice < 3; ++notice) {
        (new Toast(QStringLiteral("Copied HEX")))->show(&view, 3);
        // Half a second apart, so all three are within their 3 s when they are counted at 1.5 s.
        advanceFrames(0.5);
    }
    EXPECT_EQ(view.findChildren<Toast*>().size(), 3);
    // Brings the clock to 5 s. The last toast was shown at 1 s and is due at 4 s, so its slide-out
    // has ended too.
    advanceFrames(3.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.findChildren<Toast*>().isEmpty(); }));
}

TEST(LoadingBarFlow, OpensSpinsAndClosesAfterTheResult) {
    QWidget page;
    page.resize(400, 100);
    auto* bar = new LoadingBar(&page);
    // A closed bar has height 0; `start` opens it to 32 without being given a size.
    bar->setGeometry(0, 60, 400, 0);
    page.show();
    EXPECT_EQ(bar->height(), 0);

    bar->start(QStringLiteral("Updating"));
    bar->start(QStringLiteral("Again"));  // ignored while running
    EXPECT_EQ(bar->label()->text(), QStringLiteral("Updating"));
    EXPECT_TRUE(bar->activityIndicator()->progressLayer().isSpinning());
    advanceFrames(0.25);
    EXPECT_EQ(bar->height(), 32);

    // Text and icon change at once, and the collapse follows after the delay in the last argument,
    // here 1 s.
    bar->stop(true, QStringLiteral("Up to date"), VQIconType::checkmark, 1);
    EXPECT_EQ(bar->label()->text(), QStringLiteral("Up to date"));
    EXPECT_DOUBLE_EQ(bar->activityIndicator()->indeterminateIndicatorSize(), 1);
    advanceFrames(0.5);
    bar->start(QStringLiteral("Updating"));  // started again within the delay: stays open
    // 0.5 + 1 = 1.5 s after the stop, beyond the 1 s delay: the collapse from that stop must not
    // close a bar that runs again.
    advanceFrames(1);
    EXPECT_EQ(bar->height(), 32);
    bar->stop(true, QStringLiteral("Sync failed"), VQIconType::close, 2);
    // The 2 s delay plus 0.3 s for the closing animation.
    advanceFrames(2.3);
    EXPECT_EQ(bar->height(), 0);
    bar->stop(false, QStringLiteral("ignored"), VQIconType::none, 0);  // not running: nothing
    EXPECT_EQ(bar->label()->text(), QStringLiteral("Sync failed"));

    bar->start(QStringLiteral("Updating"));
    advanceFrames(0.3);
    // Without animation or delay the bar is closed when the call returns, with no step of the
    // clock.
    bar->stop(false, QString(), VQIconType::none, 0);
    EXPECT_EQ(bar->height(), 0);
}

TEST(LoadingBarFlow, TakesTheThemesPrimaryColour) {
    LoadingBar bar;
    const QColor green(40, 160, 90);
    // The theme is shared by the whole process, and a bar that already exists must take on the
    // change without being told.
    ThemeManager::shared().setCurrent(
        PlimoTheme({green, green.darker(), green.lighter(), Qt::white}, PlimoTheme::ColorSet::grey()));
    EXPECT_EQ(bar.activityIndicator()->indeterminateTint(), green);
    EXPECT_EQ(bar.iconView()->tintColor(), green);
    // Checks the way back as well, and leaves the default theme in place for the tests that
    // follow.
    ThemeManager::shared().setCurrent(PlimoTheme::makeDefault());
    EXPECT_EQ(bar.activityIndicator()->indeterminateTint(), QColor(255, 97, 97));
}

TEST(LoadingBarFlow, BarDeletedDuringTheDelayIsLeftAlone) {
    auto* bar = new LoadingBar();
    bar->start(QStringLiteral("Updating"));
    advanceFrames(0.3);
    bar->stop(true, QStringLiteral("Up to date"), VQIconType::checkmark, 1);
    // Deleted while the collapse is still 1 s away. The clock then runs past that moment, and
    // getting to the end without a crash is the check.
    delete bar;
    advanceFrames(1.5);  // the pending collapse finds nothing
    SUCCEED();
}

TEST(LoadingOverlayFlow, SwallowsTheMouseAndFadesOut) {
    QWidget covered;
    covered.resize(400, 300);
    auto* button = new QPushButton(QStringLiteral("Save"), &covered);
    button->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    covered.show();
    QPointer<LoadingOverlay> overlay = new LoadingOverlay(QStringLiteral("Saving"), QStringLiteral("One moment"));
    overlay->show(&covered, true, true);
    advanceFrames(0.35);
    EXPECT_DOUBLE_EQ(overlay->opacity(), 1);
    // The point lies within the button, but `childAt` returns the topmost widget there, so the
    // click goes where a user's would.
    QTest::mouseClick(covered.childAt(20, 20), Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(overlay->titleLabel()->geometry().left(), 12);
    // 12 is kept free on either side: 400 - 24 = 376.
    EXPECT_EQ(overlay->titleLabel()->width(), 400 - 24);
    // Centred across: (400 - 50) / 2 = 175.
    EXPECT_EQ(overlay->progressView()->geometry(), QRect(175, 95, 50, 50));
    EXPECT_EQ(overlay->titleLabel()->palette().color(QPalette::WindowText), style::darkTextColor());
    // The overlay has to follow its parent's size, or the added strip would let clicks through.
    covered.resize(600, 300);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 600, 300));

    overlay->dismiss(true);
    advanceFrames(0.2);
    EXPECT_TRUE(overlay->isVisible());  // still fading
    // 0.2 + 0.15 = 0.35 s in all, the same time that the fade-in was given above.
    advanceFrames(0.15);
    EXPECT_FALSE(overlay->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(StepIndicatorDots, LaysOutAndUpdatesTheDots) {
    VQStepIndicator indicator;
    indicator.resize(100, 20);
    indicator.setShowConnectors(true);
    indicator.setNumberOfSteps(4);
    std::vector<double> lefts;
    for (const VQStepIndicator::Dot& dot : indicator.dots()) {
        lefts.push_back(dot.frame.left());
        EXPECT_EQ(dot.frame.width(), 8);
        EXPECT_EQ(dot.frame.center().y(), 10);
    }
    // The first dot's centre is at 8 and the last at 100 - 8 = 92. The 84 between them, split over
    // 3 gaps, gives a step of 28.
    EXPECT_EQ(lefts, (std::vector<double>{4, 32, 60, 88}));

    // Steps count from 0, so this is the second dot. The connector leading up to it shows, the one
    // beyond it doesn't.
    indicator.setCurrentStep(1);
    const auto& dots = indicator.dots();
    const auto& connectors = indicator.connectors();
    EXPECT_EQ(dots[1].fill, indicator.activeColor());
    EXPECT_EQ(dots[2].fill, indicator.inactiveColor());
    EXPECT_TRUE(connectors[0].visible);
    EXPECT_FALSE(connectors[1].visible);

    indicator.setCurrentDotScale(1.5);
    indicator.setCurrentStep(2);
    // The scale belongs to the current dot alone: moving on puts the previous one back to 1.
    EXPECT_EQ(indicator.dots()[1].scale, 1);
    EXPECT_EQ(indicator.dots()[2].scale, 1.5);
    indicator.setCurrentStep(9);  // outside: nothing changes
    EXPECT_EQ(indicator.dots()[2].scale, 1.5);

    indicator.setCurrentStep(2);
    indicator.setDotStroke(1);  // later dots become outlines
    // An invalid colour stands for no fill, leaving just the outline.
    EXPECT_FALSE(indicator.dots()[3].fill.isValid());
    EXPECT_EQ(indicator.dots()[3].outline, indicator.inactiveColor());

    indicator.setNumberOfSteps(1);
    // Must hold before the dot is read by index.
    ASSERT_EQ(indicator.dots().size(), 1u);
    // A single dot has no gap to spread over and sits in the middle of the width.
    EXPECT_EQ(indicator.dots()[0].frame.center().x(), 50);
    indicator.setNumberOfSteps(0);
    EXPECT_TRUE(indicator.dots().empty());
}

}  // namespace
}  // namespace plimo::app
