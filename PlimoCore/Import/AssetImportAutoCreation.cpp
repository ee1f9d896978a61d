// AssetImport's creation without questions: every new import item of a job at
// once, and one Sketch object pushed by the plug-in at a time.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "Platform/Files/FileFlushBatch.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Errors/InternalError.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/ImportBundle.hpp"
#include "PlimoCore/Import/ImportItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {
namespace {

// Where the first automatically created item goes: the version's first active
// section, else a new unnamed one at its end; and the order after its last item.
struct FirstPlace {
    std::shared_ptr<Section> section;
    std::int64_t order = 10;
};

// A last active item at order 30 gives 40, an empty section 10; the saturating steps keep an
// extreme order from overflowing. A version without an active section gets a new one, so this is
// to be called only when there is something to place.
FirstPlace firstPlace(KitVersion& version) {
    FirstPlace place{version.firstActiveSection(), 10};
    if (!place.section) {
        place.section = version.createSection(std::nullopt, nullptr);
    }
    if (place.section) {
        if (const auto last = place.section->lastActiveItem()) {
            place.order = saturatingAdd(saturatingCast<std::int64_t>(last->displayOrder()), 10);
        }
    }
    return place;
}

}  // namespace

void AssetImport::trashOriginal(const ImportItem& item) {
    const std::optional<std::filesystem::path> url = item.url();
    if (!url) {
        return;
    }
    try {
        moveToTrash(*url);
    } catch (const std::exception& error) {
        // The import itself succeeded; the original simply stays where it was.
        log::warning(std::string("Unable to move an imported original to the Trash: ") + error.what());
    }
}

// Follows the chain of nested errors: a write error caused by a disk-full system_error fails the
// first check, then gives true in the recursive call. A cause of another type ends the search with
// false.
bool AssetImport::lacksRoom(const std::system_error& error) {
    if (isDiskFullError(error.code())) {
        return true;
    }
    // A cache's write failure carries the file error that caused it.
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    // rethrow_nested() terminates the program when no exception is held, hence the check of
    // nested_ptr().
    if (nested == nullptr || !nested->nested_ptr()) {
        return false;
    }
    try {
        nested->rethrow_nested();
    } catch (const std::system_error& cause) {
        return lacksRoom(cause);
    } catch (...) {
    }
    return false;
}

// A fileWriteError counts even when no cause in its chain speaks of a full disk, so this test is
// wider than lacksRoom().
bool AssetImport::isStorageFailure(const std::system_error& error) {
    return error.code() == make_error_code(InternalError::fileWriteError) || lacksRoom(error);
}

// When autoCreate() throws, the last steps are not reached, so no upload is queued and no original
// trashed for an import that was taken back.
std::vector<std::shared_ptr<Item>> AssetImport::autoCreateAll(KitVersion& version) {
    const std::vector<AutoCreated> created = autoCreate(version);
    finishAutoCreated(created);
    std::vector<std::shared_ptr<Item>> items;
    for (const AutoCreated& entry : created) {
        items.push_back(entry.item);
    }
    return items;
}

AssetImport::StoredImport AssetImport::autoCreateAndSave(KitVersion& version) {
    ObjectContext& context = *version.managedObjectContext();
    // What the context held before, so that a failed save takes back only this
    // import's objects (a section made for it among them) and its counts.
    std::vector<std::shared_ptr<ManagedObject>> insertedBefore = context.insertedObjects();
    const std::int64_t sizeBefore = version.count_size();
    const std::int64_t groupsBefore = version.count_groups();
    std::vector<AutoCreated> created;
    try {
        created = autoCreate(version);
    } catch (const std::system_error& error) {
        // autoCreate() has taken back what it made before it throws a storage error, so only the
        // message is left to choose here.
        return {{},
                lacksRoom(error) ? std::string(kNoSpaceLeft)
                                 : std::string("The files could not be stored (") + error.what() + ")."};
    }
    // Finding nothing new is no failure: both the items and the failure stay empty, and the
    // context is not saved.
    if (created.empty()) {
        return {};
    }
    std::string cause;
    if (!saveContext(context, &cause)) {
        std::sort(insertedBefore.begin(), insertedBefore.end());
        for (const std::shared_ptr<ManagedObject>& object : context.insertedObjects()) {
            if (std::binary_search(insertedBefore.begin(), insertedBefore.end(), object)) {
                continue;
            }
            // The file is removed before its asset is deleted, while fileURL() can still be asked.
            // A failed removal is ignored, since the failed save is what gets reported.
            if (const auto asset = std::dynamic_pointer_cast<Asset>(object)) {
                if (const auto file = asset->fileURL()) {
                    std::error_code ignored;
                    std::filesystem::remove(*file, ignored);
                }
            }
            context.deleteObject(*object);
        }
        // Set back after the deletions, so the old figures stand whatever those did to them: a
        // size of 500 that the import raised to 620 returns to 500.
        version.setCount_size(sizeBefore);
        version.setCount_groups(groupsBefore);
        return {{}, cause};
    }
    finishAutoCreated(created);
    StoredImport stored;
    for (const AutoCreated& entry : created) {
        stored.items.push_back(entry.item);
    }
    return stored;
}

// Works in three phases: make the assets and items, flush their files, then place them. This
// method seeks no section and adds no size before the flush has succeeded, so taking back a failed
// import means deleting the new objects and files, with no placement to undo.
std::vector<AssetImport::AutoCreated> AssetImport::autoCreate(KitVersion& version) {
    struct Made {
        std::shared_ptr<ImportItem> source;
        std::shared_ptr<Asset> asset;
        std::shared_ptr<Item> item;
    };
    std::vector<Made> made;
    // The new files are flushed together, once, before anything is placed.
    FileFlushBatch newFiles;
    // Not stored, so not to be saved: every new asset goes with its file.
    const auto takeBack = [&] {
        for (const Made& entry : made) {
            version.managedObjectContext()->deleteObject(*entry.item);
            version.managedObjectContext()->deleteObject(*entry.asset);
        }
        newFiles.removeFiles();
    };
    // The list includes items of earlier resolutions, so a repeated call checks those again too.
    for (const std::shared_ptr<ImportItem>& importItem : processedItems()) {
        const AssetType type = importItem->type().assetType();
        if (importItem->type().kind() == ContentType::Kind::unknown ||
            Asset::dataMatches(type, importItem->fileHash(), version.scopeID())) {
            continue;
        }
        try {
            const std::shared_ptr<Asset> asset = Asset::create(*importItem, version, &newFiles);
            made.push_back({importItem, asset, asset->createItem(version)});
        } catch (const std::system_error& error) {
            log::error(std::string("Error auto creating item [") + error.what() + "]");
            // One item's failure normally costs only that item: when the second of three fails for
            // another reason, the first and third are still made. A storage failure at the second
            // takes the first back and ends the call.
            if (isStorageFailure(error)) {
                // No other item would find room either.
                takeBack();
                throw;
            }
        } catch (const std::exception& error) {
            log::error(std::string("Error auto creating item [") + error.what() + "]");
        }
    }
    try {
        newFiles.flush();
    } catch (const std::filesystem::filesystem_error& error) {
        log::error(std::string("Error auto creating item [") + error.what() + "]");
        takeBack();
        throw;
    }
    std::vector<AutoCreated> created;
    std::int64_t size = 0;
    std::optional<FirstPlace> place;
    for (const Made& entry : made) {
        // Looked up at the first made item, so an import that yields nothing leaves no empty
        // section behind. If the last active item stands at order 50, three new ones get 60, 61
        // and 62.
        if (!place) {
            place = firstPlace(version);
        }
        if (place->section) {
            entry.item->setSection(place->section);
            entry.item->setSectionID(place->section->id());
        }
        entry.item->setDisplayOrder(static_cast<double>(place->order));
        place->order = saturatingAdd(place->order, 1);
        size += entry.asset->fileSize();
        created.push_back({entry.source, entry.item});
    }
    if (!created.empty()) {
        version.adjustSize(size);
    }
    return created;
}

// autoCreateAll() comes here before its caller has saved, autoCreateAndSave() only after its own
// save. An upload needs both downloadable content and a session; trashing the original depends on
// neither.
void AssetImport::finishAutoCreated(const std::vector<AutoCreated>& created) const {
    for (const AutoCreated& entry : created) {
        const std::shared_ptr<Asset> asset = entry.item->asset();
        if (asset && asset->hasDownloadableContent()) {
            if (const std::shared_ptr<Session> session = Session::ofObject(*entry.item)) {
                session->queueUpload(*entry.item);
            }
        }
        if (deleteOriginals) {
            trashOriginal(*entry.source);
        }
    }
}

std::shared_ptr<Item> AssetImport::createOrUpdateAssetWith(const std::shared_ptr<const ImportBundle>& bundle,
                                                           KitVersion& version) {
    // Throws invalidFile for a bundle of no Sketch kind: nothing could store it.
    const std::shared_ptr<ImportItem> importItem = ImportItem::make(bundle);
    const auto matches = Asset::bundleMatches(bundle->assetType(), bundle->externalID(), version);
    // A match whose item has no asset offers no file to replace, so it falls through to the
    // creation below.
    if (matches && matches->front()->asset()) {
        const std::shared_ptr<Item>& item = matches->front();
        // The file goes first: if replaceFile() throws, a trashed item keeps its status. For an
        // item that is already active, replacing the file is all that is done here.
        item->asset()->replaceFile(*importItem);
        if (item->trashStatus() != TrashStatus::active) {
            item->setTrashStatus(TrashStatus::active);
            item->markModified();
        }
        return item;
    }
    try {
        const std::shared_ptr<Asset> asset = Asset::create(*importItem, version);
        std::shared_ptr<Item> item = asset->createItem(version);
        item->setDisplayOrder(0);
        // Added once both the asset and its item exist, so a creation that throws does not reach
        // this change of the size.
        version.adjustSize(asset->fileSize());
        return item;
    } catch (const std::system_error& error) {
        // The category only picks the wording of the log line; the bare throw passes the original
        // exception on with its type intact.
        const bool internal = error.code().category() == internalErrorCategory();
        log::error(std::string(internal ? "" : "Unknown ") + "Error auto creating item for bundle [" + error.what() +
                   "]");
        throw;
    } catch (const std::exception& error) {
        log::error(std::string("Unknown Error auto creating item for bundle [") + error.what() + "]");
        throw;
    }
}

}  // namespace plimo
