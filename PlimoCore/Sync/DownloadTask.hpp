// Fetches the stored file of one synced asset from the cloud service into the asset
// directory and marks the asset downloaded, announcing each stage through the file's
// notification ("file_" + file key): pending when queued, inProgress when the
// transfer starts, failed or complete when it ends; a cancelled download announces
// nothing more.
//
// The answer streams into a temporary file beside the asset directory's files and
// is renamed over the file's name only after a whole 200 answer, so an older file
// of that name stays intact until then. The session then marks the asset
// downloaded and ends the task, with the files that landed meanwhile, in one save:
// the store never names a file that is not whole in place. Once its file is in
// place the task gives up its place in the download queue, so the next transfer
// does not wait for that save; the queue still holds the task until it ends. A
// file that lands after its asset took another one is not left behind.
// Preparation and the marking run on the session's background context; the
// transfer starts on the queue's thread and its events, the move among them,
// arrive on the session's transfer queue.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Net/HttpRequest.hpp"
#include "Platform/Store/ObjectID.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoCore/Sync/AssetFileTransfer.hpp"

namespace plimo {

class Asset;

class DownloadTask : public AssetFileTransfer {
public:
    // `retriesLeft`: how many more tries the session makes after a failure that may
    // pass (none by default: every failure is announced).
    DownloadTask(std::string assetID, std::string fileKey, std::string scopeID, const std::shared_ptr<Session>& session,
                 int retriesLeft = 0);

    // What the task has announced of its end. Once it has said complete or failed
    // it says nothing more, so whoever starts listening after that hears its end
    // only from a new task.
    enum class Announcement { none, complete, failed };

    int retriesLeft() const { return retriesLeft_; }
    // The asset's object in the store, when the caller holds it: preparation then
    // takes the background context's copy when it has one instead of reading the
    // asset again. Set before the task is queued.
    void setAssetObjectID(const ObjectID& objectID) { assetObjectID_ = objectID; }
    const std::optional<ObjectID>& assetObjectID() const { return assetObjectID_; }
    Announcement announcedEnd() const { return announced_.load(); }
    // True once the task failed in a way that may pass with tries left: its failure
    // was not announced and the session is to try again.
    bool willRetry() const { return willRetry_.load(); }

    void willEnqueue(TaskQueue& queue) override;  // posts pending
    // Each of the three endings posts its status (complete, failed; nothing when
    // cancelled) only when it is the first ending of the task. A failure's message
    // says why in words for the user, and its notice carries it.
    void finish() override;
    void finishWith(SyncError error) override;
    void cancel() override;

    // Checks the answer's status, moves the file into place and hands the task to
    // the session, which ends it once the asset is stored as downloaded.
    void didFinishDownloading(const std::filesystem::path& temporaryFile, const HttpResponse& response) override;
    void didWriteData(std::int64_t written, std::int64_t totalWritten, std::int64_t expected) override;
    // Ends a task that is still running and whose file did not land: connectionFailed
    // after a transport error, completed otherwise.
    void didComplete(const std::optional<TransportError>& error) override;

    // Marks the asset of a landed file downloaded, unsaved; false when the asset is
    // gone (the task then failed). Requires: the background context.
    bool markDownloaded();
    // After the save that marked it: when the asset names another file by now (it
    // was replaced while this one was on its way), the landed file is nobody's and
    // is deleted, unless another asset keeps its file under that name. Requires:
    // the background context.
    void removeIfReplaced();

protected:
    // Starts on the background context, where preparation reads the asset, in one
    // hop from the queue's thread instead of holding that thread while it waits.
    void beginStart(std::function<void()> steps) override;
    void prepareIn(ObjectContext& context) override;
    // Starts the transfer prepared; it needs nothing more of the store.
    void execute() override;

private:
    // Moves the downloaded file over the asset's file, then hands the task to the
    // session to be marked and saved with others.
    void moveIntoPlace(const std::filesystem::path& temporaryFile);
    // `reason`: why it failed, for a failed status.
    void post(AssetFileNotification::Status status, std::string reason = {}) const;
    // finishWith() for a failure that may pass: with tries left, the session tries
    // again instead of announcing it.
    void failTransiently(SyncError error);
    // Claims the task's one announcement of its end; false when another ending
    // claimed it first, so a cancel racing a finish never posts complete as well.
    bool claimEndPost() { return !endPosted_.exchange(true); }

    const int retriesLeft_;
    std::optional<ObjectID> assetObjectID_;
    std::atomic<bool> endPosted_{false};
    std::atomic<bool> willRetry_{false};
    // Set before the end is posted: a listener that registers and then finds it
    // unset is registered in time to hear the post.
    std::atomic<Announcement> announced_{Announcement::none};
    // The file is in place and the task waits for the session's save.
    std::atomic<bool> landed_{false};

    // Set by preparation, then read by execution and the move, which come after it.
    // The asset is used on the background context only.
    std::shared_ptr<Asset> asset_;
    std::optional<HttpRequest> request_;
    std::string fileName_;     // the asset's file in the asset directory
    std::string fileNameKey_;  // the asset's file key that name is made of
};

}  // namespace plimo
