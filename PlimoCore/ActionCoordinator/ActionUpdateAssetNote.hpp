// Changes the notes of the asset behind one item, as the inspector does; undo gives
// back the notes exactly as they were stored (untrimmed, or none). Each step marks
// the asset changed and asks the session to push.
//
// Lives on the main thread; works in the current context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Store/ObjectID.hpp"

#include "PlimoCore/ActionCoordinator/Action.hpp"

namespace plimo {

class Asset;
class Item;

class ActionUpdateAssetNote : public Action {
public:
    // Sets the notes of `item`'s asset to `note` trimmed of white space and line
    // breaks (an empty text when nothing remains). Throws
    // std::system_error(InternalError::unknown) when the item has no asset or the trimmed note
    // equals the trimmed current notes (a blank note and no notes are equal). Edit
    // rights are checked when the action executes.
    ActionUpdateAssetNote(const Item& item, std::string_view note);

    std::string name() const override { return "Edit Asset Note"; }
    // Writes the new note; true. Throws what redo() throws.
    bool execute() override;
    // Each throws as editableAsset() does, before writing anything.
    void undo() override;
    void redo() override;

    const ObjectID& itemID() const { return itemID_; }

private:
    void apply(const std::optional<std::string>& notes);
    std::shared_ptr<Asset> editableAsset() const;

    ObjectID itemID_;
    std::optional<std::string> target_;  // never none: an empty text for a blank note
    std::optional<std::string> source_;  // as stored, none when the asset had no notes
};

}  // namespace plimo
