/*
 * Resolves an item ID to a writable asset through checks repeated at each call, so a right or item
 * lost since the action was made is noticed.
 */
#include "PlimoCore/ActionCoordinator/EditableAsset.hpp"

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"

namespace plimo {

std::shared_ptr<Asset> editableAsset(const ObjectID& itemID, bool requireViewable) {
    const std::shared_ptr<Item> item = Item::fetch(itemID);
    if (!item) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    if (requireViewable && !viewable(item->trashStatus())) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    std::shared_ptr<Asset> asset = item->asset();
    if (!asset) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    // Checked last, so an item lacking both an asset and edit rights reports the internal error,
    // not permission denied.
    if (!item->canEdit()) {
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
    return asset;
}

}  // namespace plimo
