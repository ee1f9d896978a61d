/*
 * Tests for the modal panel that slides in over a window: the order of its hooks, its ending
 * exactly once, its card's geometry, and its keeping clicks and drags from the window beneath. A
 * logging panel and a logging delegate write into one shared list, so the order of calls across
 * both objects can be compared as a whole. The host window counts the presses and drags that get
 * through to it, and the slide moves as the tests step the shared clock.
 */
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalController.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

using ModalLog = std::vector<std::string>;

// A panel 200 high that writes every hook into a shared log.
class LoggingPanel : public ModalContentController {
public:
    // The body's fixed height and the layout's zero margins make the panel 200 high, which the
    // card rectangles below rely on.
    explicit LoggingPanel(ModalLog& log) : log_(log) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* body = new QWidget(this);
        body->setFixedHeight(200);
        layout->addWidget(body);
    }
    void modalWillPresent() override { log_.push_back("modalWillPresent"); }
    void modalDidPresent() override { log_.push_back("modalDidPresent"); }
    void modalDidDismiss() override { log_.push_back("modalDidDismiss"); }
    void modalBackgroundClicked(QMouseEvent&) override { log_.push_back("modalBackgroundClicked"); }

private:
    ModalLog& log_;
};

// Writes into the same log as the panel, which is what lets a test see that the delegate hears of
// an event before the panel does.
class LoggingModalDelegate : public QObject, public ModalControllerDelegate {
public:
    explicit LoggingModalDelegate(ModalLog& log) : log_(log) {}
    void modalControllerWillPresent(ModalController&) override { log_.push_back("willPresent"); }
    void modalControllerWillDismiss(ModalController&) override { log_.push_back("willDismiss"); }
    void modalControllerDidDismiss(ModalController&) override { log_.push_back("didDismiss"); }

private:
    ModalLog& log_;
};

// The window's content: counts the presses and drags that reach it.
class ModalHostWindow : public QWidget {
public:
    int presses = 0;
    int drags = 0;
    // Drops are accepted here on purpose: a drag that slipped past the modal would then be
    // counted, not silently refused.
    ModalHostWindow() { setAcceptDrops(true); }

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void dragEnterEvent(QDragEnterEvent* event) override {
        ++drags;
        event->acceptProposedAction();
    }
};

class ModalControllerTest : public ::testing::Test {
protected:
    // Declared before the host so that it is destroyed after it: a panel living in the host can
    // still write its hooks while the host goes down.
    ModalLog log;
    ModalHostWindow host;
    LoggingModalDelegate delegate{log};
    // Null until `present()` is called, and null again once the modal is deleted.
    QPointer<ModalController> modal;

    void SetUp() override {
        host.resize(800, 600);
        host.show();
    }

    void present() {
        auto* panel = new LoggingPanel(log);
        // Set before presenting, because the first delegate call comes from within `present`.
        panel->setDelegate(&delegate);
        modal = new ModalController();
        modal->present(panel, &host);
    }

    void advance(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }

    // Clicks the widget that lies under `point` of the window, as a user would.
    void clickAt(QPoint point) {
        // `childAt` looks at children only, so a point where the bare host is on top gives null
        // and fails the assertion below.
        QWidget* target = host.childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&host, point));
    }
};

TEST_F(ModalControllerTest, HostInNoWindowCallsNothing) {
    QWidget loose;  // never shown
    LoggingPanel panel(log);
    panel.setDelegate(&delegate);
    // Modal and panel both live on the stack here. That works because a refused `present` takes
    // neither a content nor a parent, as the checks below confirm.
    ModalController unused;
    unused.present(&panel, &loose);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(unused.contentController(), nullptr);
    EXPECT_EQ(unused.parentWidget(), nullptr);
}

TEST_F(ModalControllerTest, CallsHooksInOrderAndEndsOnce) {
    present();
    // Both calls come before the clock moves; `modalDidPresent` waits for the slide to end.
    EXPECT_EQ(log, (ModalLog{"willPresent", "modalWillPresent"}));
    EXPECT_FALSE(modal->shown());
    advance(0.05);
    EXPECT_FALSE(modal->shown());  // still sliding in
    advance(3);
    EXPECT_TRUE(modal->shown());
    EXPECT_DOUBLE_EQ(modal->top(), ModalController::kTopOffset);
    EXPECT_EQ(modal->veilColor(), QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.8f));

    modal->dismiss();
    EXPECT_FALSE(modal->shown());
    advance(0.1);
    modal->dismiss();  // a double click on Cancel
    advance(1);
    // The dismissal is over, but the object still exists: its deletion waits for the event loop,
    // so this call is valid and must add nothing to the log.
    modal->dismiss();
    EXPECT_EQ(log, (ModalLog{"willPresent", "modalWillPresent", "modalDidPresent", "willDismiss", "didDismiss",
                             "modalDidDismiss"}));
    // Runs the pending deferred deletions by hand, since stepping the test clock doesn't do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modal.isNull());
}

TEST_F(ModalControllerTest, DismissDuringTheSlideInEndsOnce) {
    present();
    advance(0.1);
    modal->dismiss();
    advance(1);
    // `modalDidPresent` is absent: a slide-in that is cut short never reports that it has
    // finished.
    EXPECT_EQ(log, (ModalLog{"willPresent", "modalWillPresent", "willDismiss", "didDismiss", "modalDidDismiss"}));
}

TEST_F(ModalControllerTest, ClickBesideTheCardReachesTheHookOnTheCardNothing) {
    present();
    advance(3);
    const QRect card = modal->containerView()->geometry();
    // Centred in the 800-wide host: (800 - 500) / 2 = 150.
    EXPECT_EQ(card, QRect(150, 44, 500, 200));
    clickAt(card.center());
    EXPECT_EQ(log.back(), "modalDidPresent");
    // 20 to the left of the card, so the click falls on the background around it.
    clickAt(QPoint(card.left() - 20, card.center().y()));
    EXPECT_EQ(log.back(), "modalBackgroundClicked");
    EXPECT_EQ(host.presses, 0);
}

TEST_F(ModalControllerTest, CardWidthFollowsTheWindowAndTheMaximum) {
    struct Case {
        double hostWidth;
        double maxWidth;
        int width;
    };
    // The card keeps 32 of the host's width free, is capped at the maximum and never goes below 0:
    // 531 - 32 = 499, 532 - 32 = 500, 1200 stops at the maximum, and 20 - 32 gives 0.
    const Case cases[] = {{531, 500, 499}, {532, 500, 500}, {1200, 500, 500}, {1200, 360, 360}, {20, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostWidth);
        const QRect card = ModalController::cardRect(c.hostWidth, c.maxWidth, 44, 100);
        EXPECT_EQ(card.width(), c.width);
        // `QRect::center` works in whole numbers, so the middle may be off by up to one.
        EXPECT_NEAR(card.center().x(), c.hostWidth / 2, 1);
    }
    present();
    // Both the maximum and the host change while the card is still sliding in. It must settle for
    // the new values: (1200 - 360) / 2 = 420.
    modal->setMaxWidthConstraint(360);
    host.resize(1200, 600);
    advance(3);
    EXPECT_EQ(modal->containerView()->geometry(), QRect(420, 44, 360, 200));
}

TEST_F(ModalControllerTest, FileDragNeverReachesTheHost) {
    present();
    advance(3);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/logo.png"))});
    // One point on the card and one on the background beside it.
    for (const QPoint point : {modal->containerView()->geometry().center(), QPoint(10, 10)}) {
        // The widget that takes a drag is the first one up from the point that accepts drops.
        QWidget* target = host.childAt(point);
        while (target && !target->acceptDrops()) {
            target = target->parentWidget();
        }
        // The host itself accepts drops, so the walk ends there at the latest; the check below
        // tells that case from the modal taking the drag.
        ASSERT_NE(target, nullptr);
        QDragEnterEvent enter(target->mapFrom(&host, point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Delivered directly, so the event's final action can be read as soon as the call returns.
        QApplication::sendEvent(target, &enter);
        EXPECT_NE(target, &host);
        EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
    }
    EXPECT_EQ(host.drags, 0);
}

}  // namespace
}  // namespace plimo::app
