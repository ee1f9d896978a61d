// The widget kit's theme of a space: what the dashboard installs while it shows
// the space. Pure.
#pragma once

#include <optional>

#include "PlimoCore/Models/Accounts/Scope.hpp"

#include "PlimoApp/PUIKit/PlimoTheme.hpp"

namespace plimo::app {

// The theme of a space theme: its primary set from "primary_color",
// "primary_color_dark", "primary_color_light" and "primary_color_tint" (white when
// absent or unreadable) while "active" is true; the default primary set otherwise,
// or when any of the first three is missing or unreadable. The secondary set is
// always the grey set.
PlimoTheme makeTheme(const std::optional<Scope::Theme>& theme);
PlimoTheme makeTheme(const Scope& scope);

}  // namespace plimo::app
