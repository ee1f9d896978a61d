/*
 * Replaces an asset's note and can put the former one back. Notes are trimmed for comparison, so
 * an edit that only touches surrounding whitespace is refused at construction. undo() and redo()
 * both go through apply(), which writes the stored value without looking at the current note.
 */
#include "PlimoCore/ActionCoordinator/ActionUpdateAssetNote.hpp"

#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// The note as compared: trimmed, and none when nothing remains.
std::optional<std::string> meaningfulNote(const std::optional<std::string>& note) {
    if (!note) {
        return std::nullopt;
    }
    // The view points into the note, so the result below copies it into a string of its own.
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(*note);
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(trimmed);
}

}  // namespace

ActionUpdateAssetNote::ActionUpdateAssetNote(const Item& item, std::string_view note) : itemID_(item.objectID()) {
    const std::optional<std::string> next = meaningfulNote(std::string(note));
    const std::shared_ptr<Asset> asset = item.asset();
    // A stored "hi " and a typed "hi" compare equal, as do a missing note and a blank one.
    if (!asset || next == meaningfulNote(asset->notes())) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    // Kept untrimmed and possibly without a value, so undo() restores exactly what was there.
    source_ = asset->notes();
    // A cleared note is written as an empty string, not as no value.
    target_ = next.value_or("");
}

bool ActionUpdateAssetNote::execute() {
    redo();
    return true;
}

void ActionUpdateAssetNote::undo() { apply(source_); }

void ActionUpdateAssetNote::redo() { apply(target_); }

void ActionUpdateAssetNote::apply(const std::optional<std::string>& notes) {
    const std::shared_ptr<Asset> asset = editableAsset();
    asset->setNotes(notes);
    asset->markModified();
    Session::pushCurrent();
}

std::shared_ptr<Asset> ActionUpdateAssetNote::editableAsset() const {
    return plimo::editableAsset(itemID_, /*requireViewable=*/false);
}

}  // namespace plimo
