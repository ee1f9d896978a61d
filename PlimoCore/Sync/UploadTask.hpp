// Sends the stored file of one asset to the cloud service and applies the answer.
// A never-synced asset's file is created (POST "/v4/assets/"), a synced one's
// replaced (PUT "/v4/assets/<id>"); the asset's description travels in the header
// "x-plimo-asset-meta" and the body is streamed from the file on disk.
//
// The session makes one per asset and runs it on its upload queue. Preparation and
// the answer's handling run on the session's background context; the transfer's
// events arrive on the session's transfer queue, which only records progress and
// hands the answer on. A failure is recorded on the asset (its sync error, its last
// sync) and the file stays marked new, so a later upload sends it again.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Net/HttpRequest.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Sync/AssetFileTransfer.hpp"

namespace plimo {

class Asset;

class UploadTask : public AssetFileTransfer {
public:
    enum class OperationType { create, replace };

    UploadTask(std::string assetID, std::string scopeID, const std::shared_ptr<Session>& session);

    // create until preparation has seen the asset's last sync.
    OperationType operationType() const { return operationType_.load(); }

    void didSendBodyData(std::int64_t sent, std::int64_t totalSent, std::int64_t expected) override;
    // A transport error ends the task: connectionFailed when the service could not be
    // reached or the connection broke, unknown otherwise, recorded on the asset; a
    // cancelled transfer cancels it.
    void didComplete(const std::optional<TransportError>& error) override;
    // The whole answer: decoded at once and handled on the background context. An
    // empty answer fails the task with connectionFailed, recorded on the asset.
    void didReceive(const HttpResponse& response) override;

protected:
    void prepareIn(ObjectContext& context) override;
    void executeIn(ObjectContext& context) override;

private:
    // The decoded answer, applied to the asset. Requires: the background context.
    void handleAnswer(const Result<nlohmann::json>& answer, ObjectContext& context);
    void handleRefusal(const SyncError& error, Asset& asset, ObjectContext& context);
    void handleSuccess(const nlohmann::json& result, Asset& asset, ObjectContext& context);
    // Records `error`'s code as the asset's sync error (so its items show the failure
    // and offer a retry), then fails the task with it, on the background context.
    void failRecorded(SyncError error);
    // Clears the sync error that an earlier failed try left on `asset`.
    static void clearFailure(Asset& asset);
    // True when the answer's "file_hash" matches the asset's non-empty hash (an empty
    // local hash passes); otherwise logs and fails the task.
    bool hashMatches(const nlohmann::json& answerAsset, const Asset& asset);

    std::atomic<OperationType> operationType_{OperationType::create};
    // Set by preparation, read by execution and the answer, all on the background
    // context.
    std::shared_ptr<Asset> asset_;
    std::optional<HttpRequest> request_;
};

std::string_view caseName(UploadTask::OperationType type);

}  // namespace plimo
