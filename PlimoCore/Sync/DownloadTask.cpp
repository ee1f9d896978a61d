#include "PlimoCore/Sync/DownloadTask.hpp"

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "Platform/Files/FileSystem.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/Predicate.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

using Code = SyncError::Code;

namespace {

// Answers after which the same request may well succeed a little later.
bool mayPass(long status) { return status == 0 || status == 408 || status == 429 || status >= 500; }

// Why a transfer failed, in words for the user.
std::string transferFailure(const TransportError& error) {
    if (error.kind == TransportError::Kind::fileError) {
        if (isDiskFullError(error.systemError)) {
            return std::string(kNoSpaceLeft);
        }
        return "The file could not be written (" +
               (error.systemError != 0 ? std::string(std::strerror(error.systemError)) : error.message) + ").";
    }
    if (error.isConnectionFailure()) {
        return "The service could not be reached (" + error.message + ").";
    }
    return "The download failed (" + error.message + ").";
}

}  // namespace

DownloadTask::DownloadTask(std::string assetID, std::string fileKey, std::string scopeID,
                           const std::shared_ptr<Session>& session, int retriesLeft)
    : AssetFileTransfer(std::move(assetID), std::move(fileKey), std::move(scopeID), session),
      retriesLeft_(retriesLeft) {}

void DownloadTask::post(AssetFileNotification::Status status, std::string reason) const {
    Notification notification =
        AssetFileNotification(fileKey(), AssetFileNotification::Action::downloadStatusChanged(status),
                              std::move(reason))
            .notification();
    NotificationCenter::defaultCenter().post(std::move(notification.name), std::move(notification.userInfo));
}

void DownloadTask::willEnqueue(TaskQueue& queue) {
    post(AssetFileNotification::Status::pending);
    AssetFileTransfer::willEnqueue(queue);
}

void DownloadTask::finish() {
    if (isValid() && claimEndPost()) {
        announced_.store(Announcement::complete);
        post(AssetFileNotification::Status::complete);
    }
    AssetFileTransfer::finish();
}

void DownloadTask::finishWith(SyncError error) {
    if (isValid() && claimEndPost() && !willRetry_.load()) {
        announced_.store(Announcement::failed);
        post(AssetFileNotification::Status::failed, error.message);
    }
    AssetFileTransfer::finishWith(std::move(error));
}

void DownloadTask::failTransiently(SyncError error) {
    if (retriesLeft_ > 0 && isValid()) {
        log::info("Download of asset " + assetID() + " failed (" + error.message + "); " +
                  std::to_string(retriesLeft_) + " tries left");
        willRetry_.store(true);
    }
    finishWith(std::move(error));
}

void DownloadTask::cancel() {
    (void)claimEndPost();
    AssetFileTransfer::cancel();
}

namespace {

// The start of a download waiting on its context: ended as cancelled when the
// context lets go of it unrun (it closed meanwhile), so the queue never waits for
// a download that will not start.
class DownloadStartSteps {
public:
    DownloadStartSteps(std::shared_ptr<DownloadTask> task, std::function<void()> steps)
        : task_(std::move(task)), steps_(std::move(steps)) {}
    DownloadStartSteps(const DownloadStartSteps&) = delete;
    DownloadStartSteps& operator=(const DownloadStartSteps&) = delete;
    ~DownloadStartSteps() {
        if (steps_ && task_->isValid()) {
            task_->cancel();
        }
    }

    void run() { std::exchange(steps_, nullptr)(); }

private:
    const std::shared_ptr<DownloadTask> task_;
    std::function<void()> steps_;
};

}  // namespace

void DownloadTask::beginStart(std::function<void()> steps) {
    const std::shared_ptr<ObjectContext> context = blockContext();  // none: the task is cancelled
    if (!context) {
        return;
    }
    auto start = std::make_shared<DownloadStartSteps>(std::static_pointer_cast<DownloadTask>(shared_from_this()),
                                                      std::move(steps));
    context->perform([start] { start->run(); });
}

void DownloadTask::prepareIn(ObjectContext& context) {
    // The copy the context already holds (the one a missing-files query just read)
    // saves a query per file; without one, the asset is read by its id.
    std::shared_ptr<Asset> asset =
        assetObjectID_ ? std::dynamic_pointer_cast<Asset>(context.registeredObject(*assetObjectID_)) : nullptr;
    if (!asset) {
        asset = Asset::fetch(assetID(), &context);
    }
    if (!asset || asset->managedObjectContext() == nullptr || asset->isDeleted() || !asset->lastSync()) {
        log::debug("Not downloading asset because it could not be found");
        cancel();
        return;
    }
    const std::optional<std::filesystem::path> file = asset->fileURL();
    if (!file) {
        log::error("Not downloading asset " + asset->id() + ": its file key is not a safe file name");
        cancel();
        return;
    }
    std::error_code ignored;
    if (std::filesystem::exists(*file, ignored)) {
        log::debug("File already downloaded");
        asset->setIsDownloaded(true);
        saveContext(context);
        finish();
        return;
    }
    log::verbose([&] { return "[sync] Starting asset download operation asset " + asset->id(); });
    const std::string route = "/v4/assets/" + pathSegment(asset->id()) + "/download";
    const nlohmann::json params{{"token", asset->accessToken().value_or("")}};

    const std::shared_ptr<Session> owner = liveSession();
    if (!owner) {
        return;  // the start or the execution wrapper ends the task
    }
    std::optional<HttpRequest> request = Request::signedURLRequest(owner, HTTPMethod::GET, route, params);
    if (!request) {
        cancel();
        return;
    }
    // Beside the final file, so that putting it in place is one rename.
    Request::attachDownloadFolder(*request, file->parent_path());
    asset_ = asset;
    request_ = std::move(request);
    // What Asset::filePath() gives, from the path made above: making it again would
    // look at the asset folder again.
    fileName_ = file->filename().string();
    fileNameKey_ = asset->fileKey();
    setTransfer(owner->transferClient().reserveTransferID());
}

void DownloadTask::execute() {
    const std::shared_ptr<Session> owner = liveSession();
    if (!owner) {
        cancel();
        return;
    }
    post(AssetFileNotification::Status::inProgress);
    startTransfer(*owner, std::move(*request_));
}

void DownloadTask::didFinishDownloading(const std::filesystem::path& temporaryFile, const HttpResponse& response) {
    if (response.status == 0) {
        log::error("Download task missing HTTP response");
        failTransiently(SyncError(Code::unknown, "The service sent no answer."));
        return;
    }
    if (response.status != 200) {
        const std::optional<std::string> type = response.header("Content-Type");
        log::error("Invalid Asset download status code for asset [" + std::to_string(response.status) + "]",
                   nlohmann::json{{"assetID", assetID()}, {"mimetype", type ? nlohmann::json(*type) : nullptr}});
        SyncError error(Code::unknown, "The service answered with status " + std::to_string(response.status) + ".");
        if (mayPass(response.status)) {
            failTransiently(std::move(error));
        } else {
            finishWith(std::move(error));
        }
        return;
    }
    // The transport removes the temporary file once this returns: move it first.
    moveIntoPlace(temporaryFile);
}

void DownloadTask::moveIntoPlace(const std::filesystem::path& temporaryFile) {
    const std::shared_ptr<Session> owner = liveSession();
    if (!owner) {
        // The file stays where it was, and the transport removes it.
        if (isValid()) {
            cancel();
        }
        return;
    }
    try {
        // One rename of a whole file: its name never shows part of one. Nothing
        // stored names it until the session's save below.
        ImageStore::shared().originals().setData(temporaryFile, fileName_, true);
    } catch (const std::exception& error) {
        // Reported as a failure: the asset stays not downloaded and a file already
        // stored under that name stays as it was.
        log::error(std::string("Failed to move downloaded file to asset store [") + error.what() + "]");
        const auto* fileError = dynamic_cast<const std::system_error*>(&error);
        finishWith(SyncError(Code::unknown, fileError != nullptr && isDiskFullError(fileError->code())
                                                ? std::string(kNoSpaceLeft)
                                                : std::string("The file could not be stored (") + error.what() + ")."));
        return;
    }
    landed_.store(true);
    owner->downloadLanded(std::static_pointer_cast<DownloadTask>(shared_from_this()));
    // The transfer is over and the rest is the session's save: the next download
    // need not wait for it. Its preparation queues behind that save on the same
    // context, so this file is still announced before the next one starts.
    releasePlace();
}

bool DownloadTask::markDownloaded() {
    if (!asset_ || asset_->managedObjectContext() == nullptr || asset_->isDeleted()) {
        log::error("Unable to find asset on completion", nlohmann::json{{"assetID", assetID()}});
        finishWith(SyncError(Code::unknown, "Its asset is no longer in the library."));
        return false;
    }
    asset_->setIsDownloaded(true);
    return true;
}

void DownloadTask::removeIfReplaced() {
    if (!asset_ || asset_->managedObjectContext() == nullptr || fileName_.empty()) {
        return;
    }
    const std::optional<std::filesystem::path> current = asset_->fileURL();
    if (current && current->filename() == fileName_) {
        return;
    }
    // Another asset may keep its file under that key (its fileID, or its id while it
    // has none), and would download it again: it stays. A failed count keeps it too.
    try {
        const Predicate usesKey = equal("fileID", fileNameKey_) || (isNil("fileID") && equal("id", fileNameKey_));
        if (asset_->managedObjectContext()->count(FetchRequest(std::string(Asset::entityName), usesKey)) > 0) {
            return;
        }
    } catch (const StoreError& error) {
        log::error("Count error: keeping the downloaded file " + fileName_, nlohmann::json(error.what()));
        return;
    }
    log::info("Removing the downloaded file of asset " + assetID() + ": the asset's file was replaced meanwhile");
    // Deleted, not put in the Trash: nobody has seen it, and the service keeps it.
    if (const std::optional<std::filesystem::path> folder = ImageStore::shared().originals().diskPath()) {
        std::error_code ignored;  // a file already gone is what we wanted
        std::filesystem::remove(*folder / fileName_, ignored);
    }
}

void DownloadTask::didWriteData(std::int64_t, std::int64_t totalWritten, std::int64_t expected) {
    if (expected > 0) {
        setProgress(static_cast<float>(totalWritten) / static_cast<float>(expected));
    }
}

void DownloadTask::didComplete(const std::optional<TransportError>& error) {
    if (!isValid() || landed_.load()) {
        return;  // the session ends a landed file's task; or it ended already, or was cancelled
    }
    if (error && error->isConnectionFailure()) {
        failTransiently(SyncError(transportErrorCode(*error), transferFailure(*error)));
    } else if (error) {
        finishWith(SyncError(transportErrorCode(*error), transferFailure(*error)));
    } else {
        finish();
    }
}

}  // namespace plimo
