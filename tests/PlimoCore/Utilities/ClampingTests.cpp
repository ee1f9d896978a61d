#include "PlimoCore/Utilities/Clamping.hpp"

#include <string>

#include <gtest/gtest.h>

namespace plimo {
namespace {

TEST(Clamp, LimitsToTheBoundsTestingTheUpperFirst) {
    struct Case {
        int value;
        int min;
        int max;
        int expected;
    };
    const Case cases[] = {
        {5, 0, 10, 5},  {-1, 0, 10, 0}, {11, 0, 10, 10}, {7, 10, 5, 5},  // min above max: above max gives max
        {3, 10, 5, 10},                                                  // ... and anything else below min gives min
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << "..." << c.max);
        EXPECT_EQ(plimo::clamp(c.value, c.min, c.max), c.expected);
        EXPECT_EQ(plimo::limit(c.value, c.min, c.max), c.expected);
    }
}

TEST(Clamp, WorksOnAnyOrderedType) {
    EXPECT_EQ(plimo::clamp(std::string("m"), "b", "k"), "k");
    EXPECT_EQ(plimo::clamp(1.5, 0, 1), 1.0);  // bounds take the value's type
    EXPECT_EQ(plimo::limit(12, 10), 10);
    EXPECT_EQ(plimo::limit(8, 10), 8);
}

}  // namespace
}  // namespace plimo
