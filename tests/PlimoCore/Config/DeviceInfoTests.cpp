/*
 * Checks two text readers of DeviceInfo, one for the kernel release and one for the firmware's
 * model name. Each has a form that takes the text, tested with tables, and a form without
 * arguments that asks the running machine, where only the shape of the answer can be checked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Config/DeviceInfo.hpp"

namespace plimo {
namespace {

using namespace std::string_view_literals;

TEST(DeviceInfo, OSVersionHasAlwaysThreeParts) {
    // Reading stops at the first thing that is not a number or a single dot, and missing parts
    // become 0: "6..1" gives 6.0.0, not 6.0.1.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"6.1.0-13-amd64", "6.1.0"}, {"5.10", "5.10.0"},      {"6", "6.0.0"},    {"", "0.0.0"},
        {"4.19.282+", "4.19.282"},   {"6.1.0.7-rt", "6.1.0"}, {"x6.1", "0.0.0"}, {"6..1", "6.0.0"},
        {"6.1-rc3", "6.1.0"},        {"10.14.1", "10.14.1"},
    };
    for (const auto& [release, version] : cases) {
        SCOPED_TRACE(release);
        EXPECT_EQ(DeviceInfo::osVersion(release), version);
    }
    EXPECT_EQ(DeviceInfo::osName, "Linux");
    const std::string& running = DeviceInfo::osVersion();
    EXPECT_EQ(std::count(running.begin(), running.end(), '.'), 2) << running;
}

TEST(DeviceInfo, ModelIdentifierIsCleanedFirmwareText) {
    // The sv suffix keeps the zero bytes, where a plain literal would end at the first. Invalid
    // UTF-8 gives no value, but a lone newline gives an empty one.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"ThinkPad X1 Carbon\n", "ThinkPad X1 Carbon"},
        {"Model\0Name\0"sv, "ModelName"},
        {"A/B\\C\n", "ABC"},
        {"Two\nLines\n", "Two\nLines"},
        {"\n", ""},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"bad \xff bytes\n", std::nullopt},
    };
    for (const auto& [bytes, model] : cases) {
        SCOPED_TRACE(std::string(bytes));
        EXPECT_EQ(DeviceInfo::modelIdentifier(bytes), model);
    }
    // The machine's own answer is whatever its firmware says, or none (containers).
    if (const std::optional<std::string> model = DeviceInfo::modelIdentifier()) {
        EXPECT_EQ(model->find('/'), std::string::npos);
    }
}

}  // namespace
}  // namespace plimo
