/*
 * Checks three small parts of the session layer, each without a server: the content directory of a
 * Config, the numbers syncErrorCode() accepts, and the info dictionary of an error.
 */
#include "PlimoCore/Session/Config.hpp"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "PlimoCore/Session/SyncError.hpp"

namespace plimo {
namespace {

Config testConfig() {
    return Config({.api = "http://127.0.0.1:9000", .www = "http://127.0.0.1:8080", .identifier = "com.plimoapp.plimo.local",
                   .catalogName = "Dev", .name = "local"},
                  {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 7},
                  "com.plimoapp.Plimo");
}

TEST(Config, ContentDirectoryIsContainerThenCatalogUnderDataHome) {
    Config::setup(testConfig());
    // Needs XDG_DATA_HOME in the environment, since a path cannot be built from a null pointer.
    const std::filesystem::path expected =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "com.plimoapp.Plimo" / "Dev";
    EXPECT_EQ(Config::current()->contentDirectory(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
}

TEST(SyncErrorCode, ReadsKnownNumbersAndRefusesOthers) {
    EXPECT_EQ(syncErrorCode(3106), SyncError::Code::assetReferenceDenied);
    // Zero is a known number and gives Code::none, which is not the same as the nullopt of an
    // unknown one.
    EXPECT_EQ(syncErrorCode(0), SyncError::Code::none);
    EXPECT_EQ(syncErrorCode(402), std::nullopt);
}

TEST(InfoExtendable, RemovingTheLastKeyLeavesAnEmptyDictionary) {
    SyncError error;
    // Removing from an error without a dictionary creates none, while removing the last key
    // further down keeps an empty one.
    error.setInfo(std::nullopt, "a");
    EXPECT_FALSE(error.info.has_value());
    error.setInfo(std::any(1), "a");
    error.setInfo(std::nullopt, "a");
    ASSERT_TRUE(error.info.has_value());
    EXPECT_TRUE(error.info->empty());
    EXPECT_FALSE(error.getInfo("a").has_value());
}

}  // namespace
}  // namespace plimo
