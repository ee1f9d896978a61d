/*
 * Switches an asset between two names fixed at construction. undo() and redo() differ only in the
 * name they hand to apply(), which fetches the asset by the item's ID, writes the name, marks the
 * change and asks for a push.
 */
#include "PlimoCore/ActionCoordinator/ActionRenameAsset.hpp"

#include <utility>

#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

ActionRenameAsset::ActionRenameAsset(const Item& item, std::string name) : itemID_(item.objectID()) {
    const std::shared_ptr<Asset> asset = item.asset();
    // The comparison is exact, so going from "photo" to "Photo" is a real rename.
    if (!asset || asset->name() == name) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    source_ = asset->name();
    target_ = std::move(name);
}

bool ActionRenameAsset::execute() {
    redo();
    return true;
}

void ActionRenameAsset::undo() { apply(source_); }

void ActionRenameAsset::redo() { apply(target_); }

// Overwrites whatever name the asset has by then, including one set after this action ran.
void ActionRenameAsset::apply(const std::string& name) {
    const std::shared_ptr<Asset> asset = editableAsset();
    asset->setName(name);
    asset->markModified();
    Session::pushCurrent();
}

std::shared_ptr<Asset> ActionRenameAsset::editableAsset() const {
    return plimo::editableAsset(itemID_, /*requireViewable=*/false);
}

}  // namespace plimo
