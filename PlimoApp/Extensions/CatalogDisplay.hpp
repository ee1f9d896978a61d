// Display rules on catalog and space objects that several screens share: the
// cell kind of an item, the theme of a space, and the inspector's date texts of
// an asset. Read objects on their context's queue (the GUI thread for the main
// context).
#pragma once

#include <QString>
#include <optional>

#include "PlimoCore/Models/Accounts/Scope.hpp"

#include "PlimoApp/PUIKit/PlimoTheme.hpp"

namespace plimo {
class Item;
class Asset;
}  // namespace plimo

namespace plimo::app {

enum class CellType { inlineNote, font, asset };

// Text items (notes, headings) show as notes; items whose asset is a text style
// ("TEXT_STYLE") as fonts; every other item, and an item without asset, as assets.
CellType previewKind(const Item& item);

// The theme of a space theme: its primary set from "primary_color",
// "primary_color_dark", "primary_color_light" and "primary_color_tint" (white when
// absent or unreadable) while "active" is true; the default primary set otherwise,
// or when any of the first three is missing or unreadable. The secondary set is
// always the grey set.
PlimoTheme makeTheme(const std::optional<Scope::Theme>& theme);
PlimoTheme makeTheme(const Scope& scope);

// The inspector text of an asset date: the relative wording with the time within
// the current year, else the locale's long date. Empty for no date.
QString dateDisplayString(const std::optional<Date>& date);
QString createdAtDisplayString(const Asset& asset);
QString updatedAtDisplayString(const Asset& asset);

}  // namespace plimo::app
