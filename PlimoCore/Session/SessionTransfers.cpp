// The session's file transfers: the upload pools, the maps that keep one upload per
// asset and one download per file, the transfer client and the routing of its
// events to the transfer that owns them.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/DownloadTask.hpp"
#include "PlimoCore/Sync/SyncNotification.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"
#include "PlimoCore/Sync/UploadTask.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {
namespace {

// The pause after a failed try that leaves `retriesLeft` tries: the first of
// `delays` after the first try, the last one before the last try.
std::chrono::milliseconds pauseBeforeTry(const std::vector<std::chrono::milliseconds>& delays, int retriesLeft) {
    if (delays.empty()) {
        return std::chrono::milliseconds(0);
    }
    // A task can carry more retries than the list now has entries, because setDownloadRetryDelays
    // may shorten the list while it runs; the clamp keeps the index inside the list. With delays
    // of 1, 5 and 30 seconds, 3 retries left gives index 0 (1 second), 2 gives index 1 and 1 gives
    // index 2 (30 seconds). A value of 0 or less counts as 1 before the cast, which would
    // otherwise turn a negative number into a huge one.
    const auto left = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(retriesLeft, 1)), 1, delays.size());
    return delays[delays.size() - left];
}

}  // namespace

// Matches items rather than assets, so an asset placed in two items comes up twice; uploadOps_
// keeps that from becoming two uploads at once. An error recorded on either the item or its asset
// keeps the row out, as does a version that has no last sync.
FetchRequest Session::pendingUploadsRequest() {
    const Value zero(std::int64_t{0});
    FetchRequest request(std::string(Item::entityName), equal("asset.isFileNew", Value(true)) &&
                                                            notEqual("asset.type", Value("COLOR")) &&
                                                            equal("syncError", zero) && isNotNil("version.lastSync") &&
                                                            equal("asset.syncError", zero));
    request.sortDescriptors = {SortDescriptor{"createdAt", false}};  // newest first
    return request;
}

// Trashed items count as well as active ones, so their files are fetched too. The request looks at
// one version of one kit, and an asset matches through its items.
FetchRequest Session::missingFilesRequest(const std::string& kitID, std::int64_t versionNumber) {
    const Predicate inVersion = equal("versionNumber", Value(versionNumber)) && equal("version.kitID", Value(kitID)) &&
                                (equal("status", Value("trashed")) || equal("status", Value("active")));
    FetchRequest request(std::string(Asset::entityName), equal("isDownloaded", Value(false)) &&
                                                             notEqual("type", Value("COLOR")) &&
                                                             any("items", inVersion));
    request.sortDescriptors = {SortDescriptor{"createdAt", true}};  // oldest first
    return request;
}

// --- Uploads

Session::UploadHandler Session::uploadPoolHandler() {
    // The session comes in as an argument instead of being captured, so whoever stores the handler
    // does not keep the session alive through it.
    return [](Session& session, const Item& item) { session.queueUploadInPool(item); };
}

// Sorts an upload into one of three ways: held until the item's container is synced, held until
// the context is saved, or scheduled now. The container test comes first, so an asset that meets
// both conditions waits in parentSync. An item without an asset is ignored.
void Session::queueUploadInPool(const Item& item) {
    if (!valid()) {
        return;
    }
    const std::shared_ptr<Asset> asset = item.asset();
    if (!asset) {
        return;
    }
    // From here on the upload travels as two plain strings, because the later steps run on the
    // process queue, away from the context that owns the item and asset.
    const std::string assetID = asset->id();
    const std::string scopeID = asset->scopeID();
    if (!item.isContainerSynced()) {
        // The service refuses a file whose item's section or version it does not know.
        holdUpload(UploadPool::Pool::parentSync, assetID, scopeID);
        return;
    }
    if (isMainThread() && (asset->hasChanges() || asset->hasTemporaryID())) {
        // The upload prepares on the background context, which sees only saved rows.
        holdUpload(UploadPool::Pool::contextSave, assetID, scopeID);
        return;
    }
    scheduleUpload(assetID, scopeID);
}

// Runs the block before returning in both cases, which is why callers may capture their locals by
// reference. A sync onto the queue that is already running would wait for itself, hence the direct
// call.
void Session::onProcessQueue(const std::function<void()>& block) {
    if (processQueue_->isCurrent()) {
        block();
    } else {
        processQueue_->sync(block);
    }
}

void Session::holdUpload(UploadPool::Pool pool, const std::string& assetID, const std::string& scopeID) {
    onProcessQueue([&] { uploadPool_.add(assetID, scopeID, pool); });
}

// Hands work to the background context without keeping the session or the context alive meanwhile.
// Validity is tested now and again when the block runs, since the session may end in between; in
// that case the block is dropped silently, so callers must not count on it having run.
void Session::performWhileValid(std::function<void(Session&, ObjectContext&)> block) {
    const std::shared_ptr<ObjectContext> background = backgroundMOC();
    if (!valid() || !background) {
        return;
    }
    background->perform(
        [weak = weak_from_this(), context = std::weak_ptr<ObjectContext>(background), block = std::move(block)] {
            const std::shared_ptr<Session> self = weak.lock();
            const std::shared_ptr<ObjectContext> in = context.lock();
            if (self && in && self->valid()) {
                block(*self, *in);
            }
        });
}

void Session::queueAllUploads() {
    performWhileValid([](Session& self, ObjectContext& in) {
        const FetchRequest request = pendingUploadsRequest();
        for (const std::shared_ptr<Item>& item :
             PMObject::_query<Item>(request.predicate, request.sortDescriptors, 0, &in)) {
            self.queueUpload(*item);
        }
    });
}

// Hops to the process queue, where uploadOps_ may be touched. The hop is asynchronous even when
// the caller is already on that queue, so the upload is queued after the caller's own block has
// finished.
void Session::scheduleUpload(const std::string& assetID, const std::string& scopeID) {
    if (!valid()) {
        return;
    }
    processQueue_->async([weak = weak_from_this(), assetID, scopeID] {
        if (const std::shared_ptr<Session> self = weak.lock(); self && self->valid()) {
            self->queueUploadOperation(assetID, scopeID);
        }
    });
}

void Session::queueUploadOperation(const std::string& assetID, const std::string& scopeID) {
    assertOnQueue(*processQueue_);
    // One upload per asset: a request that arrives while another is listed is dropped. The entry
    // goes away in uploadDidFinish, after which the same asset can be queued again.
    if (uploadOps_.contains(assetID)) {
        return;
    }
    auto task = std::make_shared<UploadTask>(assetID, scopeID, shared_from_this());
    uploadOps_.emplace(assetID, task);
    linkTransferQueue(*uploadQueue_);
    uploadQueue_->addOperation(task);
}

// Runs on the process queue, sent there by transferDidFinish. Say A fails while B still runs: A
// goes to the error pool and its failure is recorded. When B completes, no upload is listed but
// the pool holds A, so the failure stays shown and A is scheduled again. Once A completes with the
// pool empty, the failure is cleared. A status that is neither failed nor completed just removes
// the entry.
void Session::uploadDidFinish(const UploadTask& task, const Task::Status& status) {
    assertOnQueue(*processQueue_);
    const auto found = uploadOps_.find(task.assetID());
    // The address is compared as well as the asset ID, so a late end cannot remove the entry of a
    // newer task for the same asset.
    if (found != uploadOps_.end() && found->second.get() == &task) {
        uploadOps_.erase(found);
    }
    if (status.isFailed()) {
        uploadPool_.add(task.assetID(), task.scopeID(), UploadPool::Pool::error);
        // A file that did not reach the service is a failed sync to the user, until
        // every failed file has gone.
        if (status.error()) {
            {
                const MutexLock lock(syncMutex_);
                uploadFailure_ = status.error();
            }
            updateSyncStatus(status.error());
            retrySyncLater(status.error());
        }
    } else if (status.isCompleted() && uploadOps_.empty()) {
        if (uploadPool_.errorPool.empty()) {
            std::optional<SyncError> ended;
            {
                const MutexLock lock(syncMutex_);
                // Taking the failure out and clearing it under one lock means a recorded failure
                // is settled once; later completions find nothing here and leave the status alone.
                ended = std::exchange(uploadFailure_, std::nullopt);
            }
            // Only the failure the uploads recorded goes (a push's refusal shows
            // again); a failed push or pull stays.
            const std::optional<SyncError> shown = syncError();
            if (ended && shown && shown->code == ended->code && shown->message == ended->message) {
                updateSyncStatus(outstandingFailure());
            }
            if (ended) {
                syncGotThrough();  // every file that failed has gone
            }
        }
        // Must come after the test of the error pool above, because releasing empties that pool.
        // The retries are scheduled asynchronously, so they join uploadOps_ after this method has
        // returned.
        releaseErrorPool();
    }
    if (status.isFailed() || status.isCompleted()) {
        postSyncEnd(SyncNotification::sendDidFinishName, status);
    }
}

// Moves a pool's lists out and schedules their uploads directly; the checks of queueUploadInPool
// are not repeated, so a pool should be released once its reason to wait has gone. If the session
// has become invalid, the IDs taken out are dropped.
void Session::releaseUploads(UploadPool::Pool pool) {
    onProcessQueue([&] {
        UploadPool::Lists released = std::exchange(uploadPool_.lists(pool), {});
        for (const auto& [scopeID, assetIDs] : released) {
            for (const std::string& assetID : assetIDs) {
                if (valid()) {
                    scheduleUpload(assetID, scopeID);
                }
            }
        }
    });
}

void Session::releaseContextSavePool() { releaseUploads(UploadPool::Pool::contextSave); }
void Session::releaseParentSyncPool() { releaseUploads(UploadPool::Pool::parentSync); }
void Session::releaseErrorPool() { releaseUploads(UploadPool::Pool::error); }

// Waits for the process queue without testing whether it is the current one, unlike
// onProcessQueue, so it must be called from outside that queue. The shared pointer keeps the task
// usable after its entry is erased.
std::shared_ptr<UploadTask> Session::uploadOperation(const std::string& assetID) const {
    std::shared_ptr<UploadTask> found;
    processQueue_->sync([&] {
        const auto entry = uploadOps_.find(assetID);
        found = entry != uploadOps_.end() ? entry->second : nullptr;
    });
    return found;
}

// Call it from outside the process queue, as with uploadOperation. Uploads held in a pool are not
// in this count.
std::size_t Session::uploadOpsCount() const {
    std::size_t count = 0;
    processQueue_->sync([&] { count = uploadOps_.size(); });
    return count;
}

// --- Downloads

void Session::queueDownloads(const KitVersion& version) {
    // The kit ID and number are copied out because the version belongs to the caller's context,
    // while the block runs later on the background one.
    performWhileValid([kitID = version.kitID(), number = version.versionNumber()](Session& self, ObjectContext& in) {
        self.queueMissingFiles(kitID, number, in);
    });
}

// After this, a sync may queue files again that had failed for good; until then such files are
// tried again on an explicit ask.
void Session::forgetFailedDownloads() {
    const MutexLock lock(downloadMutex_);
    failedDownloads_.clear();
}

void Session::queueMissingFiles() {
    performWhileValid([](Session& self, ObjectContext& in) {
        for (const std::shared_ptr<Asset>& asset : missingFilesInUse(in)) {
            self.queueDownload(*asset, false);
        }
    });
}

// Gathers the files for the version in use of each active kit with active access, oldest first
// within a kit. The assets belong to the given context, so they must be used inside its block.
std::vector<std::shared_ptr<Asset>> Session::missingFilesInUse(ObjectContext& context) {
    std::vector<std::shared_ptr<Asset>> missing;
    std::set<std::string> seen;  // an asset placed in two kits counts once
    for (const std::shared_ptr<ScopeKit>& kit :
         ScopeKit::query(equal("status", Value("active")) && equal("accessStatus", Value("active")), {}, 0, &context)) {
        // The version granted by the access wins over the kit's own: with an access version of 3
        // and a kit version of 5, the files of version 3 are looked up.
        const std::int64_t number = kit->accessUseVersion().value_or(kit->useVersion());
        const std::shared_ptr<KitVersion> version = KitVersion::fetch(kit->kitID(), number, &context);
        // A kit whose version is not stored, or has no last sync, is passed over; the remaining
        // kits still contribute their files.
        if (!version || !version->lastSync()) {
            continue;
        }
        const FetchRequest request = missingFilesRequest(kit->kitID(), number);
        for (std::shared_ptr<Asset>& asset :
             PMObject::_query<Asset>(request.predicate, request.sortDescriptors, 0, &context)) {
            if (asset->hasDownloadableContent() && seen.insert(asset->id()).second) {
                missing.push_back(std::move(asset));
            }
        }
    }
    return missing;
}

// No filter for repeats is needed here: queueDownload skips assets without downloadable content
// and keeps one entry per file key.
void Session::queueMissingFiles(const std::string& kitID, std::int64_t number, ObjectContext& context) {
    const FetchRequest request = missingFilesRequest(kitID, number);
    for (const std::shared_ptr<Asset>& asset :
         PMObject::_query<Asset>(request.predicate, request.sortDescriptors, 0, &context)) {
        queueDownload(*asset, false);
    }
}

// An explicit ask, which also tries again a file that had failed for good; the sync paths pass
// false.
void Session::queueDownload(const Asset& asset) { queueDownload(asset, true); }

void Session::queueDownload(const Asset& asset, bool evenIfFailed) {
    if (!valid() || asset.managedObjectContext() == nullptr || asset.isDeleted() || !asset.hasDownloadableContent()) {
        return;
    }
    const std::string fileKey = asset.fileKey();
    // Tested before the map is touched, so a refused key leaves neither an entry nor a remembered
    // failure behind.
    if (!isSafeFileKey(fileKey)) {
        log::error("Not downloading asset " + asset.id() + ": its file key is not a safe file name");
        return;
    }
    std::shared_ptr<DownloadTask> task;
    {
        const MutexLock lock(downloadMutex_);
        const auto found = downloadOps_.find(fileKey);
        // A missing entry also reads as none, which is why the next test checks that an entry was
        // found as well.
        const DownloadTask::Announcement announced =
            found != downloadOps_.end() ? found->second->announcedEnd() : DownloadTask::Announcement::none;
        if (found != downloadOps_.end() && announced == DownloadTask::Announcement::none) {
            // A view that stopped showing the file lowered it; asking again restores it.
            found->second->setQueuePriority(QueuePriority::normal);
            return;
        }
        // A task that has announced its end stays listed until it has ended; whoever
        // asks meanwhile may have started listening too late to hear it, so a new
        // task answers them (at once for a file in place). A failure for good is
        // only tried again on an explicit ask, as once the task has ended.
        const bool failedForGood =
            announced == DownloadTask::Announcement::failed || failedDownloads_.contains(fileKey);
        if (!evenIfFailed && failedForGood) {
            return;
        }
        // The length of the delay list sets the number of retries: three delays allow the first
        // try and three more. The list is read while downloadMutex_ is held, as
        // setDownloadRetryDelays may replace it.
        task = std::make_shared<DownloadTask>(asset.id(), fileKey, asset.scopeID(), shared_from_this(),
                                              static_cast<int>(downloadRetryDelays_.size()));
        task->setAssetObjectID(asset.objectID());
        // May replace a task that has announced its end. When that older task ends,
        // transferDidFinish sees that the entry is no longer its own and leaves this one in place.
        downloadOps_.insert_or_assign(fileKey, task);
    }
    // Done after the lock is released: the queue's events come back to transferDidFinish, which
    // takes downloadMutex_ itself.
    linkTransferQueue(*downloadQueue_);
    downloadQueue_->addOperation(task);
}

void Session::linkTransferQueue(TaskQueue& queue) {
    // Without the session as delegate a transfer's events would find no owner and
    // the transfer would never end.
    if (!queue.delegate()) {
        // The queue gets a weak pointer, so it does not own the session. Linking waits until a
        // transfer is queued, since weak_from_this yields an empty pointer while a constructor
        // runs.
        queue.setDelegate(weak_from_this());
    }
}

std::shared_ptr<DownloadTask> Session::downloadOperation(const std::string& fileKey) const {
    const MutexLock lock(downloadMutex_);
    const auto found = downloadOps_.find(fileKey);
    return found != downloadOps_.end() ? found->second : nullptr;
}

// Includes files that are pausing before a retry and tasks that have announced their end but not
// yet finished, not just running downloads.
std::size_t Session::downloadOpsCount() const {
    const MutexLock lock(downloadMutex_);
    return downloadOps_.size();
}

std::vector<std::chrono::milliseconds> Session::downloadRetryDelays() const {
    const MutexLock lock(downloadMutex_);
    return downloadRetryDelays_;
}

// Tasks that already exist keep their number of retries but take their pauses from the new list;
// new downloads take both from it.
void Session::setDownloadRetryDelays(std::vector<std::chrono::milliseconds> delays) {
    const MutexLock lock(downloadMutex_);
    downloadRetryDelays_ = std::move(delays);
}

// Runs after the pause and puts a fresh task with one retry fewer in the failed one's place. The
// entry is overwritten under the lock, so the file key stays listed throughout and a sync cannot
// slip in a second download.
void Session::retryDownload(const std::shared_ptr<DownloadTask>& failed) {
    if (!valid()) {
        return;
    }
    std::shared_ptr<DownloadTask> next;
    {
        const MutexLock lock(downloadMutex_);
        const auto found = downloadOps_.find(failed->fileKey());
        if (found == downloadOps_.end() || found->second != failed) {
            return;  // forgotten when the session's transfers stopped
        }
        next = std::make_shared<DownloadTask>(failed->assetID(), failed->fileKey(), failed->scopeID(),
                                              shared_from_this(), failed->retriesLeft() - 1);
        // A download that a view had lowered stays lowered on its retry.
        next->setQueuePriority(failed->queuePriority());
        if (failed->assetObjectID()) {
            next->setAssetObjectID(*failed->assetObjectID());
        }
        found->second = next;
    }
    linkTransferQueue(*downloadQueue_);
    downloadQueue_->addOperation(next);
}

// A list that is not empty means a save is already on its way, so just the file that finds it
// empty asks for one. If three files land before the context runs the block, the first asks and
// all three share one save.
void Session::downloadLanded(std::shared_ptr<DownloadTask> task) {
    bool first = false;
    {
        const MutexLock lock(downloadMutex_);
        first = landedDownloads_.empty();
        landedDownloads_.push_back(std::move(task));
    }
    // One save for all the files that land before the context gets to it: under a
    // steady stream of files the batch grows with the context's backlog.
    if (first) {
        performWhileValid([](Session& self, ObjectContext& in) { self.saveLandedDownloads(in); });
    }
}

void Session::saveLandedDownloads(ObjectContext& context) {
    std::vector<std::shared_ptr<DownloadTask>> landed;
    {
        const MutexLock lock(downloadMutex_);
        // Emptying the list before the save lets a file that lands during it find the list empty
        // and ask for the next save.
        landed.swap(landedDownloads_);
    }
    std::vector<std::shared_ptr<DownloadTask>> marked;
    for (const std::shared_ptr<DownloadTask>& task : landed) {
        // Tasks that are no longer valid, or could not be marked, stay out of the batch and are
        // not finished by this method.
        if (task->isValid() && task->markDownloaded()) {
            marked.push_back(task);
        }
    }
    std::optional<SyncError> failure;
    // The save covers the whole batch, so one failure is passed to all its tasks that are still
    // valid. A sync error keeps its own code, while another exception is reported as unknown with
    // its text.
    try {
        saveBackgroundContextOrThrow(this, context, "The changes could not be stored");
    } catch (const SyncErrorException& error) {
        log::error(error.error());
        failure = error.error();
    } catch (const std::exception& error) {
        log::error(std::string("Saving landed downloads failed: ") + error.what());
        failure = SyncError(SyncError::Code::unknown, error.what());
    }
    for (const std::shared_ptr<DownloadTask>& task : marked) {
        if (!task->isValid()) {
            continue;  // cancelled meanwhile
        }
        if (failure) {
            task->finishWith(*failure);
        } else {
            // Reached after the save has succeeded: finishing earlier would announce a file as
            // downloaded before the store had recorded it.
            task->removeIfReplaced();
            task->finish();
        }
    }
}

namespace {

// Whether the process that wrote the temporary download `name`
// ("download-<process id>-XXXXXX") has ended.
bool downloaderEnded(std::string_view name) {
    // The caller must have checked the prefix, because remove_prefix cuts off the characters
    // without looking at them.
    name.remove_prefix(std::string_view("download-").size());
    // For "download-4312-a1B2c3" the rest is "4312-a1B2c3", the dash is at 4 and the process ID is
    // "4312". Without a second dash the answer is false, and the file's age alone decides.
    const std::size_t end = name.find('-');
    return end != std::string_view::npos && processHasEnded(name.substr(0, end));
}

}  // namespace

// Deletes temporary downloads whose writer has ended or that have reached the given age, even if
// their writer still runs; the age must therefore be longer than a download may go without
// writing. A folder that cannot be opened ends the loop at once instead of throwing.
void Session::removeStaleDownloads(const std::filesystem::path& folder, std::chrono::seconds age) {
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with("download-")) {
            continue;
        }
        // Kept apart from the loop's own error, so one file that cannot be read or removed does
        // not stop the pass over the others.
        std::error_code ignored;
        const auto written = std::filesystem::last_write_time(entry->path(), ignored);
        // When the write time could not be read, its value is the clock's minimum and must not
        // enter the subtraction; the process test then decides alone.
        if (downloaderEnded(name) || (!ignored && now - written >= age)) {
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

// --- The transfer client and its events

HttpClient& Session::transferClient() {
    // Created on first use under the lock, so two threads asking together get the same client. The
    // session owns it, so the reference must not outlive the session.
    const MutexLock lock(transferMutex_);
    if (!transferClient_) {
        transferClient_ = std::make_unique<HttpClient>(transferQueue_);
    }
    return *transferClient_;
}

void Session::startTransfer(HttpClient::TransferID id, HttpRequest request) {
    HttpClient* client = nullptr;
    {
        const MutexLock lock(transferMutex_);
        // Testing the flag and creating the client under one lock means that no client is created
        // here once stopTransfers has set the flag.
        if (transfersStopped_) {
            return;  // the session ended; its transfers were cancelled
        }
        if (!transferClient_) {
            transferClient_ = std::make_unique<HttpClient>(transferQueue_);
        }
        client = transferClient_.get();
    }
    const std::weak_ptr<Session> weak = weak_from_this();
    // Both callbacks hold the session weakly, so a transfer still under way does not keep it
    // alive; after the session has gone, its events are dropped.
    client->send(
        id, std::move(request),
        [weak, id](HttpResponse response) {
            if (const std::shared_ptr<Session> self = weak.lock()) {
                self->routeCompletion(id, std::move(response));
            }
        },
        [weak, id](const HttpClient::Progress& progress) {
            if (const std::shared_ptr<Session> self = weak.lock()) {
                self->routeProgress(id, progress);
            }
        },
        transferQueue_);
}

// Returns a shared pointer copied under the lock, so the transfer outlives a removal from the map
// while its event is being handled.
std::shared_ptr<FileTransfer> Session::taskOperation(HttpClient::TransferID id) const {
    const MutexLock lock(taskOperationsMutex_);
    const auto found = taskOperations_.find(id);
    return found != taskOperations_.end() ? found->second : nullptr;
}

// With 4096 of 10000 bytes sent, the transfer is told 0, 4096, 10000. A report for an ID without
// an owner is ignored.
void Session::routeProgress(HttpClient::TransferID id, const HttpClient::Progress& progress) {
    const std::shared_ptr<FileTransfer> transfer = taskOperation(id);
    if (!transfer) {
        return;
    }
    // Each report carries the totals; the byte counts since the last one are not kept.
    if (progress.bytesSent > 0) {
        transfer->didSendBodyData(0, progress.bytesSent, progress.bytesExpectedToSend);
    }
    if (progress.bytesReceived > 0) {
        transfer->didWriteData(0, progress.bytesReceived, progress.bytesExpectedToReceive);
    }
}

// Hands over the content first and the end last, so the transfer has its file or body before
// didComplete is called. With an error the content is skipped, and a downloaded file takes
// precedence over a body.
void Session::routeCompletion(HttpClient::TransferID id, HttpResponse response) {
    const std::shared_ptr<FileTransfer> transfer = taskOperation(id);
    if (!transfer) {
        return;
    }
    if (!response.error) {
        if (response.downloadedFile) {
            transfer->didFinishDownloading(*response.downloadedFile, response);
        } else if (response.body) {
            transfer->didReceive(response);
        }
    }
    transfer->didComplete(response.error);
}

// The order matters: the flag stops new transfers, then the running ones are cancelled, then the
// maps are emptied so that later events find no owner, and last the queued events are waited for.
// It waits on the process and transfer queues, so it must not be called from either.
void Session::stopTransfers() {
    HttpClient* client = nullptr;
    {
        const MutexLock lock(transferMutex_);
        transfersStopped_ = true;
        client = transferClient_.get();
    }
    if (client != nullptr) {
        client->cancelAll();
    }
    std::map<HttpClient::TransferID, std::shared_ptr<FileTransfer>> forgotten;  // let go of outside the lock
    {
        const MutexLock lock(taskOperationsMutex_);
        forgotten.swap(taskOperations_);
    }
    {
        const MutexLock lock(downloadMutex_);
        // A retry still waiting out its pause finds no entry afterwards and gives up in
        // retryDownload.
        downloadOps_.clear();
        landedDownloads_.clear();
    }
    // Only that queue's blocks add uploads: one that never ran any has none to drop,
    // and waking it would start a thread for nothing.
    if (processQueue_->hasTakenBlocks()) {
        // Capturing the bare this is fine because sync returns after the block has run.
        processQueue_->sync([this] { uploadOps_.clear(); });
    }
    // An event handed on before the maps emptied ends before the store closes.
    transferQueue_->waitForQueuedBlocks();
}

// --- Task queue delegate: the transfer branches

void Session::registerTransfer(Task& task) {
    auto* transfer = dynamic_cast<FileTransfer*>(&task);
    if (transfer == nullptr) {
        return;
    }
    // A transfer without an ID is not registered. Events reach a transfer through this map, so it
    // has to be registered before its first event arrives, or that event is dropped.
    if (const std::optional<HttpClient::TransferID> id = transfer->transfer()) {
        std::shared_ptr<FileTransfer> owner = std::dynamic_pointer_cast<FileTransfer>(task.shared_from_this());
        const MutexLock lock(taskOperationsMutex_);
        // The map shares ownership, which keeps the task alive until transferDidFinish or
        // stopTransfers removes it.
        taskOperations_.insert_or_assign(*id, std::move(owner));
    }
}

// The result tells whether the task was a file transfer, not whether anything was changed: a
// download whose entry is gone still gives true.
bool Session::transferDidFinish(Task& task, const Task::Status& status) {
    auto* transfer = dynamic_cast<FileTransfer*>(&task);
    if (transfer == nullptr) {
        return false;
    }
    if (const std::optional<HttpClient::TransferID> id = transfer->transfer()) {
        // Locals are destroyed in reverse order, so being declared before the lock makes this
        // pointer go after the mutex is released.
        std::shared_ptr<FileTransfer> ended;  // let go of outside the lock
        const MutexLock lock(taskOperationsMutex_);
        if (const auto found = taskOperations_.find(*id); found != taskOperations_.end()) {
            ended = std::move(found->second);
            taskOperations_.erase(found);
        }
    }
    if (auto* upload = dynamic_cast<UploadTask*>(&task)) {
        // uploadOps_ and the pools belong to the process queue, so the end is handled there. The
        // shared pointer keeps the task alive until that block has run.
        processQueue_->async([weak = weak_from_this(),
                              held = std::dynamic_pointer_cast<UploadTask>(upload->shared_from_this()), status] {
            if (const std::shared_ptr<Session> self = weak.lock()) {
                self->uploadDidFinish(*held, status);
            }
        });
    } else if (auto* download = dynamic_cast<DownloadTask*>(&task)) {
        std::optional<std::chrono::milliseconds> pause;
        std::shared_ptr<DownloadTask> failed;
        {
            const MutexLock lock(downloadMutex_);
            const auto found = downloadOps_.find(download->fileKey());
            if (found == downloadOps_.end() || found->second.get() != download) {
                return true;
            }
            // The final end of a file: completed, stopped, or failed with no retry to come. A
            // failure is remembered so that syncs skip the file, a completion clears that memory,
            // and another end leaves it as it was.
            if (!status.isFailed() || !download->willRetry()) {
                if (status.isFailed()) {
                    failedDownloads_.insert(download->fileKey());
                } else if (status.isCompleted()) {
                    failedDownloads_.erase(download->fileKey());
                }
                downloadOps_.erase(found);
                return true;
            }
            // The entry stays while the file waits: a sync asking for it meanwhile
            // queues no second download, and whoever waits for the downloads waits on.
            pause = pauseBeforeTry(downloadRetryDelays_, download->retriesLeft());
            failed = found->second;
        }
        // The block holds the failed task, because retryDownload copies its IDs, priority and
        // remaining retries, and compares it with the map's entry. The session is held weakly, so
        // a long pause does not keep it alive.
        Clock::current()->asyncAfter(transferQueue_->weakRef(), *pause, [weak = weak_from_this(), failed] {
            if (const std::shared_ptr<Session> self = weak.lock()) {
                self->retryDownload(failed);
            }
        });
    }
    return true;
}

}  // namespace plimo
