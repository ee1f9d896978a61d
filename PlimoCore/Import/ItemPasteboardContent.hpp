// The pieces of data that the pasteboard writers of catalog items share: the item
// entry of type "com.plimoapp.item", the plain text of an asset, and the bytes of
// an asset's file cut for a pasteboard type. Each reads the item or asset afresh.
// Requires: on the queue of the objects' context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Pasteboard/PasteboardValue.hpp"

namespace plimo {

class Asset;
class Item;
class ManagedObject;

// Whether `object` still lives in a context: it has one and is not deleted.
bool isLive(const ManagedObject* object);

// The item entry: "uri" (the text form of the item's object ID), "id", then "type"
// and "version" when given. Requires: the item has a context.
nlohmann::json itemPropertyList(const Item& item, const std::optional<std::string>& type,
                                std::optional<std::int64_t> version);

// The plain text of an asset: a colour asset's first colour as "#RRGGBB", an SVG
// asset's stored file when it is UTF-8 text; none for other assets, a colour asset
// without colours and an SVG file that cannot be read as text.
std::optional<std::string> assetPlainText(Asset& asset);

// The bytes of the file cut that `type` stands for; none, with the warning
// "Unhandled pasteboard type <type>", when it stands for no cut or the asset cannot
// make it.
std::optional<PasteboardValue> assetCutData(Asset& asset, std::string_view type);

}  // namespace plimo
