// AssetImport's placement members: moving and copying the job's items to another
// place, and whether they may be placed by reference.
#include <map>
#include <set>
#include <string>

#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ItemContainer.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

// What a move or copy added to the target: its asset placements and their bytes.
struct Placed {
    // An asset placed twice counts twice here, in number and in bytes, because these are
    // placements and not distinct assets.
    std::int64_t assets = 0;
    std::int64_t size = 0;

    void add(const Asset& asset) {
        ++assets;
        size += asset.fileSize();
    }
    // Raises the counters of `section` (whose adjustment reaches its version too).
    void applyTo(Section& section) const {
        // When nothing with an asset landed, the section and its version are left untouched.
        if (assets == 0 && size == 0) {
            return;
        }
        section.adjustAssetCount(assets);
        // Only the bytes are added to the version here; adding the count as well would double it.
        // A section without a version has nowhere to keep the bytes, so they are dropped.
        if (const auto version = section.version()) {
            version->adjustSize(size);
        }
    }
};

// The trashed items of `version` that place the assets of `items` from other
// versions, the first found per asset, looked up at once in the context of
// `version` (where they are combined with the target section).
std::map<ObjectID, std::shared_ptr<Item>> trashedPlacements(const KitVersion& version,
                                                            const std::vector<std::shared_ptr<Item>>& items) {
    std::vector<Value> assets;
    for (const auto& item : items) {
        // Items already in `version` are moved in place by moveItems() and need no trashed
        // counterpart.
        if (item->version().get() != &version) {
            if (const auto asset = item->asset()) {
                assets.emplace_back(asset->objectID());
            }
        }
    }
    std::map<ObjectID, std::shared_ptr<Item>> placements;
    if (assets.empty()) {
        return placements;
    }
    const Predicate trashed =
        equal("version", version.objectID()) && equal("status", "trashed") && isIn("asset", std::move(assets));
    for (auto& item : Item::query(trashed, {}, 0, version.managedObjectContext())) {
        if (const auto asset = item->asset()) {
            // try_emplace keeps the first entry: with two trashed items of one asset, the second
            // is passed over and stays in the trash.
            placements.try_emplace(asset->objectID(), std::move(item));
        }
    }
    return placements;
}

// Brings `item` into `section` and back from the trash, marked changed.
void reviveInto(Item& item, const std::shared_ptr<Section>& section) {
    // The display order is not set here; the caller gives it right after, as it does for a fresh
    // copy.
    item.setTrashStatus(TrashStatus::active);
    item.setSection(section);
    item.setSectionID(section->id());
    item.markModified();
}

// A single item dropped before itself is already in place. Items A and B dropped before A are a
// real move, since B may have to change its position.
bool isMoveOfNothing(const std::vector<std::shared_ptr<Item>>& items, const std::shared_ptr<Item>& before) {
    return items.empty() || (items.size() == 1 && before && items.front() == before);
}

}  // namespace

void AssetImport::moveItems(ItemContainer& container, const std::shared_ptr<Item>& before) {
    if (isMoveOfNothing(items, before)) {
        return;
    }
    // A container that yields no section makes the move a silent no-op.
    if (const std::shared_ptr<Section> section = container.section()) {
        moveItems(*section, before);
    }
}

// Items of the section's own version are re-pointed in place, the others are replaced by an item
// in the target and then deleted. The check for an empty move is repeated because this overload
// can also be called directly.
void AssetImport::moveItems(Section& section, const std::shared_ptr<Item>& before) {
    if (isMoveOfNothing(items, before)) {
        return;
    }
    const std::shared_ptr<KitVersion> version = section.version();
    // Requires that the section is already owned by a shared_ptr; shared_from_this() throws
    // otherwise.
    const auto target = std::static_pointer_cast<Section>(section.shared_from_this());
    Incrementer orders = Item::renumberNeighbours(section, items.size(), items, before);
    // Looked up once before the loop, because the loop itself revives items and takes them out of
    // this map.
    auto trashed = version ? trashedPlacements(*version, items) : std::map<ObjectID, std::shared_ptr<Item>>();
    Placed placed;
    for (const auto& item : items) {
        // The order is drawn before it is known whether the item lands. If the second of three
        // items yields no copy, the third still takes the third number and a gap remains.
        const auto order = static_cast<double>(orders.next());
        // The item survives as the same object, so nothing goes into `placed` on this path.
        if (item->version() == version) {
            item->setSectionID(section.id());
            item->setSection(target);
            item->setDisplayOrder(order);
            item->markModified();
            if (item->trashStatus() == TrashStatus::trashed) {
                item->setTrashStatus(TrashStatus::active);
            }
            continue;
        }
        // Across versions the item stays where it was, deleted, and the target gets
        // an item of its own: the trashed one it already had for the asset, or a copy.
        const std::shared_ptr<Asset> asset = item->asset();
        std::shared_ptr<Item> landed;
        // An item without an asset has no key to look up and goes straight to duplicate().
        if (const auto twin = asset ? trashed.find(asset->objectID()) : trashed.end(); twin != trashed.end()) {
            landed = twin->second;
            trashed.erase(twin);  // back in use: another item of the asset gets a copy
        }
        if (landed) {
            reviveInto(*landed, target);
        } else {
            landed = item->duplicate(target);
        }
        // The original is deleted only at the end of the pass, so an item that could not be copied
        // stays where it was.
        if (!landed) {
            continue;
        }
        landed->setDisplayOrder(order);
        if (asset) {
            placed.add(*asset);
            asset->adjustItemCount(1);
        }
        item->deletePermanently();
    }
    // The totals are applied once after the loop, so items that were skipped never reach the
    // counters.
    placed.applyTo(section);
}

// Unlike a move, a copy leaves the originals alone and does not look for trashed items to revive.
// With `reference` the copies share the original asset; without it each gets a duplicate of the
// asset.
void AssetImport::copyItems(ItemContainer& container, const std::shared_ptr<Item>& before, bool reference) {
    if (items.empty()) {
        return;
    }
    const std::shared_ptr<KitVersion> version = container.version();
    const std::shared_ptr<Scope> space = version ? version->scope() : nullptr;
    // The scope is demanded for copies by reference too, and before anything is renumbered or
    // copied.
    if (!space) {
        throw SyncErrorException(SyncError(SyncError::Code::unknown, "An unknown error occured"));
    }
    const std::shared_ptr<Section> section = container.section();
    if (!section) {
        return;
    }
    Incrementer orders = Item::renumberNeighbours(*section, items.size(), items, before);
    Placed placed;
    for (const auto& item : items) {
        const std::shared_ptr<Asset> asset = item->asset();
        std::shared_ptr<Asset> copiedAsset;
        if (asset && !reference) {
            // The asset is duplicated before the item, so a failure here skips this item without
            // leaving a copy that lacks its asset. The remaining items are still copied.
            try {
                copiedAsset = asset->duplicate(*space);
            } catch (const std::exception& error) {
                log::error(std::string("Error duplicating asset [") + error.what() + "]");
                continue;
            }
        }
        const std::shared_ptr<Item> copy = item->duplicate(section);
        if (!copy) {
            continue;
        }
        // Drawn only once the copy exists, so a skipped item uses up no number: if the second of
        // three fails, the third takes the second number.
        copy->setDisplayOrder(static_cast<double>(orders.next()));
        if (!asset) {
            continue;
        }
        placed.add(*asset);
        // No duplicate was made, so the shared asset gains one more item.
        if (!copiedAsset) {
            asset->adjustItemCount(1);
            continue;
        }
        // The id and the relation are set together so that both name the duplicate.
        copy->setAssetID(copiedAsset->id());
        copy->setAsset(copiedAsset);
        // Set and not adjusted, because this copy is the only item that places the new asset.
        copiedAsset->setGlobalItemCount(1);
        // Without a session the copy is still placed and counted, but no upload is queued for it.
        if (const std::shared_ptr<Session> session = Session::ofObject(*copy)) {
            session->queueUpload(*copy);
        }
    }
    placed.applyTo(*section);
}

// One refused item refuses the whole job. Items without an asset have no say, so a job made up of
// these alone, or an empty one, is accepted.
bool AssetImport::canCreateReferences(const KitVersion& version) const {
    std::set<std::string> accepted;
    for (const auto& item : items) {
        const std::shared_ptr<Asset> asset = item->asset();
        if (!asset) {
            continue;
        }
        // Tested before the kits are compared, so it refuses items of the target's own kit as
        // well.
        if (item->versionNumber() > 0) {
            return false;
        }
        const std::string kitID = item->kitID();
        if (kitID == version.kitID()) {
            continue;
        }
        const std::shared_ptr<KitVersion> own = item->version();
        if (!own || own->scopeID() != version.scopeID()) {
            return false;
        }
        // The scope was compared just above for this very item; only the editing check is spared
        // for a kit that has passed it once.
        if (accepted.contains(kitID)) {
            continue;
        }
        if (item->versionNumber() == 0 && own->canEditContent()) {
            accepted.insert(kitID);
            continue;
        }
        if (asset->canCreateReference(version)) {
            return false;
        }
    }
    return true;
}

}  // namespace plimo
