// Holds an object context's queue busy until released; busy once made. The block
// keeps its own hold on the release, as it may run on after this is gone.
#pragma once

#include <atomic>
#include <future>
#include <memory>

#include "Platform/Store/ObjectContext.hpp"

namespace plimo::test {

struct BusyContext {
    explicit BusyContext(ObjectContext& context) {
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> running = started->get_future();
        context.perform([started, released = release.get_future().share()] {
            started->set_value();
            released.wait();
        });
        running.wait();
    }
    ~BusyContext() { free(); }
    BusyContext(const BusyContext&) = delete;
    BusyContext& operator=(const BusyContext&) = delete;

    void free() {
        if (!freed.exchange(true)) {
            release.set_value();
        }
    }

    std::promise<void> release;
    std::atomic<bool> freed{false};
};

}  // namespace plimo::test
