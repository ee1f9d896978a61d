#include "PlimoCore/Sync/FileTransfer.hpp"

namespace plimo {

std::optional<HttpClient::TransferID> FileTransfer::transfer() const {
    const MutexLock lock(mutex_);
    return transfer_;
}

void FileTransfer::setTransfer(std::optional<HttpClient::TransferID> transfer) {
    const MutexLock lock(mutex_);
    transfer_ = transfer;
}

void FileTransfer::didFinishDownloading(const std::filesystem::path&, const HttpResponse&) {}
void FileTransfer::didSendBodyData(std::int64_t, std::int64_t, std::int64_t) {}
void FileTransfer::didWriteData(std::int64_t, std::int64_t, std::int64_t) {}
void FileTransfer::didComplete(const std::optional<TransportError>&) {}
void FileTransfer::didReceive(const HttpResponse&) {}

}  // namespace plimo
