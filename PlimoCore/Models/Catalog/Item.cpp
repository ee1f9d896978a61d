/*
 * Gives one item its typed view of the stored values, its place in the sort order and its way
 * through the trash. Much of it depends on the related version, section and asset, which may be
 * null and are tested first. moveToTrash(), deletePermanently() and restore() adjust the version's
 * asset count and size, then set the status and call markModified(). Version number 0 is the one
 * that can be edited: canEdit() and moveToTrash() refuse others, and duplicate() gives it to its
 * copy.
 */
#include "PlimoCore/Models/Catalog/Item.hpp"

#include <cmath>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

// An order as the comparison reads it: a missing or NaN order counts as 0, so the
// comparison stays a strict weak order whatever is stored.
double sortableOrder(double order) { return std::isnan(order) ? 0.0 : order; }

}  // namespace

std::shared_ptr<KitVersion> Item::version() const { return object<KitVersion>("version"); }
std::shared_ptr<Section> Item::section() const { return object<Section>("section"); }
std::shared_ptr<Asset> Item::asset() const { return object<Asset>("asset"); }
void Item::setVersion(const std::shared_ptr<KitVersion>& version) { setObject("version", version); }
void Item::setSection(const std::shared_ptr<Section>& section) { setObject("section", section); }
void Item::setAsset(const std::shared_ptr<Asset>& asset) { setObject("asset", asset); }

// A stored type that this code does not recognise reads as unknown, and setItemType() never writes
// unknown back, so the stored text survives.
ItemType Item::itemType() const { return itemTypeFromRawValue(type()).value_or(ItemType::unknown); }

void Item::setItemType(ItemType type) {
    if (type != ItemType::unknown) {
        setType(rawValue(type));
    }
}

// An unrecognised status counts as active, so such an item can still be moved to the trash.
TrashStatus Item::trashStatus() const { return trashStatusFromRawValue(status()).value_or(TrashStatus::active); }

SyncError::Code Item::syncErrorCode() const {
    // The `plimo::` is needed: inside the class the member of the same name hides the free
    // function.
    return plimo::syncErrorCode(syncError()).value_or(SyncError::Code::unknown);
}

void Item::setSyncErrorCode(SyncError::Code code) { setSyncError(static_cast<std::int64_t>(code)); }

bool Item::canEdit() const {
    if (versionNumber() != 0) {
        return false;
    }
    const auto owner = version();
    return owner && owner->canEditContent();
}

bool Item::isContainerSynced() const {
    // With a section, its sync state alone decides; the version is asked only for an item outside
    // any section.
    if (const auto container = section()) {
        return container->lastSync().has_value();
    }
    const auto owner = version();
    return owner && owner->lastSync().has_value();
}

bool Item::isRecovered() const {
    // An error on either the item or its asset is enough. deletePermanently() relies on this to
    // choose between removing the object and marking it deleted.
    if (syncError() != 0) {
        return true;
    }
    const auto placed = asset();
    return placed && placed->syncError() != 0;
}

std::string Item::name() const {
    if (const auto placed = asset()) {
        return placed->name();
    }
    return content().value_or("");
}

void Item::setName(std::string_view name) {
    // The name belongs to the asset, so other items that share the asset show the new name too.
    // Without an asset nothing changes, and the content that name() falls back on stays as it is.
    if (const auto placed = asset()) {
        placed->setName(name);
    }
}

std::string Item::webURL() const {
    // The path grows as base, "a", item id and, when the asset has one, its access token.
    std::string url = appendingPathComponent(appendingPathComponent(Config::current()->wwwURL(), "a"), id());
    if (const auto placed = asset()) {
        if (const auto token = placed->accessToken()) {
            url = appendingPathComponent(url, *token);
        }
    }
    return url;
}

std::shared_ptr<Asset> Item::replaceableAsset() const {
    auto placed = asset();
    return placed && placed->isFileReplacable() ? placed : nullptr;
}

bool operator<(const Item& a, const Item& b) {
    const auto sectionOrder = [](const Item& item) {
        const auto section = item.section();
        return section ? sortableOrder(section->displayOrder()) : 0.0;
    };
    const double sectionA = sectionOrder(a);
    const double sectionB = sectionOrder(b);
    // Section order outranks item order: item 5 of section 1 comes before item 1 of section 2.
    // Items without a section sort as if their section had order 0, and sections of equal order
    // have their items mixed by item order.
    if (sectionA != sectionB) {
        return sectionA < sectionB;
    }
    return sortableOrder(a.displayOrder()) < sortableOrder(b.displayOrder());
}

bool Item::moveToTrash() {
    if (versionNumber() != 0) {
        return false;
    }
    // Trashing twice succeeds without lowering the count and size again; a deleted item gives
    // false.
    if (trashStatus() != TrashStatus::active) {
        return trashStatus() == TrashStatus::trashed;
    }
    setTrashStatus(TrashStatus::trashed);
    if (itemType() == ItemType::asset) {
        if (const auto owner = version()) {
            owner->adjustAssetCount(-1);
            if (const auto placed = asset()) {
                // For a 500-byte asset the version loses 1 from its count and 500 from its size;
                // restore() adds both back.
                owner->adjustSize(-placed->fileSize());
            }
        }
    }
    markModified();
    return true;
}

bool Item::deletePermanently() {
    if (trashStatus() == TrashStatus::deleted) {
        return true;
    }
    if (isRecovered()) {
        if (ObjectContext* context = managedObjectContext()) {
            context->deleteObject(*this);
        }
        return true;
    }
    // moveToTrash() has already lowered the version's totals for a trashed asset item, so only an
    // active one is subtracted here.
    if (trashStatus() == TrashStatus::active) {
        if (const auto placed = asset()) {
            placed->adjustItemCount(-1);
            const auto owner = version();
            // The section's adjustment lowers the version's count as well, so the
            // version's count falls once either way.
            if (const auto container = section()) {
                container->adjustAssetCount(-1);
            } else if (owner) {
                owner->adjustAssetCount(-1);
            }
            if (owner) {
                owner->adjustSize(-placed->fileSize());
            }
        }
    }
    setTrashStatus(TrashStatus::deleted);
    markModified();
    return true;
}

void Item::restore() {
    switch (trashStatus()) {
    case TrashStatus::active: return;
    // Thrown before any change, so the item stays deleted and callers must expect the exception.
    case TrashStatus::deleted: throw std::system_error(make_error_code(InternalError::unknown));
    case TrashStatus::trashed: break;
    }
    // A deleted section cannot take the item back, so both the relationship and the stored ID are
    // cleared and the item returns without a section.
    if (const auto container = section(); container && container->trashStatus() == TrashStatus::deleted) {
        setSection(nullptr);
        setSectionID(std::nullopt);
    }
    if (itemType() == ItemType::asset) {
        if (const auto owner = version()) {
            owner->adjustAssetCount(1);
            if (const auto placed = asset()) {
                owner->adjustSize(placed->fileSize());
            }
        }
    }
    setTrashStatus(TrashStatus::active);
    markModified();
}

std::shared_ptr<Item> Item::duplicate(const std::shared_ptr<Section>& section) const {
    // The copy must live in the same context as the section it will point to; without a target
    // section it joins this item's context.
    ObjectContext* context = section ? section->managedObjectContext() : managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    auto copy = context->insertNewObject<Item>(entityName);
    copy->setID(newUUIDString());
    copy->setVersionNumber(0);
    copy->setContent(content());
    copy->setAssetID(assetID());
    // The asset is shared, not duplicated: both items point to the same one.
    copy->setAsset(asset());
    copy->setDisplaySize(displaySize());
    copy->setDisplayStyle(displayStyle());
    // The order is kept, so within the same section neither the copy nor the original sorts before
    // the other.
    copy->setDisplayOrder(displayOrder());
    copy->setBackgroundColor(backgroundColor());
    copy->setType(type());
    if (section) {
        // Kit and version come from the target section, not from this item, so that the copy
        // agrees with the section it is placed in.
        copy->setKitID(section->kitID());
        copy->setVersion(section->version());
        copy->setSection(section);
        copy->setSectionID(section->id());
    } else {
        copy->setKitID(kitID());
        copy->setVersion(version());
        copy->setSection(this->section());
        copy->setSectionID(sectionID());
    }
    markMadeHere(*copy);
    return copy;
}

// Does not call markModified(), unlike the status changes above.
void Item::trackUsage() { setValue("lastUsed", localNow()); }

// The formatted text follows the stored values; the text being typed is the user's and
// stays through a merge or refresh of them (a sync pull touching the item while a note is
// typed), for commitEditingContent() to store over whatever was merged.
void Item::willTurnIntoFault() {
    if (text_) {
        text_->attributedString.reset();
    }
}

}  // namespace plimo
