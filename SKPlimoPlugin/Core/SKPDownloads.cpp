/*
 * Spreads a list of GET jobs over worker threads and brings their outcomes back to the main
 * thread. Workers take job indexes from waiting_, and the handler settles each reply through
 * complete() or has it queued again by retry(). Outcomes collect in ended_ until deliverEnded()
 * runs the completions. Two counts track progress: unsettled_, under the mutex, tells workers when
 * to leave, while remaining_, on the main thread, tells when to run finished_.
 */
#include "SKPlimoPlugin/Core/SKPDownloads.hpp"

#include <algorithm>
#include <string>

#include "SKPlimoPlugin/Core/SKPLog.hpp"

namespace skp {
SKPDownloads::SKPDownloads(std::vector<DownloadJob> jobs, std::function<void()> finished)
    : jobs_(std::move(jobs)),
      retried_(jobs_.size(), 0),
      finished_(std::move(finished)),
      remaining_(jobs_.size()),
      unsettled_(jobs_.size()) {}

SKPDownloads::~SKPDownloads() { cancel(); }

void SKPDownloads::start(std::size_t threads, const EndpointReader& read, PlimoConnection::Limits limits,
                         const std::shared_ptr<RefusedTokens>& refusals, Handler handle) {
    if (jobs_.empty()) {
        if (auto finished = std::move(finished_)) {
            finished();
        }
        return;
    }
    handle_ = std::move(handle);
    // Zero threads become 1, and 8 threads for 3 jobs become 3. The early return above keeps the
    // upper bound at 1 or more, which clamp needs.
    const std::size_t count = std::clamp<std::size_t>(threads, 1, jobs_.size());
    {
        std::lock_guard lock(mutex_);
        for (std::size_t index = 0; index < jobs_.size(); ++index) {
            waiting_.push_back(index);
        }
        for (std::size_t slot = 0; slot < count; ++slot) {
            connections_.push_back(std::make_unique<PlimoConnection>(read, limits, refusals));
        }
        // Set before any thread starts, so that cancel() also waits for workers that have not run
        // yet.
        working_ = count;
    }
    for (std::size_t slot = 0; slot < count; ++slot) {
        workers_.emplace_back([this, connection = connections_[slot].get()] { work(*connection); });
    }
}

void SKPDownloads::work(PlimoConnection& connection) {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock lock(mutex_);
            // An empty queue alone does not end a worker: a job still in flight or with the main
            // thread may come back through retry().
            wake_.wait(lock, [&] { return cancelled_ || unsettled_ == 0 || !waiting_.empty(); });
            if (cancelled_ || waiting_.empty()) {
                --working_;
                left_.notify_all();
                return;
            }
            index = waiting_.front();
            waiting_.pop_front();
        }
        // Sent without the lock, so that other workers can take jobs and cancel() can reach this
        // connection to stop it.
        const PlimoConnection::Reply reply = connection.send("GET", jobs_[index].path, std::nullopt);
        handle_(*this, index, reply);
    }
}

void SKPDownloads::complete(std::size_t job, std::optional<std::string> data, const std::optional<SKPError>& error) {
    bool first = false;
    {
        std::lock_guard lock(mutex_);
        // Call once per job: a second call would count down for a job that is still open.
        if (--unsettled_ == 0) {
            wake_.notify_all();
        }
        first = ended_.empty();
        ended_.push_back(Ended{job, std::move(data), error});
    }
    // One hand-over carries every outcome that arrives before the main thread
    // gets to it.
    if (first) {
        // The weak pointer lets a queued hand-over do nothing once the batch is dropped. It also
        // means that the batch must be owned by a shared_ptr, or nothing is delivered.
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
        // Runs without the lock, because a completion may call cancel(), which takes it; the next
        // pass then sees cancelled_ and stops.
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
        // On the main thread run_main runs at once, so the completions, and finished_ after the
        // last, run inside this loop.
        complete(index, std::nullopt, error);
    }
}

void SKPDownloads::retry(std::size_t job) {
    std::lock_guard lock(mutex_);
    // unsettled_ stays as it is, since the job never ended; that is what kept the workers waiting
    // for it.
    waiting_.push_front(job);
    wake_.notify_one();
}

void SKPDownloads::cancel() {
    std::string stopped;
    {
        std::unique_lock lock(mutex_);
        if (!cancelled_ && unsettled_ > 0) {
            stopped = "Downloads stopped with " + std::to_string(unsettled_) + " of " + std::to_string(jobs_.size()) +
                      " not finished";
        }
        cancelled_ = true;
        wake_.notify_all();
        // Cut off the requests in flight, and every later one: the workers see the
        // failure and leave.
        for (const auto& connection : connections_) {
            connection->stop();
        }
        // The wait releases the mutex, which workers need to count themselves out. Without a
        // start(), working_ is 0 and this returns at once.
        left_.wait(lock, [&] { return working_ == 0; });
    }
    // Logged outside the lock: a worker may hold the log's own lock while it asks
    // whether the downloads were cancelled.
    if (!stopped.empty()) {
        SKPLog(stopped);
    }
    joinWorkers();
}

bool SKPDownloads::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

// Call without holding mutex_, as a worker must lock it to leave. Clearing the list lets a later
// cancel() or the destructor come here again with nothing to join.
void SKPDownloads::joinWorkers() {
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    workers_.clear();
}

}  // namespace skp
