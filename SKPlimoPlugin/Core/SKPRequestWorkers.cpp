/*
 * Keeps a queue and a pool of threads that grows with demand. submit puts a job in the queue, then
 * either starts a thread with a connection of its own or wakes a waiting one; work takes the front
 * job under the mutex and sends it with the mutex released. The destructor raises stopping_, after
 * which submit drops new jobs and the threads return.
 */
#include "SKPlimoPlugin/Core/SKPRequestWorkers.hpp"

#include <algorithm>
#include <utility>

namespace skp {

SKPRequestWorkers::SKPRequestWorkers(std::size_t maxWorkers, EndpointReader read, PlimoConnection::Limits limits,
                                     std::shared_ptr<RefusedTokens> refusals)
    : maxWorkers_(std::max<std::size_t>(maxWorkers, 1)),
      read_(std::move(read)),
      limits_(limits),
      refusals_(std::move(refusals)) {}

SKPRequestWorkers::~SKPRequestWorkers() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        for (const auto& connection : connections_) {
            connection->stop();
        }
        // Joined from a local list with the mutex released, since a worker needs that mutex to see
        // stopping_ and return. connections_ stays filled because the workers use their
        // connections until joined.
        workers.swap(workers_);
        wake_.notify_all();
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

void SKPRequestWorkers::submit(Job job) {
    std::lock_guard lock(mutex_);
    if (stopping_) {
        return;
    }
    waiting_.push_back(std::move(job));
    // One worker more while none is free: a slow answer holds up no other request.
    if (idle_ == 0 && workers_.size() < maxWorkers_) {
        connections_.push_back(std::make_unique<PlimoConnection>(read_, limits_, refusals_));
        // The worker gets the connection's own address, which stays valid when connections_ grows
        // and moves its pointers.
        workers_.emplace_back([this, connection = connections_.back().get()] { work(*connection); });
    } else {
        wake_.notify_one();
    }
}

void SKPRequestWorkers::work(PlimoConnection& connection) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            --idle_;
            if (stopping_) {
                return;
            }
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        PlimoConnection::Reply reply = connection.send(job.method, job.path, job.body);
        if (job.done) {
            job.done(std::move(reply));
        }
    }
}

}  // namespace skp
