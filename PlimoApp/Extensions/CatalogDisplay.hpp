// Display rules on catalog objects that several screens share: the cell kind of
// an item and the inspector's date texts of an asset. Read objects on their
// context's queue (the GUI thread for the main context).
#pragma once

#include <QString>
#include <optional>

#include "Platform/Store/Value.hpp"

namespace plimo {
class Item;
class Asset;
}  // namespace plimo

namespace plimo::app {

enum class CellType { inlineNote, font, asset };

// Text items (notes, headings) show as notes; items whose asset is a text style
// ("TEXT_STYLE") as fonts; every other item, and an item without asset, as assets.
CellType previewKind(const Item& item);

// The inspector text of an asset date: the relative wording with the time within
// the current year, else the locale's long date. Empty for no date.
QString dateDisplayString(const std::optional<Date>& date);
QString createdAtDisplayString(const Asset& asset);
QString updatedAtDisplayString(const Asset& asset);

}  // namespace plimo::app
