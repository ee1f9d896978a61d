/*
 * Runs a pull: asks for asset records, makes sync objects of them, sorts these into the diff and
 * loads the design data of those to be added. The usual course is a fetch, then populateDiff(),
 * then one of the list movers if wanted, and fetchDataForObjects() once the objects to add are
 * known. Replies and downloads hold the session only weakly, so one that has ended ignores them.
 * didFinishFetches() closes the data stage whether or not a download was needed.
 */
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"

namespace skp {
namespace {

// A colour travels whole in its asset record; everything else needs its file.
bool needsDesignData(const SKPSyncObject& object) { return object.type() != "COLOR"; }

}  // namespace

SKPPullSession::SKPPullSession(std::string method, const std::shared_ptr<SKPStorage>& storage)
    : SKPSession(std::move(method), storage) {}

SKPPullSession::~SKPPullSession() = default;

void SKPPullSession::fetchAssetsInKit(const SKPKit& kit, const DataRequestSender& send) {
    // selectedVersion() goes first; useVersion() stands in when there is none.
    fetch({{"kit_uuid", kit.kitID()}, {"version", kit.selectedVersion().value_or(kit.useVersion())}}, send);
}

void SKPPullSession::fetchAssets(const nlohmann::json& assets, const DataRequestSender& send) {
    requestedAssets_ = assets;
    fetch({{"assets", assets}}, send);
}

void SKPPullSession::addLookedUpMasters(SyncObjectList masters) {
    for (auto& master : masters) {
        // An object that the session already knows under this sync id takes precedence, and the
        // looked-up one is dropped.
        if (objectForSyncID(master->syncID())) {
            continue;
        }
        master->setResolutionType(resolutionUpdate);
        master->setConflictType(conflictData);
        // The address has to be taken before the move below, which empties `master`. It serves
        // only as an identity for isLookedUpMaster(), so a copy of the object would not be
        // recognised.
        lookedUpMasters_.insert(master.get());
        appendInsertToObjectsToAdd(std::move(master));
    }
}

bool SKPPullSession::isLookedUpMaster(const SKPSyncObject& object) const { return lookedUpMasters_.contains(&object); }

void SKPPullSession::fetch(nlohmann::json body, const DataRequestSender& send) {
    // The session must be owned by a shared_ptr; otherwise this pointer is empty and the reply is
    // dropped.
    std::weak_ptr<SKPSession> weak = weak_from_this();
    send("POST", "/sk1/assets/fetch", std::move(body),
         [weak](std::optional<nlohmann::json> result, const std::optional<SKPError>& error) {
             const auto self = std::static_pointer_cast<SKPPullSession>(weak.lock());
             if (!self) {
                 return;
             }
             const auto delegate = self->delegate_.lock();
             if (!result) {
                 if (delegate) {
                     delegate->pullSessionDidFail(*self, error.value_or(latestVersionError()));
                 }
                 return;
             }
             self->diff_.addSections(*result);
             // A result without an "assets" list counts as an empty one, and the delegate is still
             // told that the fetch succeeded.
             const auto found = result->find("assets");
             nlohmann::json none = nlohmann::json::array();
             // Each record moves into its object: the result is ours to take apart.
             nlohmann::json& assets = found != result->end() && found->is_array() ? *found : none;
             for (nlohmann::json& asset : assets) {
                 const auto syncID = textValue(asset, "sync_id");
                 // The id keys the session's map and later names document pairings.
                 if (!syncID || !isCanonicalSyncID(*syncID)) {
                     SKPLog("Leaving out an asset with a malformed sync id");
                     continue;
                 }
                 // The first record of a sync id wins, within one reply and across several
                 // fetches.
                 if (self->objectForSyncID(*syncID)) {
                     continue;
                 }
                 self->addSyncObject(std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData(std::move(asset))));
             }
             if (delegate) {
                 delegate->pullSessionDidFetchAssets(*self);
             }
         });
}

// Objects that also exist in the document sort themselves into the diff, and those without Plimo
// data are left out of it. The rest are inserts. The lists are not cleared first, so a second call
// would add the inserts again.
void SKPPullSession::populateDiff() {
    for (const auto& object : allObjects()) {
        if (object->object()) {
            if (object->hasPlimoData()) {
                object->addToDiffForSession(*this);
            }
        } else {
            // Something in the unsynced pool is still listed as an insert, but starts out as
            // skipped.
            object->setResolutionType(isInUnsyncedPool(object->syncID()) ? resolutionSkip : resolutionUpdate);
            object->setConflictType(conflictData);
            diff_.inserted.push_back(object);
        }
    }
    sortSyncObjects(diff_.inserted);
}

// Works on what populateDiff() sorted, so it has to come after it. Objects moved here are also
// taken along by a later updateForDirectInserts().
void SKPPullSession::moverRevertsToUpdates() {
    for (const auto& object : diff_.revert) {
        object->setResolutionType(resolutionUpdate);
        diff_.updated.push_back(object);
    }
    diff_.revert.clear();
}

void SKPPullSession::updateForDirectInserts() {
    for (const auto& object : diff_.updated) {
        object->setResolutionType(resolutionUpdate);
        // The objects change lists but keep the resolution set above, so they are still marked for
        // update while counted as up to date.
        diff_.upToDate.push_back(object);
    }
    diff_.updated.clear();
}

void SKPPullSession::fetchDataForObjects(const DownloadStarter& download, std::function<void()> completion) {
    std::vector<DownloadJob> jobs;
    for (const auto& object : objectsToAdd()) {
        if (!needsDesignData(*object) || object->plimoArchiveData()) {
            continue;
        }
        // An object that names no asset gets no job; didFinishFetches() then finds it without data
        // and drops it.
        if (auto job = SKPDataFetchOperation::jobFor(object)) {
            jobs.push_back(std::move(*job));
        }
    }
    // Stored before anything starts, because didFinishFetches() needs it. With no jobs the
    // completion runs before this method returns.
    fetchCompletion_ = std::move(completion);
    if (jobs.empty()) {
        didFinishFetches();
        return;
    }
    std::weak_ptr<SKPSession> weak = weak_from_this();
    downloads_ = download(std::move(jobs), kMaxConcurrentDataFetches, [weak] {
        if (const auto self = std::static_pointer_cast<SKPPullSession>(weak.lock())) {
            self->didFinishFetches();
        }
    });
}

void SKPPullSession::didFinishFetches() {
    // Objects to skip need no data; the others cannot be added without it.
    SyncObjectList missing;
    // The objects are collected first and removed afterwards, so the list does not change while it
    // is walked.
    for (const auto& object : objectsToAdd()) {
        if (!object->plimoArchiveData() && object->resolutionType() != resolutionSkip && needsDesignData(*object)) {
            SKPLog("No design data arrived for " + object->syncID());
            missing.push_back(object);
        }
    }
    removeFromObjectsToAdd(missing);
    // Kept apart from the objects to add, so that what was dropped is still known afterwards.
    missingData_.insert(missingData_.end(), missing.begin(), missing.end());
    if (auto completion = std::move(fetchCompletion_)) {
        // A moved-from std::function has no defined content, so it is cleared explicitly, and
        // before the call, since the completion may start another fetch that stores its own.
        fetchCompletion_ = nullptr;
        completion();
    }
}

}  // namespace skp
