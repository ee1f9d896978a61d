/*
 * Sends clicks, a wheel turn and drags to a widget that covers its parent, and checks that the
 * parent gets none of the clicks or wheel events. One template body serves both covering types, so
 * they are held to the same rules. It relies on Qt handing an ignored mouse or wheel event on to
 * the parent widget, whose counters would then rise. The drag checks run in three phases: no
 * delegate, a live one, and a destroyed one.
 */
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/BlockView.hpp"
#include "PlimoApp/PUIKit/OverlayView.hpp"

namespace plimo::app {
namespace {

// The host below the blocker: counts what reaches it.
class Host : public QWidget {
public:
    int presses = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent*) override { ++wheels; }
};

class Taker : public QObject, public DragDestination {
public:
    bool draggingEntered(QDragEnterEvent& event) override {
        // The blocker accepts the drag event with or without a delegate, so this action is what
        // lets the test tell a taken drag from a refused one.
        event.setDropAction(Qt::CopyAction);
        return true;
    }
    bool draggingUpdated(QDragMoveEvent&) override { return true; }
    bool performDragOperation(QDropEvent&) override { return true; }
};

template <typename Blocker>
void checkBlocks() {
    Host host;
    host.resize(100, 100);
    // The host is the Qt parent and deletes the blocker when it goes out of scope.
    auto* blocker = new Blocker(&host);
    blocker->setGeometry(0, 0, 100, 100);
    int clicks = 0;
    blocker->onClick = [&](QMouseEvent&) { ++clicks; };
    host.show();
    QTest::mouseClick(blocker, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(blocker, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(blocker, &wheel);
    // One left and one right click make two: the callback is not limited to the left button.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(host.presses, 0);
    EXPECT_EQ(host.wheels, 0);

    QMimeData data;
    data.setText(QStringLiteral("file"));
    // Builds a new event for each call, since handling writes the accepted flag and the drop
    // action into it.
    auto enter = [&] {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(blocker, &event);
        return std::pair{event.isAccepted(), event.dropAction()};
    };
    auto drop = [&] {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(blocker, &event);
        return event.isAccepted();
    };
    EXPECT_EQ(enter(), std::pair(true, Qt::IgnoreAction));  // kept from the host, but refused
    EXPECT_FALSE(drop());
    // Held by a unique_ptr so that it can be destroyed while the blocker is still in use.
    auto taker = std::make_unique<Taker>();
    blocker->setDragDelegate(taker.get());
    EXPECT_EQ(enter(), std::pair(true, Qt::CopyAction));
    EXPECT_TRUE(drop());
    taker.reset();  // the delegate is weak
    EXPECT_EQ(enter(), std::pair(true, Qt::IgnoreAction));
    EXPECT_FALSE(drop());
}

TEST(Blockers, BlockViewSwallowsInputAndRefusesDragsWithoutDelegate) { checkBlocks<BlockView>(); }
TEST(Blockers, OverlayViewSwallowsInputAndRefusesDragsWithoutDelegate) { checkBlocks<OverlayView>(); }

TEST(Blockers, BlockViewKeepsTheArrowCursor) {
    BlockView view;
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(view.hasMouseTracking());
    // The test sets no geometry, so this is the size the view gives itself.
    EXPECT_EQ(view.size(), QSize(1000, 1000));
}

}  // namespace
}  // namespace plimo::app
