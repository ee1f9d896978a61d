// One push, pull, paste or copy: collects the sync objects of the operation,
// sorts them into a diff, lets the resolution window change their resolutions,
// and turns the user's choices into the ordered list of objects to act on,
// updating the document's unsynced pool on the way.
//
// Made by the toolbar and shared with request completions (which hold it weakly
// or keep it alive until they ran). Main thread, except while the script half
// gathers a push on the toolbar's worker, which then alone touches it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Sync/SKPDiff.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"

namespace skp {

class SKPStorage;
class SKPResolutionManager;

class SKPSession : public std::enable_shared_from_this<SKPSession> {
public:
    // `method`: "push", "sync", "clipboard" or "paste". The storage is held weakly.
    SKPSession(std::string method, const std::shared_ptr<SKPStorage>& storage);
    virtual ~SKPSession();

    SKPSession(const SKPSession&) = delete;
    SKPSession& operator=(const SKPSession&) = delete;

    const std::string& method() const { return method_; }
    std::shared_ptr<SKPStorage> storage() const { return storage_.lock(); }
    virtual bool isPull() const { return false; }

    // Adds a document object the script half exported, or fills the document side
    // of the object Plimo named with the same sync id. An object without a sync id
    // is left out (logged); a sync id that is not an upper-case UUID throws
    // std::invalid_argument naming the object.
    void addSketchObject(const std::string& documentID, nlohmann::json data, SketchArchive archive);
    // Moves `object` to `syncID` (the script half gave it a new one).
    void didUpdateSyncID(const std::string& syncID, SKPSyncObject& object);
    virtual void addSyncObject(std::shared_ptr<SKPSyncObject> object);

    std::shared_ptr<SKPSyncObject> objectForSyncID(const std::string& syncID) const;
    const SyncObjectList& allObjects() const { return storageObjects_; }
    const std::map<std::string, std::shared_ptr<SKPSyncObject>>& map() const { return storageMap_; }
    SKPDiff& diff() { return diff_; }
    const SKPDiff& diff() const { return diff_; }
    bool isInUnsyncedPool(const std::string& syncID) const;

    bool needsResolution() const { return !diff_.inserted.empty() || !diff_.updated.empty(); }
    bool hasSilentChanges() const { return !diff_.versionBumps.empty(); }

    // The objects to act on: the chosen inserts (skipped ones go to the pool) in
    // order, the version bumps, then every updated object. Runs once; a second
    // call logs and answers the first list.
    const SyncObjectList& commitResolutions();
    bool hasCommitted() const { return committed_; }
    // Empty (and logged) before commitResolutions().
    const SyncObjectList& objectsToAdd() const;
    std::int64_t insertCount() const { return insertCount_; }
    std::int64_t updateCount() const { return updateCount_; }

    // Made on first use; lives as long as the session.
    SKPResolutionManager& resolutionManager();

protected:
    // Takes the objects out of objectsToAdd and out of the counts they added to.
    void removeFromObjectsToAdd(const SyncObjectList& objects);
    // Enters `object` and adds it to objectsToAdd as an insert. Requires:
    // commitResolutions() ran.
    void appendInsertToObjectsToAdd(std::shared_ptr<SKPSyncObject> object);

    SKPDiff diff_;

private:
    std::string method_;
    std::weak_ptr<SKPStorage> storage_;
    std::map<std::string, std::shared_ptr<SKPSyncObject>> storageMap_;
    SyncObjectList storageObjects_;
    SyncObjectList objectsToAdd_;
    bool committed_ = false;
    std::int64_t insertCount_ = 0;
    std::int64_t updateCount_ = 0;
    // Which count each committed object added to: 'i' insert, 'u' update.
    std::map<const SKPSyncObject*, char> countedAs_;
    std::unique_ptr<SKPResolutionManager> resolutionManager_;
};

// Sorts `objects` by SKPSyncObject::precedes, keeping equal ones in order.
void sortSyncObjects(SyncObjectList& objects);

}  // namespace skp
