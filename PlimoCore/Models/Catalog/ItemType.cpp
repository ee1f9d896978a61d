/*
 * Converts item types to their stored words and back through one table, so both directions agree,
 * and sorts them into groups. An unknown type is supporting but no text item, so the two tests are
 * not interchangeable.
 */
#include "PlimoCore/Models/Catalog/ItemType.hpp"

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

constexpr RawValueTable<ItemType, 4> itemTypes({{
    {ItemType::asset, "asset"},
    {ItemType::inlineNote, "inline_note"},
    {ItemType::heading, "heading"},
    {ItemType::unknown, "unknown"},
}});

}  // namespace

std::string_view rawValue(ItemType type) { return itemTypes.rawValue(type); }

std::optional<ItemType> itemTypeFromRawValue(std::string_view rawValue) { return itemTypes.value(rawValue); }

bool isTextItem(ItemType type) { return type == ItemType::inlineNote || type == ItemType::heading; }

bool isSupporting(ItemType type) { return type != ItemType::asset; }

}  // namespace plimo
