// Changes some settings of a text-style asset (size, line height, colour, ...) in
// its "text_style" meta entry, as the text-style inspector does. Undo writes back,
// key by key, the values the style held when the action was made (null for a key
// it did not have). Each step marks the asset changed; the caller asks for the push.
//
// Lives on the main thread; works in the current context.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Store/ObjectID.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"
#include "PlimoCore/Colors/ColorValue.hpp"
#include "PlimoCore/JSON/CodableJSON.hpp"
#include "PlimoCore/Models/Content/StyleAttributes.hpp"
#include "PlimoCore/Models/Content/TextStyle.hpp"

namespace plimo {

class Asset;
class Item;

class ActionUpdateTextStyle : public Action {
public:
    // One new setting: a colour (stored as its rgba text), a border or a shadow
    // (stored as their serialized texts), any plain value, or none. A plain value
    // that is an empty text, an empty list or dictionary, or null, and none, store
    // null under the key.
    using Update =
        std::variant<std::monostate, ColorValue, StyleAttributes::Border, StyleAttributes::Shadow, nlohmann::json>;

    // Sets each key of `updates` in the text style of `item`'s asset. Throws
    // std::system_error(InternalError::unknown) when the item is not in a shared draft whose
    // kit grants content edits, when it has no asset, or when `updates` is empty.
    ActionUpdateTextStyle(const Item& item, const std::map<TextStyle::Key, Update>& updates);

    std::string name() const override { return "Update Text Style"; }
    // Writes the new values, then sends the usage event "Updated Text Style" with the
    // property "key" once per changed key; true. Throws what redo() throws.
    bool execute() override;
    // Each throws as editableAsset() does, before writing anything.
    void undo() override;
    void redo() override;

    const ObjectID& itemID() const { return itemID_; }
    const std::vector<TextStyle::Key>& keys() const { return keys_; }

private:
    // Merges `values` (keyed by raw key) into the asset's text style.
    void apply(const std::map<std::string, CodableJSON>& values);
    // The item's asset as the other asset actions find it, refused also when the
    // item has been deleted.
    std::shared_ptr<Asset> editableAsset() const;

    std::map<std::string, CodableJSON> original_;    // raw key -> the value before (null: none)
    std::map<TextStyle::Key, CodableJSON> updates_;  // the new values as stored
    std::vector<TextStyle::Key> keys_;               // the keys of updates_
    ObjectID itemID_;
};

}  // namespace plimo
