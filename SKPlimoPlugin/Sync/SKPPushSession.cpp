/*
 * Collects the objects of a push, sends their records in one comparison request and sorts those
 * objects into the diff by what the reply says of each. The request is built from the objects held
 * at that moment, so an object added later takes no part in the comparison. Bundles go into a
 * batch folder with one subfolder per sync id, which exists from the first use until cleanup().
 */
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"

#include <stdexcept>
#include <system_error>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"

namespace skp {

SKPPushSession::SKPPushSession(std::string method, const std::shared_ptr<SKPStorage>& storage)
    : SKPSession(std::move(method), storage) {}

SKPPushSession::~SKPPushSession() = default;

void SKPPushSession::addSyncObject(std::shared_ptr<SKPSyncObject> object) {
    // The reference is taken first because the move leaves `object` empty. The count is read after
    // the base class has added the object, so it includes the object itself.
    SKPSyncObject& added = *object;
    SKPSession::addSyncObject(std::move(object));
    added.setSkOrder(static_cast<std::int64_t>(allObjects().size()));
}

nlohmann::json SKPPushSession::comparisonData() const {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& object : allObjects()) {
        records.push_back(object->sketchJSON());
    }
    return records;
}

nlohmann::json SKPPushSession::comparisonRequest() const {
    const auto storage = this->storage();
    // Stays JSON null when the storage is gone or has no kit; the key is sent either way.
    nlohmann::json kitID = nullptr;
    if (storage && storage->kit()) {
        kitID = storage->kit()->kitID();
    }
    return {{"objects", comparisonData()}, {"kit_uuid", kitID}, {"method", method()}};
}

void SKPPushSession::fetchPlimoData(const DataRequestSender& send) {
    // The weak pointer lets the session go away while the request runs, and the reply is then
    // dropped. The session must be owned by a shared_ptr, or this pointer is empty and no reply is
    // handled.
    std::weak_ptr<SKPSession> weak = weak_from_this();
    send("POST", "/sk1/assets/populate", comparisonRequest(),
         [weak](const std::optional<nlohmann::json>& result, const std::optional<SKPError>& error) {
             const auto self = std::static_pointer_cast<SKPPushSession>(weak.lock());
             if (!self) {
                 return;
             }
             const auto delegate = self->delegate_.lock();
             if (!result) {
                 if (delegate) {
                     delegate->pushSessionDidFail(*self, error.value_or(latestVersionError()));
                 }
                 return;
             }
             self->diff_.addSections(*result);
             self->populateDiffWithResult(result->value("objects", nlohmann::json::array()));
             if (delegate) {
                 delegate->pushSessionDidPopulateDiff(*self, self->diff_);
             }
         });
}

void SKPPushSession::populateDiffWithResult(const nlohmann::json& objects) {
    if (!objects.is_array()) {
        return;
    }
    for (const auto& entry : objects) {
        const auto syncID = textValue(entry, "sync_id");
        const auto object = syncID ? objectForSyncID(*syncID) : nullptr;
        if (!object) {
            continue;
        }
        const auto plimo = entry.find("plimo");
        if (plimo != entry.end() && plimo->is_object()) {
            object->setPlimoJSON(*plimo);
            object->addToDiffForSession(*this);
        } else {
            // An entry with no Plimo record, such as "plimo": null, makes the object an insertion.
            // It starts selected unless its id is in the unsynced pool.
            object->setResolutionType(isInUnsyncedPool(*syncID) ? resolutionSkip : resolutionUpdate);
            object->setConflictType(conflictData);
            diff_.inserted.push_back(object);
        }
    }
}

const std::filesystem::path& SKPPushSession::batchPath() {
    if (!batchPath_) {
        // If this throws, the path stays unset and the next call tries again.
        batchPath_ = makeBatchFolder();
    }
    return *batchPath_;
}

std::filesystem::path SKPPushSession::prepareBundleFolder(const std::string& syncID) {
    // The id names a folder: only the canonical form may.
    if (!isCanonicalSyncID(syncID)) {
        throw std::invalid_argument("malformed sync id \"" + syncID + "\"");
    }
    // Joining with an absolute path would discard the batch path, and ".." would climb out of it,
    // so the id has to be checked before this line.
    const std::filesystem::path folder = batchPath() / syncID;
    makeFreshFolder(folder);
    return folder;
}

void SKPPushSession::cleanup() {
    if (!batchPath_) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(*batchPath_, ignored);
    // Forgotten even when the removal failed, so a later batchPath() makes a new folder.
    batchPath_.reset();
}

}  // namespace skp
