#include "PlimoCore/Import/AssetImport.hpp"

#include <cstdint>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"

namespace plimo {
namespace {

// Takes `item` out of (sign -1) or into (+1) the counters of its section and
// version: an active asset item counts in their asset counts and in the version's
// size. Moves within one version change no counter.
void adjustCounters(Item& item, std::int64_t sign) {
    if (item.itemType() != ItemType::asset || item.trashStatus() != TrashStatus::active) {
        return;
    }
    if (const auto section = item.section()) {
        section->adjustAssetCount(sign);  // also the section's version
    } else if (const auto version = item.version()) {
        version->adjustAssetCount(sign);
    }
    const std::shared_ptr<Asset> asset = item.asset();
    if (const auto version = item.version(); version && asset) {
        version->adjustSize(sign * asset->fileSize());
    }
}

}  // namespace

void AssetImport::addItems(const std::vector<std::shared_ptr<Item>>& added) {
    items.insert(items.end(), added.begin(), added.end());
}

void AssetImport::moveItems(Section& section, const std::shared_ptr<Item>& before) {
    if (items.empty() || (items.size() == 1 && before && items.front() == before)) {
        return;
    }
    const std::shared_ptr<KitVersion> version = section.version();
    const auto sectionPointer = std::static_pointer_cast<Section>(section.shared_from_this());
    const Item::Slots slots = Item::renumberNeighbours(section, items.size(), items, before);
    std::int64_t order = slots.first;
    for (const auto& item : items) {
        const bool changesVersion = item->version() != version;
        if (changesVersion) {
            adjustCounters(*item, -1);
        }
        item->setSection(sectionPointer);
        item->setSectionID(section.id());
        if (changesVersion) {
            item->setVersion(version);
            item->setKitID(section.kitID());
            item->setVersionNumber(section.versionNumber());
        }
        item->setDisplayOrder(static_cast<double>(order));
        if (item->trashStatus() == TrashStatus::trashed) {
            item->setTrashStatus(TrashStatus::active);
        }
        if (changesVersion) {
            adjustCounters(*item, +1);
        }
        item->markModified();
        order += slots.step;
    }
}

}  // namespace plimo
