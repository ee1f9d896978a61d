/*
 * Converts each onboarding step to its stored word and back through one constant table, so both
 * directions agree and a new step needs its word entered in a single place.
 */
#include "PlimoCore/Models/Accounts/AppProgress.hpp"

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

constexpr RawValueTable<AppProgress, 5> steps({{
    {AppProgress::Download, "download"},
    {AppProgress::AppLogin, "app_login"},
    {AppProgress::OnboardV1, "onboard_v1"},
    {AppProgress::ExampleKit, "example_kit"},
    {AppProgress::CreatedInApp, "created_in_app"},
}});

}  // namespace

std::string_view rawValue(AppProgress step) { return steps.rawValue(step); }

std::optional<AppProgress> appProgressFromRawValue(std::string_view rawValue) { return steps.value(rawValue); }

}  // namespace plimo
