/*
 * Gathers sync objects under their sync ids and turns the diff's resolutions into one ordered list
 * to act on. An entered object is held twice: in a map for lookup by sync id and in a list that
 * keeps arrival order. commitResolutions() fills objectsToAdd_ once, and the later append and
 * removal helpers keep the insert and update counts in step with it through countedAs_. Pool
 * changes go to the storage only while it is still alive.
 */
#include "SKPlimoPlugin/Sync/SKPSession.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/SKPResolutionManager.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"

namespace skp {

// Computes each placement once, before sorting, so the comparison reads stored values only. The
// list must not hold null pointers.
void sortSyncObjects(SyncObjectList& objects) {
    std::vector<std::pair<SyncObjectPlacement, std::shared_ptr<SKPSyncObject>>> placed;
    placed.reserve(objects.size());
    for (auto& object : objects) {
        // std::move is only a cast here: the pointer moves inside emplace_back, after placement()
        // has been evaluated on it.
        placed.emplace_back(object->placement(), std::move(object));
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first.precedes(b.first); });
    for (std::size_t index = 0; index < placed.size(); ++index) {
        objects[index] = std::move(placed[index].second);
    }
}

SKPSession::SKPSession(std::string method, const std::shared_ptr<SKPStorage>& storage)
    : method_(std::move(method)), storage_(storage) {}

SKPSession::~SKPSession() = default;

// Answers false when the storage is gone, the same as for an id that is not in the pool.
bool SKPSession::isInUnsyncedPool(const std::string& syncID) const {
    const auto storage = storage_.lock();
    return storage && storage->unsyncedPool().contains(syncID);
}

void SKPSession::addSketchObject(const std::string& documentID, nlohmann::json data, SketchArchive archive) {
    const auto syncID = textValue(data, "sync_id");
    if (!syncID || syncID->empty()) {
        SKPLog("Leaving out document object " + documentID + ": it has no sync id");
        return;
    }
    // Checked before the lookup, so a malformed id throws without having changed the session.
    if (!isCanonicalSyncID(*syncID)) {
        throw std::invalid_argument("The object " + documentID + " has the malformed sync id \"" + *syncID + "\"");
    }
    // The object is filled in place, so the map and the list go on sharing it and no second entry
    // appears.
    if (const auto existing = objectForSyncID(*syncID)) {
        existing->populateSketchObject(documentID, std::move(data), std::move(archive));
        return;
    }
    addSyncObject(std::make_shared<SKPSyncObject>(
        SKPSyncObject::withSketchObject(documentID, std::move(data), std::move(archive))));
}

// Call this while `object` still carries its old sync id, because that id is the key used to find
// its map entry.
void SKPSession::didUpdateSyncID(const std::string& syncID, SKPSyncObject& object) {
    if (!isCanonicalSyncID(syncID)) {
        throw std::invalid_argument("The new sync id \"" + syncID + "\" is malformed");
    }
    const auto found = storageMap_.find(object.syncID());
    std::shared_ptr<SKPSyncObject> shared;
    // Two objects can have been entered under one sync id, and the map then names only the later
    // one. Comparing addresses keeps another object's entry from being erased; the list search
    // below finds the object in that case.
    if (found != storageMap_.end() && found->second.get() == &object) {
        shared = found->second;
        storageMap_.erase(found);
    } else {
        const auto listed = std::find_if(storageObjects_.begin(), storageObjects_.end(),
                                         [&](const auto& candidate) { return candidate.get() == &object; });
        if (listed == storageObjects_.end()) {
            SKPLog("A new sync id for an object that is not in the session");
            return;
        }
        shared = *listed;
    }
    // Replaces whatever the map held under `syncID`; an object displaced this way stays in
    // storageObjects_.
    storageMap_[syncID] = shared;
    object.updateSyncID(syncID);
}

void SKPSession::addSyncObject(std::shared_ptr<SKPSyncObject> object) {
    // The map takes a copy first, since the next line moves the pointer away. A repeated sync id
    // overwrites the map entry but still adds to the list.
    storageMap_[object->syncID()] = object;
    storageObjects_.push_back(std::move(object));
}

std::shared_ptr<SKPSyncObject> SKPSession::objectForSyncID(const std::string& syncID) const {
    const auto found = storageMap_.find(syncID);
    return found == storageMap_.end() ? nullptr : found->second;
}

// With inserts A (chosen) and B (skipped), a version bump V, and updated objects U (update) and D
// (duplicate), the list becomes A, V, U, D. insertCount_ is then 2 (A and D), updateCount_ is 1
// (U), and B's id is in the pool.
const SyncObjectList& SKPSession::commitResolutions() {
    if (committed_) {
        SKPLog("ERROR: Attempt to commit resolutions multiple times");
        return objectsToAdd_;
    }
    committed_ = true;
    const auto storage = storage_.lock();
    SyncObjectList list;
    for (const auto& object : diff_.inserted) {
        if (object->resolutionType() != resolutionSkip) {
            if (storage) {
                // A chosen object must leave the pool, where an earlier skip may have put it. The
                // pool is marked changed even if the id was not there.
                storage->unsyncedPool().erase(object->syncID());
                storage->didChangeUnsyncPool();
            }
            list.push_back(object);
            ++insertCount_;
            countedAs_[object.get()] = 'i';
        } else {
            SKPLog("Comitting unsynced object");
            if (storage) {
                storage->unsyncedPool().insert(object->syncID());
                storage->didChangeUnsyncPool();
            }
        }
    }
    // Only the inserts are sorted; the bumps and updates appended below keep the diff's order.
    sortSyncObjects(list);
    SKPLog("Version bumps: " + std::to_string(diff_.versionBumps.size()));
    list.insert(list.end(), diff_.versionBumps.begin(), diff_.versionBumps.end());
    for (const auto& object : diff_.updated) {
        list.push_back(object);
        // An updated object with any other resolution is listed but not counted, just like a
        // version bump.
        if (object->resolutionType() == resolutionUpdate) {
            ++updateCount_;
            countedAs_[object.get()] = 'u';
        } else if (object->resolutionType() == resolutionDuplicate) {
            ++insertCount_;
            countedAs_[object.get()] = 'i';
        }
    }
    objectsToAdd_ = std::move(list);
    return objectsToAdd_;
}

const SyncObjectList& SKPSession::objectsToAdd() const {
    if (!committed_) {
        SKPLog("ERROR: Attempt to access objectsToAdd before calling commitResolutions");
    }
    return objectsToAdd_;
}

void SKPSession::appendInsertToObjectsToAdd(std::shared_ptr<SKPSyncObject> object) {
    addSyncObject(object);
    countedAs_[object.get()] = 'i';
    ++insertCount_;
    objectsToAdd_.push_back(std::move(object));
}

// Matches by pointer, and objects that are not listed are passed over. The session's map and list
// keep the removed objects. Don't pass objectsToAdd_ itself, as erasing would disturb the loop.
void SKPSession::removeFromObjectsToAdd(const SyncObjectList& objects) {
    for (const auto& object : objects) {
        const auto listed = std::find(objectsToAdd_.begin(), objectsToAdd_.end(), object);
        if (listed == objectsToAdd_.end()) {
            continue;
        }
        objectsToAdd_.erase(listed);
        const auto counted = countedAs_.find(object.get());
        // Version bumps have no entry here, so removing one leaves both counts alone.
        if (counted != countedAs_.end()) {
            (counted->second == 'i' ? insertCount_ : updateCount_) -= 1;
            countedAs_.erase(counted);
        }
    }
}

SKPResolutionManager& SKPSession::resolutionManager() {
    if (!resolutionManager_) {
        resolutionManager_ = std::make_unique<SKPResolutionManager>(*this);
    }
    return *resolutionManager_;
}

}  // namespace skp
