/*
 * Checks the default name offered for a new kit against lists of names already in use, one table
 * row per rule. Letter case does not matter and the words may stand inside a longer name.
 */
#include "PlimoCore/Models/Accounts/DefaultKitName.hpp"

#include <gtest/gtest.h>

namespace plimo::test {
namespace {

TEST(DefaultKitName, NextNumberComesFromTheNamesDigits) {
    struct Case {
        std::vector<std::string> names;
        std::string_view expected;
    };
    // The highest usable number plus one wins: "new kit 4" beats the bare "New Kit", which counts
    // as 0, and gives 5.
    const Case cases[] = {
        {{}, "New Kit"},
        {{"New Kit"}, "New Kit 1"},
        {{"New Kit", "new kit 4"}, "New Kit 5"},
        {{"Brand new kit 2018"}, "New Kit 2019"},
        {{"New Kit 2.5"}, "New Kit 1"},  // a fraction is no integer
        {{"New Kit 3", "New Kit 1.2.3"}, "New Kit 4"},
        {{"New Kit 007"}, "New Kit 8"},
        {{"New Kit 9223372036854775806"}, "New Kit 9223372036854775807"},
        {{"New Kit 9223372036854775807", "New Kit 2"}, "New Kit 3"},  // no room above it: skipped
        {{"New Kit 99999999999999999999"}, "New Kit 1"},              // beyond 64 bits: skipped
        {{"New Kit ١٢"}, "New Kit 1"},                                // only ASCII digits count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        EXPECT_EQ(nextDefaultKitName(c.names), c.expected);
    }
}

}  // namespace
}  // namespace plimo::test
