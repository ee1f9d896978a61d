/*
 * Checks the placing of one rectangle in another, by fitting inside it or covering it, and the
 * rounding of sizes. Both placements keep the proportions and centre the result.
 */
#include "PlimoCore/Utilities/Geometry.hpp"

#include <gtest/gtest.h>

namespace plimo {
namespace {

TEST(Geometry, AspectFitScalesByTheTighterSideAndCentres) {
    const Rect container{10, 20, 100, 50};
    // The factors are 0.5 for width and 1 for height. The smaller gives 100 by 25, centred at y =
    // 20 + (50 - 25) / 2 = 32.5.
    EXPECT_EQ(aspectFitRect({0, 0, 200, 50}, container, false), (Rect{10, 32.5, 100, 25}));
    EXPECT_EQ(aspectFitRect({0, 0, 50, 100}, container, false), (Rect{47.5, 20, 25, 50}));
    // Smaller both ways: kept as it is unless enlarging.
    EXPECT_EQ(aspectFitRect({0, 0, 20, 10}, container, false), (Rect{50, 40, 20, 10}));
    EXPECT_EQ(aspectFitRect({0, 0, 20, 10}, container, true), (Rect{10, 20, 100, 50}));
    // Nothing to scale by: an empty size at the centre.
    EXPECT_EQ(aspectFitRect({0, 0, 0, 0}, {0, 0, 0, 0}, true), (Rect{0, 0, 0, 0}));
    // A zero width leaves height to set the factor, 50 / 10 = 5.
    EXPECT_EQ(aspectFitRect({0, 0, 0, 10}, container, true), (Rect{60, 20, 0, 50}));
}

TEST(Geometry, AspectFillCoversTheContainer) {
    const Rect square{0, 0, 200, 200};
    // Here the larger factor, 2, wins, and the overhang is split: x = (200 - 800) / 2 = -300.
    EXPECT_EQ(aspectFillRect({0, 0, 400, 100}, square), (Rect{-300, 0, 800, 200}));
    EXPECT_EQ(aspectFillRect({0, 0, 100, 400}, square), (Rect{0, -300, 200, 800}));
    EXPECT_EQ(aspectFillRect({0, 0, 50, 50}, square), (Rect{0, 0, 200, 200}));
    EXPECT_EQ(aspectFillRect({0, 0, 0, 10}, square), (Rect{100, 100, 0, 0}));  // empty: the centre
}

TEST(Geometry, RoundingSizes) {
    // Halves round away from zero, while roundedDown goes towards negative infinity.
    EXPECT_EQ(rounded(Size{2.5, -2.5}), (Size{3, -3}));
    EXPECT_EQ(rounded(Size{2.49, 0.5}), (Size{2, 1}));
    EXPECT_EQ(roundedDown(Size{2.99, -0.5}), (Size{2, -1}));
}

}  // namespace
}  // namespace plimo
