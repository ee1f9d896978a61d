// A block handed to a serial queue and its completion seen by the submitter, against
// the least a hand-off can cost: one std::thread fed through a mutex and condition
// variable. The ratio of the two is the queue's own overhead.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "Platform/Dispatch/DispatchGroup.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"

namespace {

// The bare hand-off: a worker thread running tasks from a locked deque.
class BareWorker {
public:
    BareWorker() : thread_([this] { run(); }) {}
    ~BareWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) {
                return;
            }
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

// One round trip: post a block, wait until the worker reports it done.
struct Done {
    std::mutex mutex;
    std::condition_variable signal;
    bool done = false;

    void set() {
        std::lock_guard lock(mutex);
        done = true;
        signal.notify_one();
    }
    void waitAndReset() {
        std::unique_lock lock(mutex);
        signal.wait(lock, [this] { return done; });
        done = false;
    }
};

void BM_BareThreadRoundTrip(benchmark::State& state) {
    BareWorker worker;
    Done done;
    for (auto _ : state) {
        worker.post([&] { done.set(); });
        done.waitAndReset();
    }
}
BENCHMARK(BM_BareThreadRoundTrip);

void BM_SerialQueueAsyncRoundTrip(benchmark::State& state) {
    auto queue = plimo::DispatchQueue::make("bench-serial");
    Done done;
    for (auto _ : state) {
        queue->async([&] { done.set(); });
        done.waitAndReset();
    }
}
BENCHMARK(BM_SerialQueueAsyncRoundTrip);

void BM_SerialQueueSync(benchmark::State& state) {
    auto queue = plimo::DispatchQueue::make("bench-sync");
    int value = 0;
    for (auto _ : state) {
        queue->sync([&] { ++value; });
    }
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_SerialQueueSync);

// Throughput rather than latency: a thousand blocks queued, then one wait.
void BM_BareThreadBatch(benchmark::State& state) {
    BareWorker worker;
    Done done;
    for (auto _ : state) {
        for (int i = 0; i < 999; ++i) {
            worker.post([] {});
        }
        worker.post([&] { done.set(); });
        done.waitAndReset();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BareThreadBatch);

void BM_SerialQueueBatch(benchmark::State& state) {
    auto queue = plimo::DispatchQueue::make("bench-batch");
    Done done;
    for (auto _ : state) {
        for (int i = 0; i < 999; ++i) {
            queue->async([] {});
        }
        queue->async([&] { done.set(); });
        done.waitAndReset();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SerialQueueBatch);

}  // namespace
