#include "SKPlimoPlugin/Core/SKPDownloads.hpp"

#include <algorithm>
#include <chrono>

#include <httplib.h>

#include "SKPlimoPlugin/Core/SKPLog.hpp"

namespace skp {
namespace {

constexpr time_t kConnectTimeoutSeconds = 3;
constexpr time_t kTransferTimeoutSeconds = 250;
// How often cancel() cuts the connections again while workers remain.
constexpr std::chrono::milliseconds kCancelRecheck{20};

std::unique_ptr<httplib::Client> makeClient(const PlimoEndpoint& endpoint) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", endpoint.port);
    client->set_keep_alive(true);
    // The request's head and the server's answer are small: sent at once, not held
    // back for an acknowledgement.
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(kConnectTimeoutSeconds, 0);
    client->set_read_timeout(kTransferTimeoutSeconds, 0);
    client->set_write_timeout(kTransferTimeoutSeconds, 0);
    return client;
}

SKPDownloads::Reply send(httplib::Client& client, const std::string& path, const PlimoEndpoint& endpoint) {
    SKPLog("Making request http://127.0.0.1:" + std::to_string(endpoint.port) + path);
    // Over loopback, compressing an answer costs both ends more than its bytes take.
    const httplib::Headers headers = {
        {kLocalTokenHeader, endpoint.token}, {"Content-Type", "application/json"}, {"Accept-Encoding", "identity"}};
    const httplib::Result result = client.Get(path, headers);
    SKPDownloads::Reply reply;
    if (result) {
        reply.status = result->status;
        reply.body = std::move(result->body);
        return reply;
    }
    const httplib::Error error = result.error();
    reply.failure = httplib::to_string(error);
    // Refused, or dropped before the answer was whole: Plimo is not there (any more).
    reply.lost = error == httplib::Error::Connection || error == httplib::Error::Read ||
                 error == httplib::Error::Write || error == httplib::Error::ConnectionTimeout;
    return reply;
}

}  // namespace

SKPDownloads::SKPDownloads(std::vector<DownloadJob> jobs, std::function<void()> finished)
    : jobs_(std::move(jobs)),
      retried_(jobs_.size(), 0),
      finished_(std::move(finished)),
      remaining_(jobs_.size()),
      unsettled_(jobs_.size()) {}

SKPDownloads::~SKPDownloads() { cancel(); }

void SKPDownloads::start(const PlimoEndpoint& endpoint, std::size_t threads, Handler handle) {
    if (jobs_.empty()) {
        if (auto finished = std::move(finished_)) {
            finished();
        }
        return;
    }
    handle_ = std::move(handle);
    const std::size_t count = std::clamp<std::size_t>(threads, 1, jobs_.size());
    {
        std::lock_guard lock(mutex_);
        endpoint_ = endpoint;
        for (std::size_t index = 0; index < jobs_.size(); ++index) {
            waiting_.push_back(index);
        }
        clients_.assign(count, nullptr);
        working_ = count;
    }
    for (std::size_t slot = 0; slot < count; ++slot) {
        workers_.emplace_back([this, slot] { work(slot); });
    }
}

void SKPDownloads::work(std::size_t slot) {
    std::unique_ptr<httplib::Client> client;
    int clientPort = 0;
    for (;;) {
        std::size_t index = 0;
        PlimoEndpoint endpoint;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return cancelled_ || unsettled_ == 0 || !waiting_.empty(); });
            if (cancelled_ || waiting_.empty()) {
                clients_[slot] = nullptr;
                --working_;
                left_.notify_all();
                return;
            }
            index = waiting_.front();
            waiting_.pop_front();
            endpoint = endpoint_;
            if (!client || clientPort != endpoint.port) {
                client = makeClient(endpoint);
                clientPort = endpoint.port;
                clients_[slot] = client.get();
            }
        }
        const Reply reply = send(*client, jobs_[index].path, endpoint);
        handle_(*this, index, reply, endpoint);
    }
}

void SKPDownloads::complete(std::size_t job, std::optional<std::string> data, const std::optional<SKPError>& error) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        if (--unsettled_ == 0) {
            wake_.notify_all();
        }
        first = ended_.empty();
        ended_.push_back(Ended{job, std::move(data), error});
    }
    // One hand-over carries every outcome that arrives before the main thread
    // gets to it.
    if (first) {
        run_main([weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->deliverEnded();
            }
        });
    }
}

void SKPDownloads::deliverEnded() {
    for (;;) {
        Ended ended;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_ || ended_.empty()) {
                return;
            }
            ended = std::move(ended_.front());
            ended_.pop_front();
        }
        if (jobs_[ended.job].done) {
            jobs_[ended.job].done(std::move(ended.data), ended.error);
        }
        if (--remaining_ == 0 && !isCancelled()) {
            // Every job has ended: the workers are leaving.
            joinWorkers();
            if (auto finished = std::move(finished_)) {
                finished();
            }
            return;
        }
    }
}

void SKPDownloads::fail(const SKPError& error) {
    if (jobs_.empty()) {
        if (auto finished = std::move(finished_)) {
            finished();
        }
        return;
    }
    for (std::size_t index = 0; index < jobs_.size(); ++index) {
        complete(index, std::nullopt, error);
    }
}

void SKPDownloads::retry(std::size_t job, const PlimoEndpoint& endpoint) {
    std::lock_guard lock(mutex_);
    endpoint_ = endpoint;
    waiting_.push_front(job);
    wake_.notify_one();
}

void SKPDownloads::cancel() {
    {
        std::unique_lock lock(mutex_);
        cancelled_ = true;
        wake_.notify_all();
        // Cut off the requests in flight: the workers see the failure and leave. A
        // worker that took its job just before may open its connection after the
        // cut, which then had nothing to cut; without another it would wait for
        // Plimo's answer. So the cut is made again until every worker has left.
        while (working_ > 0) {
            for (httplib::Client* client : clients_) {
                if (client != nullptr) {
                    client->stop();
                }
            }
            left_.wait_for(lock, kCancelRecheck, [&] { return working_ == 0; });
        }
    }
    joinWorkers();
}

bool SKPDownloads::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void SKPDownloads::joinWorkers() {
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    workers_.clear();
}

}  // namespace skp
