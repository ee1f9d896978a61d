// The onboarding steps a user can complete, as the cloud service and the account's
// stored progress name them. Words read back exactly (case-sensitive); any other
// text gives none. Constants; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace plimo {

// In declaration order. Raw values: "download", "app_login", "onboard_v1",
// "example_kit", "created_in_app".
enum class AppProgress { Download, AppLogin, OnboardV1, ExampleKit, CreatedInApp };

std::string_view rawValue(AppProgress step);
std::optional<AppProgress> appProgressFromRawValue(std::string_view rawValue);

}  // namespace plimo
