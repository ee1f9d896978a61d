/*
 * Checks parseServerDate against a table of accepted and refused texts, comparing results as whole
 * microseconds since 1970. Accepted texts must match from first to last character, so leading
 * blanks, trailing words and half-written zones are refused instead of being partly read.
 */
#include "PlimoCore/Models/General/ServerDate.hpp"

#include <gtest/gtest.h>

namespace plimo {
namespace {

// 2018-03-04 10:20:30 UTC in microseconds since 1970.
constexpr std::int64_t kBase = 1'520'158'830'000'000;

TEST(ServerDate, ReadsTheFourFormsWhole) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> microseconds;  // none: unreadable
    };
    // A zone offset is taken away from the written time to reach UTC: "+0100" subtracts 3600
    // seconds and "-02:30" adds 9000. Fraction digits are read by place, so ".5" is 500000
    // microseconds, and digits past the sixth are cut off, not rounded: ".123456789" gives 123456.
    const Case cases[] = {
        {"2018-03-04 10:20:30.123456Z", kBase + 123456},
        {"2018-03-04 10:20:30.123456+00:00", kBase + 123456},
        {"2018-03-04 10:20:30.123456+0100", kBase + 123456 - 3'600'000'000},
        {"2018-03-04 10:20:30.123456-02:30", kBase + 123456 + 9'000'000'000},
        {"2018-03-04 10:20:30.5GMT+1", kBase + 500000 - 3'600'000'000},
        {"2018-03-04 10:20:30.5GMT-01:30", kBase + 500000 + 5'400'000'000},
        {"2018-03-04 10:20:30.123456UTC", kBase + 123456},
        {"2018-03-04T10:20:30.123456", kBase + 123456},  // no zone: UTC
        {"2018-03-04 10:20:30.123456", kBase + 123456},
        {"2018-03-04T10:20:30.123456789", kBase + 123456},  // nanoseconds kept to the microsecond
        {"2018-03-04 10:20:30Z", kBase},
        {"2018-03-04 10:20:30GMT", kBase},
        {"2018-03-04 10:20:30+05:00", kBase - 18'000'000'000},
        {"2018-03-04 10:20:30", std::nullopt},   // form 4 needs a zone
        {"2018-03-04T10:20:30Z", std::nullopt},  // a T only with a fraction and no zone
        {"2018-03-04T10:20:30.123456Z", std::nullopt},
        {"2018-03-04 10:20:30.123456PST", std::nullopt},  // zone names other than UTC/GMT
        {"2018-03-04 10:20:30.123456+01", std::nullopt},
        {"2018-03-04 10:20:30.123456Z trailing", std::nullopt},
        {" 2018-03-04 10:20:30Z", std::nullopt},
        {"2018-02-30 10:20:30Z", std::nullopt},  // no such day
        {"2018-03-04 24:00:00Z", std::nullopt},
        {"2018-03-04 10:20:30.1234567890Z", std::nullopt},  // ten fraction digits
        {"2018-03-04 10:20:30.Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = parseServerDate(c.text);
        // Stops the test when one side has a date and the other has none, so the expected value
        // below is not read when it is empty.
        ASSERT_EQ(date.has_value(), c.microseconds.has_value());
        if (date) {
            EXPECT_EQ(toMicroseconds(*date), *c.microseconds);
        }
    }
}

// The day is checked against the year's own calendar, so 29 February passes in 2020 and fails in
// 2019.
TEST(ServerDate, LeapDaysAreRealDays) {
    EXPECT_TRUE(parseServerDate("2020-02-29 00:00:00Z"));
    EXPECT_FALSE(parseServerDate("2019-02-29 00:00:00Z"));
}

}  // namespace
}  // namespace plimo
