// The undoable change of a colour asset's colour: its primary colour takes the new
// value (and the nearest thesaurus name), the asset's file hash follows, and the
// asset is marked for the next push. Undo restores the old value and hash.
//
// Lives on the main thread with the other actions.
#pragma once

#include <optional>
#include <string>

#include "Platform/Store/ObjectID.hpp"
#include "PlimoCore/ActionCoordinator/Action.hpp"
#include "PlimoCore/Colors/ColorValue.hpp"

namespace plimo {

class Item;

class ActionUpdateColor : public Action {
public:
    // Sets the primary colour of `item`'s colour asset to `color`. Throws
    // std::system_error(InternalError::unknown) when the item has no asset, the asset
    // is not a colour or has no colour, or `color` is the stored colour already.
    // Edit rights are checked when the action executes.
    ActionUpdateColor(const Item& item, const ColorValue& color);

    std::string name() const override { return "Change Color"; }
    bool execute() override;
    // Each throws as the edit-right look-up does, before writing anything.
    void undo() override;
    void redo() override;

private:
    // Requires for `name`: none keeps the thesaurus name that the update gives.
    void apply(const ColorValue& color, const std::optional<std::string>& name);

    ObjectID itemID_;
    ColorValue target_;
    ColorValue source_;
    std::optional<std::string> sourceName_;
};

}  // namespace plimo
