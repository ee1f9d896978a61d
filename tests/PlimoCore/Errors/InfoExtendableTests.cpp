/*
 * Checks the optional info dictionary that InfoExtendable gives to a type deriving from it.
 * setInfo() creates it with the first value, and setting nullopt removes one key but never the
 * dictionary.
 */
#include "PlimoCore/Errors/InfoExtendable.hpp"

#include <any>
#include <string>

#include <gtest/gtest.h>

namespace plimo {
namespace {

struct Adopter : InfoExtendable {};

TEST(InfoExtendable, AbsentAndEmptyAreDifferentStates) {
    Adopter adopter;
    adopter.setInfo(std::nullopt, "key");
    EXPECT_FALSE(adopter.info.has_value());  // removing from no dictionary makes none

    adopter.setInfo(std::any(std::string("value")), "key");
    ASSERT_TRUE(adopter.info.has_value());
    EXPECT_EQ(std::any_cast<std::string>(*adopter.getInfo("key")), "value");

    adopter.setInfo(std::nullopt, "key");
    ASSERT_TRUE(adopter.info.has_value());  // the dictionary stays, now empty
    EXPECT_TRUE(adopter.info->empty());
    EXPECT_FALSE(adopter.getInfo("key").has_value());
}

TEST(InfoExtendable, SettingReplacesAndGettingFromNoDictionaryGivesNone) {
    Adopter adopter;
    EXPECT_FALSE(adopter.getInfo("RecoveryResult").has_value());
    adopter.setInfo(std::any(1), "n");
    // The second call overwrites the first under the same key, leaving one entry that holds 2. The
    // any_cast must name the stored type exactly, or it throws.
    adopter.setInfo(std::any(2), "n");
    EXPECT_EQ(std::any_cast<int>(*adopter.getInfo("n")), 2);
    EXPECT_EQ(adopter.info->size(), 1u);
}

}  // namespace
}  // namespace plimo
