/*
 * Renders the basic views into images and compares single pixels to check fills, borders, corners
 * and gradients. The parameterised tests run once per device pixel ratio with the same
 * coordinates, which are therefore in view units and not device pixels. Two further tests need no
 * ratio: one reads a view's clipping mask, the other the pixels and cache key of a tinted image.
 */
#include <gtest/gtest.h>

#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/VQBorderView.hpp"
#include "PlimoApp/PUIKit/VQGradientView.hpp"
#include "PlimoApp/PUIKit/VQRoundedView.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tests/support/app/AppTestSupport.hpp"

namespace plimo::app {
namespace {

using testing::pixelAt;
using testing::render;

// The parameter is the pixel ratio handed to render.
class BaseViewTest : public ::testing::TestWithParam<double> {};

TEST_P(BaseViewTest, CapsuleClampsTheRadiusAndZeroWidthStrokesNothing) {
    VQView view;
    // The radius is limited to half the shorter side, 12 / 2 = 6, so the ends become half circles
    // and the sides run straight from y 6 to 34. The border has a colour but no width set, so it
    // must not show.
    view.resize(12, 40);
    view.setBackgroundColor(Qt::red);
    view.setCornerRadius(10);
    view.setBorderColor(Qt::blue);
    const QImage image = render(view, GetParam());
    EXPECT_EQ(pixelAt(image, 0.2, 20), QColor(Qt::red));  // straight side: radius 6, not 10
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0);           // the round corner
    EXPECT_EQ(pixelAt(image, 6, 0.5).red(), 255);         // the cap's top
    EXPECT_EQ(pixelAt(image, 6, 0.5).blue(), 0);          // no stroke at width 0

    view.setCornerRadius(0);
    EXPECT_EQ(pixelAt(render(view, GetParam()), 0, 0), QColor(Qt::red));
    // A view with nothing set paints nothing and stays transparent.
    VQView empty;
    empty.resize(10, 10);
    EXPECT_EQ(pixelAt(render(empty, GetParam()), 5, 5).alpha(), 0);
}

TEST_P(BaseViewTest, BorderInsideWithLayerCentredWithout) {
    VQView view;
    view.resize(20, 20);
    // A line of width 2 centred on the edge covers y -1 to 1, so 0.5 is blue and 1.5 is empty.
    // With a layer it lies wholly inside, from 0 to 2, and 1.5 turns blue as well.
    view.setBorderWidth(2);
    view.setBorderColor(Qt::blue);
    EXPECT_EQ(pixelAt(render(view, GetParam()), 10, 0.5), QColor(Qt::blue));
    EXPECT_EQ(pixelAt(render(view, GetParam()), 10, 1.5).alpha(), 0);  // half the line lies outside
    view.setUseLayer(true);
    EXPECT_EQ(pixelAt(render(view, GetParam()), 10, 1.5), QColor(Qt::blue));
}

TEST_P(BaseViewTest, BorderViewBottomLineWithInsets) {
    VQBorderView view;
    view.resize(100, 30);
    view.setBottomBorder(true);
    view.setBorderColor(Qt::black);
    // The line spans x 10 to 100 - 20 = 80 in the row from y 29 to 30. The samples sit half a unit
    // to either side of these limits.
    view.setLeftInset(10);
    view.setRightInset(20);
    const QImage image = render(view, GetParam());
    EXPECT_EQ(pixelAt(image, 50, 29.5), QColor(Qt::black));
    EXPECT_EQ(pixelAt(image, 10.5, 29.5), QColor(Qt::black));
    EXPECT_EQ(pixelAt(image, 9.5, 29.5).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 80.5, 29.5).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 50, 28.5).alpha(), 0);  // only the bottom row
    EXPECT_EQ(pixelAt(image, 50, 0.5).alpha(), 0);   // no top line
}

TEST_P(BaseViewTest, RoundedViewRoundsExactlyTheChosenCorners) {
    VQRoundedView view;
    view.resize(40, 40);
    view.setBackgroundColor(Qt::green);
    view.setCornerRadius(10);
    // The flags combine with a bitwise or; corners left out stay square and filled.
    view.setCorners(topLeftCorner | bottomRightCorner);
    const QImage image = render(view, GetParam());
    EXPECT_EQ(pixelAt(image, 0.5, 0.5).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 39.5, 39.5).alpha(), 0);
    EXPECT_EQ(pixelAt(image, 39.5, 0.5), QColor(Qt::green));
    EXPECT_EQ(pixelAt(image, 0.5, 39.5), QColor(Qt::green));
    // No flags means no rounding, although the radius is still 10.
    view.setCorners(0);
    EXPECT_EQ(pixelAt(render(view, GetParam()), 0.5, 0.5), QColor(Qt::green));
}

TEST_P(BaseViewTest, GradientUsesTwoStopsWithoutMiddleAndFollowsTheAngle) {
    VQGradientView view;
    view.resize(100, 100);
    view.setStartColor(Qt::red);
    view.setEndColor(Qt::blue);
    view.setMiddleLocation(0.1);  // ignored without a middle colour
    EXPECT_EQ(view.gradient().stops().size(), 2);
    QImage image = render(view, GetParam());
    EXPECT_GT(pixelAt(image, 50, 1).red(), 240);  // angle 0: start at the top
    EXPECT_GT(pixelAt(image, 50, 99).blue(), 240);
    // At angle 0 the colour changes only downwards, so two points in one row must match, give or
    // take rounding.
    EXPECT_NEAR(pixelAt(image, 10, 50).red(), pixelAt(image, 90, 50).red(), 2);
    view.setAngle(90);
    image = render(view, GetParam());
    EXPECT_GT(pixelAt(image, 1, 50).red(), 240);  // 90: start on the left
    EXPECT_GT(pixelAt(image, 99, 50).blue(), 240);
    // A middle colour adds the third stop, and from then on the middle location counts.
    view.setMiddleColor(Qt::green);
    EXPECT_EQ(view.gradient().stops().size(), 3);
}

TEST(VQView, ClippingMasksTheViewToItsOutlineUntilSwitchedOff) {
    VQView view;
    view.resize(40, 40);
    view.setCornerRadius(10);
    view.setClipSubviews(true);
    view.show();  // a hidden widget gets its resize events when shown
    EXPECT_FALSE(view.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(view.mask().contains(QPoint(20, 20)));
    view.resize(80, 40);
    // x 70 lies outside the old width of 40, so this fails if the mask is not rebuilt on resize.
    EXPECT_TRUE(view.mask().contains(QPoint(70, 20)));  // follows the size
    view.setClipSubviews(false);
    // QWidget::mask returns an empty region when no mask is set, so empty here means unclipped.
    EXPECT_TRUE(view.mask().isEmpty());
}

// Runs each TEST_P above at both ratios; the plain TESTs are not affected.
INSTANTIATE_TEST_SUITE_P(Ratios, BaseViewTest, ::testing::Values(1.0, 2.0));

TEST(ImageTint, KeepsAlphaAndReturnsTheSameImageWithoutColour) {
    QImage icon(4, 1, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels, so it is cleared before the opaque
    // and the half-transparent pixel are set.
    icon.fill(Qt::transparent);
    icon.setPixelColor(0, 0, QColor(0, 0, 0, 255));
    icon.setPixelColor(1, 0, QColor(0, 0, 0, 128));
    const QImage red = tinted(icon, QColor(Qt::red));
    EXPECT_EQ(red.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(red.pixelColor(1, 0).red(), 255);
    // Premultiplied storage can round, hence the tolerance of 1.
    EXPECT_NEAR(red.pixelColor(1, 0).alpha(), 128, 1);
    EXPECT_EQ(red.pixelColor(2, 0).alpha(), 0);
    // Copies of a QImage share their data and cache key until one is changed, so equal keys show
    // that no new image was made.
    EXPECT_EQ(tinted(icon, std::nullopt).cacheKey(), icon.cacheKey());
    // A null image comes back as it is, even with a colour given.
    const QImage none;
    EXPECT_EQ(tinted(none, QColor(Qt::red)).cacheKey(), none.cacheKey());
}

}  // namespace
}  // namespace plimo::app
