// What an item places in its section: an asset, or text of its own (a heading or an
// inline note). Stored as the raw words "asset", "inline_note", "heading" and
// "unknown", read back exactly (case-sensitive); any other word gives none.
// Constants and pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

namespace plimo {

enum class ItemType { asset, inlineNote, heading, unknown };

std::string_view rawValue(ItemType type);
std::optional<ItemType> itemTypeFromRawValue(std::string_view rawValue);

// Headings and inline notes carry their text in the item.
bool isTextItem(ItemType type);
// Everything but asset items: what stands between the assets of a section.
bool isSupporting(ItemType type);

}  // namespace plimo
