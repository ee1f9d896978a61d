/*
 * Applies one tag change to several items. Construction parses the tags and records the starting
 * keywords per item; each later step visits those records, lets the subclass compute a list from
 * them, and writes it to the items that can still be edited. One push follows the whole loop.
 */
#include "PlimoCore/ActionCoordinator/MultiAssetTagAction.hpp"

#include <utility>

#include "PlimoCore/ActionCoordinator/TagEdits.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

MultiAssetTagAction::MultiAssetTagAction(const std::vector<std::shared_ptr<Item>>& items, std::string_view source,
                                         std::string eventAction)
    : tags_(parseTags(source)), eventAction_(std::move(eventAction)) {
    if (tags_.empty()) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    bool anyAsset = false;
    for (const auto& item : items) {
        const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
        if (!asset) {
            continue;
        }
        // Set before the edit check, so that "no item has an asset" and "none may be edited" end
        // in different errors below.
        anyAsset = true;
        // Tags of items the user may not edit would be refused by the service and
        // leave the local store different from it.
        if (item->canEdit()) {
            // An item passed twice is recorded once, since emplace keeps the existing entry.
            items_.emplace(item->objectID(), asset->keywordArray());
        }
    }
    if (!anyAsset) {
        throw std::system_error(make_error_code(InternalError::unknown));
    }
    if (items_.empty()) {
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
}

bool MultiAssetTagAction::execute() {
    redo();
    // Sent once per execute, even when `apply` skipped every item.
    Metrics::track("Edit tags", {{"action", eventAction_}});
    return true;
}

void MultiAssetTagAction::undo() { apply(false); }

void MultiAssetTagAction::redo() { apply(true); }

void MultiAssetTagAction::apply(bool redoing) {
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        return;
    }
    for (const auto& [itemID, previous] : items_) {
        const std::shared_ptr<Item> item = Item::fetch(itemID, session->currentMOC().get());
        if (!item || item->trashStatus() == TrashStatus::deleted || !item->canEdit()) {
            continue;
        }
        const std::shared_ptr<Asset> asset = item->asset();
        if (!asset) {
            continue;
        }
        // The result is computed from the recorded list, not the asset's present one, so repeated
        // undo and redo do not accumulate changes. An empty list is still written; only none skips
        // the asset.
        if (const auto written = redoing ? redone(previous) : undone(previous)) {
            asset->setKeywordArray(*written);
        }
    }
    session->push();
}

}  // namespace plimo
