/*
 * Checks the helpers that pin a child widget to its parent and the ones that animate properties. A
 * pin call places the child at once and returns its constraints, whose constants can later be set
 * or animated to move the child again. Resizing the parent must also update the pinned child.
 * Animated steps need the shared test clock to be advanced before the geometry or colour is read.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/LayoutHelpers.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

// Every test starts with a child of 20 by 10 at (5, 5) in a shown parent of 200 by 100. The parent
// owns the child.
class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        parent.resize(200, 100);
        child = new QWidget(&parent);
        child->setGeometry(5, 5, 20, 10);
        parent.show();  // a hidden widget receives its resize events only when shown
    }
    QWidget parent;
    QWidget* child;
};

TEST_F(LayoutTest, PinsPlaceTheChildAsTheirEquationsSay) {
    struct Case {
        const char* name;
        std::function<void(QWidget*)> pin;
        QRect expected;
    };
    // Edges without a pin keep the view's own size: with the bottom pinned and no top, the height
    // stays 10 and y is 90. Centre offsets are subtracted, so 6 gives (100 - 10) / 2 - 6 = 39 and
    // 50 gives (200 - 20) / 2 - 50 = 40.
    const std::vector<Case> cases{
        {"fill", [](QWidget* v) { matchParent(v); }, QRect(0, 0, 200, 100)},
        {"insets", [](QWidget* v) { matchParent(v, QMarginsF(8, 3, 8, 3)); }, QRect(8, 3, 184, 94)},
        {"sides and bottom", [](QWidget* v) { matchParent(v, 8.0, std::nullopt, 8.0, 0.0); }, QRect(8, 90, 184, 10)},
        {"centre raised", [](QWidget* v) { centerInParent(v, 0, 6); }, QRect(90, 39, 20, 10)},
        {"horizontal", [](QWidget* v) { matchParentHorizontally(v, 10.0, 20.0, 0); }, QRect(10, 45, 170, 10)},
        {"vertical", [](QWidget* v) { matchParentVertically(v, 10.0, std::nullopt, 50); }, QRect(40, 10, 20, 10)},
        {"fixed size", [](QWidget* v) { constrainSize(v, 30, 40); }, QRect(5, 5, 30, 40)},
    };
    for (const Case& c : cases) {
        // Each case gets a new view, so pins from one case cannot affect the next.
        auto* view = new QWidget(&parent);
        view->setGeometry(5, 5, 20, 10);
        c.pin(view);
        EXPECT_EQ(view->geometry(), c.expected) << c.name;
    }
}

TEST_F(LayoutTest, ReturnedConstraintsComeInTheDocumentedOrder) {
    // An edge without a value gets a null entry, so callers must check before using it.
    const auto byEdges = matchParent(child, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(byEdges, (std::array<PinConstraint*, 4>{}));
    // With margins the order is top, right, bottom, left, and the top and left constants are
    // negative. The form with four separate values returns left, top, right, bottom instead, and
    // there a positive left constant moves the edge inwards.
    const auto insets = matchParent(child, QMarginsF(8, 3, 6, 2));
    EXPECT_EQ(insets[0]->constant(), -3);  // top: parent.top = view.top - top
    EXPECT_EQ(insets[1]->constant(), 6);   // right
    EXPECT_EQ(insets[2]->constant(), 2);   // bottom
    EXPECT_EQ(insets[3]->constant(), -8);  // left
    // A size of 0 means no constraint for that dimension, not a width of zero.
    const auto size = constrainSize(child, 0, 24);
    EXPECT_EQ(size[0], nullptr);
    ASSERT_NE(size[1], nullptr);
    const auto minimum = minimumSize(child, 86.0, std::nullopt);
    ASSERT_NE(minimum[0], nullptr);
    EXPECT_EQ(minimum[1], nullptr);
    // 200 - 8 - 6 = 186 already meets the minimum, which therefore changes nothing.
    EXPECT_EQ(child->width(), 186);  // the fill from both edges is wider than 86
}

TEST_F(LayoutTest, ChangedConstantMovesTheViewAndResizeFollows) {
    const auto [left, top, right, bottom] = matchParent(child, 0.0, 0.0, 0.0, 0.0);
    // Only the left edge moves; the right one stays pinned, so the width shrinks from 200 to 150.
    left->setConstant(50);
    EXPECT_EQ(child->geometry(), QRect(50, 0, 150, 100));
    parent.resize(300, 100);
    EXPECT_EQ(child->geometry(), QRect(50, 0, 250, 100));
    // Without a start value the constant animates from its current 0 to 20. The bottom stays
    // pinned, so the height drops to 80.
    animate(top, "constant", std::nullopt, 20.0, 0.2);
    testing::testClock().advanceInSteps(0.5, AnimationEngine::kFrameInterval);
    EXPECT_EQ(child->geometry(), QRect(50, 20, 250, 80));
}

// With no parent to pin to, the helpers return arrays of null pointers instead of failing.
TEST_F(LayoutTest, ViewWithoutParentGetsNoConstraints) {
    QWidget orphan;
    EXPECT_EQ(matchParent(&orphan), (std::array<PinConstraint*, 4>{}));
    EXPECT_EQ(centerInParent(&orphan, 0, 0), (std::array<PinConstraint*, 2>{}));
}

TEST(AnimateFamily, DurationZeroCancelsAndTheLastCallWins) {
    VQView view;
    animateOpacity(&view, 0.2, 0.2);
    EXPECT_TRUE(AnimationEngine::shared().has(&view, "opacity_Animation"));
    // Zero duration removes the running animation under the same key and sets the value directly,
    // so the earlier target of 0.2 is not reached later.
    animateOpacity(&view, 0, 0);
    EXPECT_FALSE(AnimationEngine::shared().has(&view, "opacity_Animation"));
    EXPECT_EQ(view.opacity(), 0);
    animateBackgroundColor(&view, Qt::red, 0.2);
    // Halfway through the 0.2 seconds the colour is partly transparent, as it fades in from no
    // background. The next 0.2 seconds go past the end.
    testing::testClock().advanceInSteps(0.1, AnimationEngine::kFrameInterval);
    const QColor midway = view.backgroundColor();
    EXPECT_GT(midway.alpha(), 0);
    EXPECT_LT(midway.alpha(), 255);
    testing::testClock().advanceInSteps(0.2, AnimationEngine::kFrameInterval);
    EXPECT_EQ(view.backgroundColor(), QColor(Qt::red));
}

}  // namespace
}  // namespace plimo::app
