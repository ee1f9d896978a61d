// A batch of downloads from the local API: GET requests sent from worker threads,
// a few at once, each thread keeping one proven connection (PlimoConnection) open
// for all its requests, so that no download waits for the main thread between two
// others. A reply is
// taken apart on its worker (the manager's handler unwraps it and the job's
// reader reads the file it names); only finished outcomes go to the main thread.
//
// Made, started, retried and cancelled on the main thread; dropped there too (the
// destructor cancels and waits for the workers, whose requests it cuts off).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/PlimoConnection.hpp"
#include "SKPlimoPlugin/Core/PlimoEndpoint.hpp"
#include "SKPlimoPlugin/Core/SKPError.hpp"

namespace skp {

// On a worker thread: what a download's result gives (the bytes of the file it
// names), or nothing.
using DownloadReader = std::function<std::optional<std::string>(const nlohmann::json& result)>;
// On the main thread, once: the reader's bytes, or the error of a failed request.
using DownloadCompletion = std::function<void(std::optional<std::string> data, const std::optional<SKPError>& error)>;

struct DownloadJob {
    std::string path;  // sent as GET, without a body
    DownloadReader read;
    DownloadCompletion done;
};

class SKPDownloads;

// Starts a batch of downloads, at most `atOnce` at a time (SKPManager::download has
// this shape); the batch ends when dropped.
using DownloadStarter = std::function<std::shared_ptr<SKPDownloads>(std::vector<DownloadJob> jobs, std::size_t atOnce,
                                                                    std::function<void()> finished)>;

class SKPDownloads : public std::enable_shared_from_this<SKPDownloads> {
public:
    // Runs on the worker for each reply; it ends the job with complete(), or asks
    // the main thread, which later calls complete() or retry().
    using Handler = std::function<void(SKPDownloads& downloads, std::size_t job, const PlimoConnection::Reply& reply)>;

    // `finished` runs on the main thread after the last job's completion (at once
    // from start() when there are none), never after cancel().
    SKPDownloads(std::vector<DownloadJob> jobs, std::function<void()> finished);
    ~SKPDownloads();
    SKPDownloads(const SKPDownloads&) = delete;
    SKPDownloads& operator=(const SKPDownloads&) = delete;

    // Starts `threads` workers (at most one per job), each with a connection made
    // from `read`, `limits` and `refusals` (see PlimoConnection).
    void start(std::size_t threads, const EndpointReader& read, PlimoConnection::Limits limits,
               const std::shared_ptr<RefusedTokens>& refusals, Handler handle);
    // Any thread: ends `job`; its completion runs on the main thread (unless the
    // batch was cancelled by then).
    void complete(std::size_t job, std::optional<std::string> data, const std::optional<SKPError>& error);
    // Ends every job with `error` instead of starting.
    void fail(const SKPError& error);
    // Sends `job` again before the waiting ones (the token file is read again).
    void retry(std::size_t job);
    // Whether `job` was sent again after a refusal. Set on the main thread before
    // retry(); read by the worker that gets the job next.
    bool wasRetried(std::size_t job) const { return retried_[job] != 0; }
    void markRetried(std::size_t job) { retried_[job] = 1; }
    const DownloadJob& job(std::size_t index) const { return jobs_[index]; }
    std::size_t size() const { return jobs_.size(); }

    // No completion runs after this; requests in flight are cut off (also one that a
    // worker sends while this runs) and the workers are waited for.
    void cancel();
    bool isCancelled() const;

private:
    // A job's outcome on its way to the main thread.
    struct Ended {
        std::size_t job = 0;
        std::optional<std::string> data;
        std::optional<SKPError> error;
    };

    void work(PlimoConnection& connection);
    // Main thread: runs the completions of the jobs that ended, oldest first.
    void deliverEnded();
    void joinWorkers();

    const std::vector<DownloadJob> jobs_;
    std::vector<char> retried_;
    std::function<void()> finished_;
    std::size_t remaining_;  // main thread: completions still to run
    Handler handle_;
    std::vector<std::thread> workers_;

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::deque<std::size_t> waiting_;
    std::deque<Ended> ended_;  // handed to the main thread, not yet delivered
    std::size_t unsettled_;    // jobs not ended: waiting, in flight or with the main thread
    std::vector<std::unique_ptr<PlimoConnection>> connections_;  // one per worker
    std::size_t working_ = 0;                                    // workers that have not left
    std::condition_variable left_;
    bool cancelled_ = false;
};

}  // namespace skp
