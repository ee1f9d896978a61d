/*
 * Checks that a new UUID is upper-case text in the version 4 layout and differs from the one made
 * next.
 */
#include "PlimoCore/Utilities/UUID.hpp"

#include <regex>

#include <gtest/gtest.h>

namespace plimo {
namespace {

TEST(UUID, IsUpperCaseTextAndNewEachTime) {
    const std::string first = newUUIDString();
    EXPECT_TRUE(
        std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << first;
    EXPECT_NE(first, newUUIDString());
}

}  // namespace
}  // namespace plimo
