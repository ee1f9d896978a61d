/*
 * Swaps a colour asset's primary colour between two values fixed at construction: the wanted
 * colour, and the stored one together with its name. Execute, undo and redo all end in the same
 * write, which finds the asset again by item ID, so the action holds no model object between
 * steps.
 */
#include "PlimoCore/ActionCoordinator/ActionUpdateColor.hpp"

#include <system_error>

#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

// `source_` starts as the new colour only to be initialised; the stored colour replaces it once
// the checks have passed.
ActionUpdateColor::ActionUpdateColor(const Item& item, const ColorValue& color)
    : itemID_(item.objectID()), target_(color), source_(color) {
    const std::shared_ptr<Asset> asset = item.asset();
    const std::shared_ptr<Color> stored =
        asset && asset->assetType() == AssetType::color ? asset->primaryColor() : nullptr;
    if (!stored || stored->color() == color) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    source_ = stored->color();
    sourceName_ = stored->name();
}

bool ActionUpdateColor::execute() {
    redo();
    return true;
}

void ActionUpdateColor::undo() { apply(source_, sourceName_); }

void ActionUpdateColor::redo() { apply(target_, std::nullopt); }

void ActionUpdateColor::apply(const ColorValue& color, const std::optional<std::string>& name) {
    const std::shared_ptr<Asset> asset = editableAsset(itemID_, /*requireViewable=*/false);
    const std::shared_ptr<Color> stored = asset->primaryColor();
    if (!stored) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    // Must run before the name is set: the update picks a thesaurus name, which would otherwise
    // replace the restored one.
    stored->update(color);
    if (name) {
        // Undo gives the colour back the name it had, which may be the user's own.
        stored->setName(name);
    }
    asset->markModified();
    Session::pushCurrent();
}

}  // namespace plimo
