/*
 * Tests for two small display pieces: composing styled text from a list of specifiers, and the
 * progress ring. The text cases look at the ranges and attributes of the composed runs. The ring
 * cases set progress, tint, spinning and line width, step the test clock through the animations,
 * and read back the stroke's start and end, its colour and its rotation, or the rendered pixels.
 */
#include <QColor>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/AttributedStringSpecifier.hpp"
#include "PlimoApp/PUIKit/VQProgressView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::testClock;

TEST(AttributedStringSpecifier, ComposesRunsWithKernOnlyWhereSet) {
    const auto bold = StyledText::Font::system(13, StyledText::FontWeight::bold);
    const auto plain = StyledText::Font::system(11);
    const std::vector<AttributedStringSpecifier> specifiers = {
        {"Name ", bold, {0.16, 0.16, 0.16, 1}, std::nullopt, std::nullopt},
        {"detail", plain, {0.6, 0.6, 0.6, 1}, 1.2, StyledText::LineStyle::single},
    };
    const StyledText text = compose(specifiers);
    EXPECT_EQ(text.text(), "Name detail");
    ASSERT_EQ(text.runs().size(), 2u);
    const StyledText::Run& first = text.runs()[0];
    const StyledText::Run& second = text.runs()[1];
    // A range holds a start and a length, not an end: "Name " covers 5 characters from 0, "detail"
    // 6 from 5.
    EXPECT_EQ(first.range, (StyledText::Range{0, 5}));
    EXPECT_FALSE(first.attributes.kern.has_value());  // not kern 0
    EXPECT_FALSE(first.attributes.underlineStyle.has_value());
    EXPECT_EQ(first.attributes.font, bold);
    EXPECT_EQ(second.range, (StyledText::Range{5, 6}));
    EXPECT_EQ(second.attributes.kern, 1.2);
    EXPECT_EQ(second.attributes.underlineStyle, StyledText::LineStyle::single);
}

TEST(AttributedStringSpecifier, ParagraphStyleCoversTheWholeTextAndEmptyStaysEmpty) {
    StyledText::ParagraphStyle paragraph;
    paragraph.firstLineHeadIndent = 4;
    // A paragraph style alone produces no run: with no text there is nothing for it to cover.
    EXPECT_TRUE(compose({}, paragraph).empty());

    // The two parts differ in colour, so they must stay separate runs even though the paragraph
    // style spans both.
    const std::vector<AttributedStringSpecifier> specifiers = {
        {"A", StyledText::Font::system(13), {1, 0, 0, 1}, std::nullopt, std::nullopt},
        {"B", StyledText::Font::system(13), {0, 0, 1, 1}, std::nullopt, std::nullopt},
    };
    const StyledText text = compose(specifiers, paragraph);
    EXPECT_EQ(text.text(), "AB");
    ASSERT_EQ(text.runs().size(), 2u);
    for (const StyledText::Run& run : text.runs()) {
        EXPECT_EQ(run.attributes.paragraphStyle, paragraph);
        EXPECT_TRUE(run.attributes.foregroundColor.has_value());  // merged, not replaced
    }
}

class ProgressRingTest : public ::testing::Test {
protected:
    VQProgressView view;
    // Refers to the layer inside `view`, so `view` has to be declared first.
    VQProgressLayer& ring = view.progressLayer();

    void advance(double seconds) { testClock().advanceInSteps(seconds, AnimationEngine::kFrameInterval); }
};

TEST_F(ProgressRingTest, DrawsNothingUntilAColourIsInForce) {
    view.resize(40, 40);
    EXPECT_FALSE(ring.strokeColor().has_value());
    const QImage blank = testing::render(view, 1);
    // (20, 1) is the top of the ring, where an arc would begin, so even a short arc would leave
    // colour there.
    EXPECT_EQ(testing::pixelAt(blank, 20, 1).alpha(), 0);
    ring.setProgressTint(std::nullopt);
    ring.setProgress(0.5);
    EXPECT_FALSE(ring.strokeColor().has_value());  // no tint: still no arc
}

TEST_F(ProgressRingTest, QuarterRunsFromTwelveToThreeClockwise) {
    view.resize(40, 40);
    ring.setProgressTint(QColor(Qt::red));
    ring.setProgress(0.25);
    // The rectangle is inset by half the line width, so a stroke 2 wide just touches the widget's
    // edge: 40 - 2 = 38.
    EXPECT_EQ(ring.ringRect(QRectF(0, 0, 40, 40)), QRectF(1, 1, 38, 38));
    const QImage image = testing::render(view, 1);
    // On the circle of radius 19 around (20, 20), stroked 2 wide.
    const auto onRing = [&](double degreesClockwiseFromTop) {
        // Zero degrees is at the top and y grows downwards, hence minus cosine: 0 gives (20, 1)
        // and 90 gives (39, 20).
        const double a = degreesClockwiseFromTop * std::numbers::pi / 180;
        return testing::pixelAt(image, 20 + 19 * std::sin(a), 20 - 19 * std::cos(a));
    };
    // One probe in the middle of each quarter. At 0.25 only the first, from 0 to 90 degrees, may
    // carry colour; an arc drawn counterclockwise would show up at 315 instead.
    EXPECT_EQ(onRing(45).red(), 255);
    EXPECT_GT(onRing(45).alpha(), 200);
    EXPECT_EQ(onRing(135).alpha(), 0);
    EXPECT_EQ(onRing(225).alpha(), 0);
    EXPECT_EQ(onRing(315).alpha(), 0);
}

TEST_F(ProgressRingTest, GrowthLastsTwiceTheDistance) {
    ring.setProgress(0);
    // Going from 0 to 0.5 takes 2 × 0.5 = 1 s. The bounds at half time are wide because the curve
    // isn't what is tested, and 0.5 + 0.55 = 1.05 s is past the end.
    ring.setProgress(0.5, true);
    advance(0.5);
    EXPECT_GT(ring.strokeEnd(), 0.1);
    EXPECT_LT(ring.strokeEnd(), 0.45);
    advance(0.55);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.5);

    // A negative progress is kept as a value, but an arc on show doesn't shrink towards it.
    ring.setProgress(-1, true);  // only stored
    EXPECT_EQ(ring.progress(), -1);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.5);
}

// Walks one ring through its states in turn, so each block starts from what the one before it left
// behind.
TEST_F(ProgressRingTest, FollowsTheStateTable) {
    ring.setIndeterminateTint(QColor(Qt::green));
    ring.setProgressTint(QColor(Qt::red));

    ring.startAnimating(false);  // spinning
    EXPECT_EQ(ring.progress(), -1);
    EXPECT_EQ(ring.strokeColor(), QColor(Qt::green));
    // While spinning, the arc is half the circle long by default.
    EXPECT_DOUBLE_EQ(ring.strokeEnd() - ring.strokeStart(), 0.5);
    EXPECT_TRUE(ring.isSpinning());
    const double before = ring.rotation();
    advance(0.25);
    // A quarter turn in 0.25 s means one turn a second. Clockwise makes the rotation smaller,
    // hence the minus; the tolerance covers the frame steps.
    EXPECT_NEAR(ring.rotation(), before - std::numbers::pi / 2, 0.05);  // a quarter turn clockwise

    ring.setIndeterminateIndicatorSize(0.3);  // the end moves, the start stays
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.3);

    ring.stopAnimating(false);  // stopped, hiding: no arc, the spin runs on unseen
    // An arc whose start is not before its end draws nothing.
    EXPECT_GE(ring.strokeStart(), ring.strokeEnd());
    EXPECT_TRUE(ring.isSpinning());

    ring.setProgress(0.3);  // back to determinate, after a quick turn home
    EXPECT_EQ(ring.strokeColor(), QColor(Qt::red));
    EXPECT_DOUBLE_EQ(ring.strokeStart(), 0);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.3);
    // Colour and stroke switch within the call, while the leftover rotation needs this moment to
    // run back to 0.
    advance(0.2);
    EXPECT_FALSE(ring.isSpinning());
    EXPECT_DOUBLE_EQ(ring.rotation(), 0);

    ring.setIndeterminateRotateDuration(2);  // determinate: nothing changes
    EXPECT_FALSE(ring.isSpinning());

    // With hiding off, stopping keeps the arc on view and holds the angle it had reached.
    ring.setHidesWhenStopped(false);
    ring.startAnimating(true);
    advance(0.3);
    ring.stopAnimating(true);  // frozen where it stood
    const double frozen = ring.rotation();
    advance(0.5);
    EXPECT_DOUBLE_EQ(ring.rotation(), frozen);
    EXPECT_LT(ring.strokeStart(), ring.strokeEnd());
}

TEST_F(ProgressRingTest, StartingAnimatedUnfoldsTheArc) {
    ring.startAnimating(true);
    EXPECT_NEAR(ring.strokeEnd(), ring.strokeStart(), 1e-9);  // folded at first
    advance(0.6);
    EXPECT_DOUBLE_EQ(ring.strokeEnd(), 0.5);
    ring.stopAnimating(true);
    advance(0.6);
    // Folding moves the start up to the end at 0.5; it doesn't draw the end back to the start.
    EXPECT_DOUBLE_EQ(ring.strokeStart(), 0.5);  // folded towards its end
}

TEST_F(ProgressRingTest, AnimatedLineWidthStaysInsideTheBounds) {
    // The width grows from 2 to 6, and the check at 0.1 s catches it in between, so it is animated
    // and not set at once.
    ring.setLineWidth(6, true);
    advance(0.1);
    EXPECT_GT(ring.shownLineWidth(), 2);
    EXPECT_LT(ring.shownLineWidth(), 6);
    advance(0.2);
    EXPECT_DOUBLE_EQ(ring.shownLineWidth(), 6);
    // Half of 6 on each side: the inset is 3 and 40 - 6 = 34 remains, so the thicker stroke is not
    // cut off at the edge.
    EXPECT_EQ(ring.ringRect(QRectF(0, 0, 40, 40)), QRectF(3, 3, 34, 34));
}

}  // namespace
}  // namespace plimo::app
