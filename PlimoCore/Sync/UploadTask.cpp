/*
 * Uploads one asset's file in steps that run at different times. prepareIn() checks the asset,
 * picks create or replace and builds the request; executeIn() starts the transfer. The transfer's
 * callbacks touch no store object themselves: didReceive() and failRecorded() pass their work to
 * the background context through perform(), where asset_ may be used. There the answer goes to
 * handleRefusal() or handleSuccess(), which change the asset, save and then end the task. The
 * asset's last sync and its new-file flag carry the result over to the next upload.
 */
#include "PlimoCore/Sync/UploadTask.hpp"

#include <filesystem>
#include <system_error>

#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/AnswerFields.hpp"
#include "PlimoCore/Sync/RecoveryResult.hpp"

namespace plimo {
namespace {

using Code = SyncError::Code;

// The members of an answer object, for a log line that must not carry its values
// (an asset's record holds its download token).
std::string memberNames(const nlohmann::json& object) {
    // Names the type when the answer is no object, such as "array". Members "asset" and "group"
    // give "{asset, group}": the first key brings the opening brace, later ones a comma.
    if (!object.is_object()) {
        return object.type_name();
    }
    std::string names;
    for (const auto& [key, value] : object.items()) {
        names += (names.empty() ? "{" : ", ") + key;
    }
    return names.empty() ? "{}" : names + "}";
}

}  // namespace

std::string_view caseName(UploadTask::OperationType type) {
    switch (type) {
    case UploadTask::OperationType::create: return "create";
    case UploadTask::OperationType::replace: return "replace";
    }
    return "create";
}

UploadTask::UploadTask(std::string assetID, std::string scopeID, const std::shared_ptr<Session>& session)
    : AssetFileTransfer(std::move(assetID), "", std::move(scopeID), session) {}

// Either ends the task or leaves asset_, request_ and the transfer ID set for executeIn(). They
// are stored only after the checks have passed, so an early exit leaves no half-prepared upload
// behind.
void UploadTask::prepareIn(ObjectContext& context) {
    const std::shared_ptr<Asset> asset = Asset::fetch(assetID(), &context);
    if (!asset) {
        log::debug("Not uploading asset because it could not be found");
        cancel();
        return;
    }
    // handleSuccess() clears this flag, so a second upload of a file that has already been
    // accepted stops here.
    if (!asset->isFileNew()) {
        log::debug("Attempt to upload asset whose file is not marked as new");
        cancel();
        return;
    }
    if (!asset->hasDownloadableContent()) {
        log::error("Attempt to upload non file asset of type " + std::string(caseName(asset->assetType())));
        cancel();
        return;
    }
    const std::optional<std::filesystem::path> file = asset->fileURL();
    if (!file) {
        // A key that may not name a file cannot have been stored by us: nothing to send.
        log::error("Not uploading asset " + asset->id() + ": its file key is not a safe file name");
        cancel();
        return;
    }
    std::error_code ignored;
    // The error_code overload reports a failed check as false instead of throwing. With no file
    // there is nothing to send, so the flag is cleared to stop further tries, and the task
    // completes rather than fails. Only an asset that was never synced gets an error code.
    if (!std::filesystem::exists(*file, ignored)) {
        asset->setIsFileNew(false);
        if (!asset->lastSync()) {
            asset->setSyncErrorCode(Code::localAssetFileRemoved);
        }
        saveContext(context);
        finish();
        return;
    }

    // The last sync alone decides: without one the file is posted, with one it is put under the
    // asset's ID. handleRefusal() sets or clears that date to steer the next upload, and reads the
    // type stored here to know what this one attempted.
    const OperationType type = asset->lastSync() ? OperationType::replace : OperationType::create;
    operationType_.store(type);
    const HTTPMethod method = type == OperationType::replace ? HTTPMethod::PUT : HTTPMethod::POST;
    const std::string route = type == OperationType::replace ? "/v4/assets/" + pathSegment(asset->id()) : "/v4/assets/";
    const Request::Headers headers = asset->uploadMetaHeader();

    const std::shared_ptr<Session> owner = liveSession();
    if (!owner) {
        return;  // the start or the execution wrapper ends the task
    }
    std::optional<HttpRequest> request = Request::signedURLRequest(owner, method, route, std::nullopt, headers);
    if (!request) {
        cancel();
        return;
    }
    log::debug("[UPLOAD] Starting upload for asset: " + asset->id());
    Request::attachBodyFile(*request, *file);
    asset_ = asset;
    request_ = std::move(request);
    setTransfer(owner->transferClient().reserveTransferID());
}

void UploadTask::executeIn(ObjectContext&) {
    // Fetched again because the session may have gone or become invalid since preparation.
    const std::shared_ptr<Session> owner = liveSession();
    if (!owner) {
        cancel();
        return;
    }
    // Moves the request out, so it can be sent only once.
    startTransfer(*owner, std::move(*request_));
}

void UploadTask::didSendBodyData(std::int64_t, std::int64_t totalSent, std::int64_t expected) {
    // Guards the division when the total is zero or negative. With 512 of 2048 bytes sent,
    // progress becomes 0.25.
    if (expected > 0) {
        setProgress(static_cast<float>(totalSent) / static_cast<float>(expected));
    }
}

void UploadTask::didComplete(const std::optional<TransportError>& error) {
    if (!error || !isValid()) {
        return;  // the answer ends the task; a cancelled task has ended already
    }
    if (error->kind == TransportError::Kind::cancelled) {
        // Whoever cancelled the transfer meant the upload: it is not a failure to park and send again.
        cancel();
        return;
    }
    log::debug("[UPLOAD] URL session finished with error: " + error->message);
    failRecorded(SyncError(transportErrorCode(*error), error->message));
}

// Saves before ending the task, so whoever hears of the failure finds the code already stored. If
// the task has ended by the time of the call, perform() drops the block and nothing is recorded.
void UploadTask::failRecorded(SyncError error) {
    // perform() keeps the task alive until the block has run.
    perform([this, error = std::move(error)](ObjectContext& context) {
        if (asset_ && asset_->isValid()) {
            asset_->setSyncErrorCode(error.code);
            saveContext(context);
        }
        finishWith(error);
    });
}

void UploadTask::didReceive(const HttpResponse& response) {
    if (!response.body || response.body->empty()) {
        // Without an answer nothing else would end the task, and the asset's entry in
        // the session's uploads would block every later upload of it.
        failRecorded(SyncError(Code::connectionFailed, "The upload ended without an answer"));
        return;
    }
    // perform() keeps the task alive until the block has run.
    perform([this, answer = decodeJSON(*response.body)](ObjectContext& context) { handleAnswer(answer, context); });
}

void UploadTask::handleAnswer(const Result<nlohmann::json>& answer, ObjectContext& context) {
    // asset_ is set only at the end of a successful preparation, and both handlers take it by
    // reference, so it is checked once here.
    if (!asset_) {
        finishWith(SyncError(Code::unknown, "The upload has no asset"));
        return;
    }
    if (const SyncError* error = answer.error()) {
        handleRefusal(*error, *asset_, context);
    } else {
        handleSuccess(*answer.value(), *asset_, context);
    }
}

void UploadTask::handleRefusal(const SyncError& error, Asset& asset, ObjectContext& context) {
    const OperationType type = operationType();
    log::warning("[UPLOAD] Asset " + std::string(caseName(type)) + " error: " + error.message + "\n " +
                 asset.debugDescription());
    // Applied first, so that what it changes in the context is in place when the active items are
    // checked below.
    if (const std::optional<nlohmann::json> recovery = error.recoveryResult()) {
        applyRecoveryResult(*recovery, context);
    }
    // With no active item left there is nothing to show the failure on or to retry for. The file
    // is dealt with while the asset still exists, and the task completes although the service
    // refused the upload.
    if (!asset.hasActiveItems()) {
        asset.removeFileIfOnlyReference();
        context.deleteObject(asset);
        saveContext(context);
        log::error("Removed asset after upload failure because it has no active items");
        finish();
        return;
    }
    switch (error.code) {
    case Code::deprecatedAction:
    case Code::kitMetaOutdated:
    case Code::groupMetaOutdated:
    case Code::assetLimitExceeded:
    case Code::fileTooBig: asset.setSyncErrorCode(error.code); break;
    // A refused replace clears the last sync, so the next prepareIn() chooses POST instead of PUT.
    // No error code is recorded here, but the task still fails below.
    case Code::assetNotFound:
        if (type == OperationType::replace) {
            asset.setLastSync(std::nullopt);  // the next upload creates the file anew
        } else {
            log::error(error);
        }
        break;
    case Code::duplicateAsset:
        // The service holds the file already (an earlier answer was lost): the next
        // upload replaces it rather than storing it twice.
        asset.setLastSync(syncNow());
        break;
    case Code::invalidFile:
        asset.setSyncErrorCode(Code::invalidFile);
        if (!asset.refreshDownloadState()) {
            context.deleteObject(asset);
        }
        break;
    default:
        // Any other refusal shows on the item with its retry.
        log::error(error);
        asset.setSyncErrorCode(error.code);
        break;
    }
    // One save covers the recovery result and the chosen case. If it throws, finishWith() is not
    // reached and the task fails with the store's error instead.
    saveContext(context);
    finishWith(SyncError(error.code, error.message));
}

void UploadTask::handleSuccess(const nlohmann::json& result, Asset& asset, ObjectContext& context) {
    const nlohmann::json* itemJSON = objectAt(result, "item");
    const std::optional<std::string> itemID = itemJSON ? textAt(*itemJSON, "uuid") : std::nullopt;
    const nlohmann::json* itemAsset = itemJSON ? objectAt(*itemJSON, "asset") : nullptr;
    // Two answer shapes are accepted: an item with its ID and nested asset, or an asset alone. An
    // item that lacks either part falls through to the second shape.
    if (itemID && itemAsset != nullptr) {
        const std::shared_ptr<Item> item = Item::fetch(*itemID, 0, &context);
        if (!item) {
            log::error("Missing original item during upload success");
            finishWith(SyncError(Code::unknown, "Missing original item during upload success"));
            return;
        }
        // Checked before the asset is changed, so after a mismatch the file stays marked new and a
        // later upload sends it again. hashMatches() has already failed the task, hence the bare
        // return.
        if (!hashMatches(*itemAsset, asset)) {
            return;
        }
        asset.setIsFileNew(false);
        asset.setLastSync(syncNow());
        clearFailure(asset);
        item->update(*itemJSON, false);  // local changes not yet pushed win
        if (const nlohmann::json* group = objectAt(result, "group")) {
            (void)Section::insertOrUpdate(*group, &context, true);
        }
    } else if (const nlohmann::json* answerAsset = objectAt(result, "asset")) {
        if (!hashMatches(*answerAsset, asset)) {
            return;
        }
        asset.setIsFileNew(false);
        clearFailure(asset);
        if (const std::optional<std::string> fileID = textAt(*answerAsset, "file_id")) {
            asset.updateFileID(*fileID);
        }
    } else {
        log::error("Missing data in upload response: " + memberNames(result));
        finishWith(SyncError(Code::unknown, "Missing data in upload response"));
        return;
    }
    // Saving comes before finish(), so tasks that depend on this one start only after the result
    // is stored.
    saveContext(context);
    finish();
}

void UploadTask::clearFailure(Asset& asset) {
    // A failure recorded by an earlier try of this upload is over.
    if (asset.syncErrorCode() != Code::none) {
        asset.setSyncErrorCode(Code::none);
    }
}

// Ends the task itself on a mismatch, so callers must return without ending it again. A missing
// "file_hash" counts as a mismatch when the local hash is non-empty: "ab12" against no value
// fails, while an empty local hash passes whatever the answer holds.
bool UploadTask::hashMatches(const nlohmann::json& answerAsset, const Asset& asset) {
    const std::string local = asset.fileHash();
    if (local.empty() || textAt(answerAsset, "file_hash") == local) {
        return true;
    }
    const auto returned = answerAsset.find("hash");
    log::info("Returned file hash does not match asset",
              nlohmann::json{{"local_hash", local},
                             {"returned", returned != answerAsset.end() ? *returned : nlohmann::json("")},
                             {"asset_uuid", asset.id()}});
    finishWith(SyncError(Code::unknown, "Returned file hash does not match asset"));
    return false;
}

}  // namespace plimo
