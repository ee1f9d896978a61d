// A sync task that moves one file over one transfer of the HTTP client: the
// subclass starts the transfer (normally while preparing) and keeps its id here, so
// the session can hand the transfer's events to the task that owns it.
//
// The five event hooks do nothing here; the upload and download tasks override
// the ones they need. They run on the thread that delivers the transfer's events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "Platform/Net/HttpClient.hpp"
#include "Platform/Net/HttpResponse.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"

namespace plimo {

class FileTransfer : public SyncTask {
public:
    using SyncTask::SyncTask;

    // The transfer that carries the file; none until the subclass starts one.
    std::optional<HttpClient::TransferID> transfer() const;
    void setTransfer(std::optional<HttpClient::TransferID> transfer);

    // Ends the task as cancelled, then cancels the transfer when there is one
    // (through the session's transfer client).
    void cancel() override;

    // A download reached its temporary file.
    virtual void didFinishDownloading(const std::filesystem::path& temporaryFile, const HttpResponse& response);
    // An upload sent `sent` more bytes (`totalSent` of `expected` so far).
    virtual void didSendBodyData(std::int64_t sent, std::int64_t totalSent, std::int64_t expected);
    // A download wrote `written` more bytes (`totalWritten` of `expected` so far).
    virtual void didWriteData(std::int64_t written, std::int64_t totalWritten, std::int64_t expected);
    // The transfer ended, with the transport error when it broke.
    virtual void didComplete(const std::optional<TransportError>& error);
    // The whole answer of an upload arrived.
    virtual void didReceive(const HttpResponse& response);

protected:
    // Starts the transfer that preparation reserved, with `request`, on the
    // session's transfer client. Requires: a transfer id (set while preparing).
    void startTransfer(Session& session, HttpRequest request);

private:
    mutable Mutex mutex_;
    std::optional<HttpClient::TransferID> transfer_ PLIMO_GUARDED_BY(mutex_);
};

// The code a transfer that broke ends with: connectionFailed when the service
// could not be reached or the connection broke (the user may simply try again),
// unknown otherwise.
SyncError::Code transportErrorCode(const TransportError& error);

}  // namespace plimo
