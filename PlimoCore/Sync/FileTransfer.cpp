#include "PlimoCore/Sync/FileTransfer.hpp"

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

std::optional<HttpClient::TransferID> FileTransfer::transfer() const {
    const MutexLock lock(mutex_);
    return transfer_;
}

void FileTransfer::setTransfer(std::optional<HttpClient::TransferID> transfer) {
    const MutexLock lock(mutex_);
    transfer_ = transfer;
}

void FileTransfer::cancel() {
    // The task ends before its transfer: the transfer's cancelled completion, which
    // another thread delivers, then finds the task ended instead of ending it as failed.
    const std::shared_ptr<Operation> keepAlive = weak_from_this().lock();  // its queue may let go of it
    SyncTask::cancel();
    if (const std::optional<HttpClient::TransferID> id = transfer()) {
        if (const std::shared_ptr<Session> owner = session()) {
            owner->transferClient().cancel(*id);
        }
    }
}

void FileTransfer::startTransfer(Session& session, HttpRequest request) {
    const std::optional<HttpClient::TransferID> id = transfer();
    if (!id) {
        fatal("We must setup the task in prepare");
    }
    session.startTransfer(*id, std::move(request));
}

SyncError::Code transportErrorCode(const TransportError& error) {
    return error.isConnectionFailure() ? SyncError::Code::connectionFailed : SyncError::Code::unknown;
}

void FileTransfer::didFinishDownloading(const std::filesystem::path&, const HttpResponse&) {}
void FileTransfer::didSendBodyData(std::int64_t, std::int64_t, std::int64_t) {}
void FileTransfer::didWriteData(std::int64_t, std::int64_t, std::int64_t) {}
void FileTransfer::didComplete(const std::optional<TransportError>&) {}
void FileTransfer::didReceive(const HttpResponse&) {}

}  // namespace plimo
