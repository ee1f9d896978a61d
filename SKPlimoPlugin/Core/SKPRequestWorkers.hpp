// The threads that carry the manager's requests to Plimo: a few workers, each with
// its own PlimoConnection kept open, take the requests in the order they come and
// hand each outcome to the request's callback, on the worker.
//
// Any thread may submit. The destructor cuts off the requests under way, drops
// those still waiting (their callbacks never run) and waits for the workers.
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

#include "SKPlimoPlugin/Core/PlimoConnection.hpp"

namespace skp {

class SKPRequestWorkers {
public:
    struct Job {
        std::string method;
        std::string path;
        std::optional<std::string> body;
        std::function<void(PlimoConnection::Reply reply)> done;  // on the worker
    };

    // The workers' connections read the token file with `read` for each request.
    SKPRequestWorkers(std::size_t maxWorkers, EndpointReader read, PlimoConnection::Limits limits,
                      std::shared_ptr<RefusedTokens> refusals);
    ~SKPRequestWorkers();
    SKPRequestWorkers(const SKPRequestWorkers&) = delete;
    SKPRequestWorkers& operator=(const SKPRequestWorkers&) = delete;

    void submit(Job job);

private:
    void work(PlimoConnection& connection);

    const std::size_t maxWorkers_;
    const EndpointReader read_;
    const PlimoConnection::Limits limits_;
    const std::shared_ptr<RefusedTokens> refusals_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<PlimoConnection>> connections_;  // one per worker
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace skp
