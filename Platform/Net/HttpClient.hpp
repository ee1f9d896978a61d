// Sends HTTP requests with libcurl on one transfer thread of its own (one curl
// multi handle, so connections to the same host are reused).
//
// Bodies may be streamed from a file and answers streamed into a temporary file,
// so memory does not grow with the size of what is transferred. Certificate
// verification is always on; plain HTTP is refused for any host that is not this
// machine; redirects are followed only where a request asks for it (see
// HttpRequest::maxRedirects), never for a signed request.
//
// Any thread may call send() and cancel(). Each completion runs exactly once, and
// progress reports run before it, on a serial queue and never on the transfer
// thread, so a slow completion cannot stall other transfers: the queue the caller
// names for that transfer, else the client's delivery queue. Naming one's own queue
// saves a hop from the delivery queue to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Net/HttpRequest.hpp"
#include "Platform/Net/HttpResponse.hpp"

namespace plimo {

class DispatchQueue;

class HttpClient {
public:
    // Bytes moved so far and expected in all; an expected count is -1 when unknown.
    struct Progress {
        std::int64_t bytesSent = 0;
        std::int64_t bytesExpectedToSend = -1;
        std::int64_t bytesReceived = 0;
        std::int64_t bytesExpectedToReceive = -1;

        bool operator==(const Progress&) const = default;
    };

    // The shortest time between two progress reports of one transfer.
    static constexpr std::chrono::milliseconds kProgressInterval{100};

    using Completion = std::function<void(HttpResponse)>;
    using ProgressHandler = std::function<void(const Progress&)>;
    using TransferID = std::uint64_t;

    // The process's shared client, made on first use.
    static HttpClient& shared();

    // A client that delivers on `delivery`, or on a serial queue of its own when null.
    explicit HttpClient(std::shared_ptr<DispatchQueue> delivery = nullptr);
    // Cancels the transfers in flight (their completions still run) and stops the
    // transfer thread.
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts `request`. A transport failure (no connection, refused address, time-out,
    // cancellation) arrives as a response with `error` set; an HTTP error status is an
    // ordinary answer at this level. `progress`, when given, hears of the byte counts
    // at most once per kProgressInterval while they change, and of the last counts
    // just before the completion of a transfer that ended without a transport error
    // (a transfer shorter than the interval reports only then). Both run on
    // `deliverOn` when given, else on the client's delivery queue.
    // Requires: `deliverOn` is null or a serial queue.
    TransferID send(HttpRequest request, Completion completion, ProgressHandler progress = {},
                    std::shared_ptr<DispatchQueue> deliverOn = nullptr);

    // An id for a transfer not sent yet, so that its owner can be found by it before
    // the transfer starts; send it with send(id, ...). Any thread.
    TransferID reserveTransferID();
    // send() under a reserved id. A reserved id that is cancelled before it is sent
    // ends at once as cancelled when it is sent.
    void send(TransferID id, HttpRequest request, Completion completion, ProgressHandler progress = {},
              std::shared_ptr<DispatchQueue> deliverOn = nullptr);

    // Ends the transfer as cancelled; nothing when it has already ended.
    void cancel(TransferID id);
    // Ends every transfer in flight as cancelled (their completions still run).
    void cancelAll();

    // Transfers handed to send() that have not ended yet: queued or under way. A
    // transfer has ended once its answer or its failure is in, just before its
    // completion is handed to the delivery queue; a count of 0 therefore means that
    // every request sent so far has been answered or given up. Any thread.
    std::size_t unfinishedTransfers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
