// Labelled work queues: serial and concurrent, with barriers, a main queue and
// delayed blocks.
//
// A serial queue runs one block at a time, in submission order, on a thread named
// after its label. A concurrent queue runs blocks side by side on a small pool of
// its own; a barrier block waits for the blocks before it and runs alone. The main
// queue runs on the process's main thread whenever its owner drains it: the
// application binds draining to its event loop, tests drain it by hand.
//
// Any thread may submit to any queue. A queue object has identity: it is created
// through make() and shared. Destroying the last reference refuses new blocks, waits
// for the blocks already queued, then joins the queue's threads, so that an owner
// destroying its queue knows none of its blocks still runs. When a block of the
// queue itself drops the last reference, the destructor cannot wait for itself: it
// returns at once and the remaining blocks still run, with current() answering null.
//
// Threads start on demand (one for a serial queue, up to the bound for a concurrent
// one), sleep on a condition variable while the queue is idle and end when it stays
// idle for a while (setIdleThreadLifetime()): an idle queue costs no thread, and
// many queues that each hold a little state stay cheap.
//
// Delayed blocks, timers and group notifications hold their queue through a
// WeakRef: when the queue is destroyed first, they are dropped without running.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace plimo {

class DispatchQueueSink;  // what a queue hands its blocks to; private to the queue

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    using Block = std::function<void()>;
    enum class Kind { serial, concurrent };

    // A new queue. `label` names its threads (the kernel keeps the first 15 bytes)
    // and shows in every log line written from it. `maxConcurrent` bounds a
    // concurrent queue's pool (0: the number of cores); serial queues ignore it.
    static std::shared_ptr<DispatchQueue> make(std::string label, Kind kind = Kind::serial,
                                               std::size_t maxConcurrent = 0);

    // The queue of the process's main thread.
    static DispatchQueue& main();

    // The queue whose block is running on the calling thread, or nullptr.
    static DispatchQueue* current();

    virtual ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }

    // True when the calling thread is running a block of this queue (for the main
    // queue: when it is the main thread).
    bool isCurrent() const;

    void async(Block block);

    // Refers to a queue without keeping it alive. Unlike weak_from_this().lock(),
    // submitting through it never makes the caller an owner, so it cannot stretch
    // the queue's life past its real owner's release and slip a late block in.
    class WeakRef {
    public:
        WeakRef() = default;  // refers to no queue

        // Submits `block` while the queue takes work. False, with `block` dropped,
        // once the queue is destroyed or its destruction has begun.
        bool async(Block block) const;
        // Submits `block` after `delay` on the same terms, judged when it is due.
        void asyncAfter(std::chrono::steady_clock::duration delay, Block block) const;

    private:
        friend class DispatchQueue;
        explicit WeakRef(std::weak_ptr<DispatchQueueSink> sink) : sink_(std::move(sink)) {}
        std::weak_ptr<DispatchQueueSink> sink_;
    };
    WeakRef weakRef() const;

    // Runs `block` on the queue and waits for it; an exception thrown by the block
    // is rethrown here. Called from a block of this same queue it would wait forever
    // on a serial queue, so it runs the block inline instead (on a concurrent queue
    // too, where blocks run side by side anyway). An exception that escapes an
    // async() block is a programming error and stops the program.
    void sync(const Block& block);
    // Runs `block` as sync() would when the queue could start it at once (a slot is
    // free and nothing waits before it), but on the calling thread: the block runs
    // as a block of this queue (current() names it, later blocks wait for it) and no
    // thread hands it over and back. False, with `block` not run, when the queue has
    // other work first, and always on the main thread (current() names the main
    // queue there). From a block of this queue, runs it inline as sync() does.
    bool syncIfIdle(const Block& block);

    // Returns once every block submitted before the call has ended, as a barrier of
    // no work would; from a block of this queue, at once. A queue with nothing queued
    // or running answers on the spot, so that it starts no thread for the asking.
    void waitForQueuedBlocks();

    // Whether a block was ever handed to the queue. One that never took a block holds
    // nothing its blocks would have made, so an owner tidying up there may skip it
    // and spare the queue a thread. The main queue always answers true.
    bool hasTakenBlocks() const;

    // sync() that hands back the block's result.
    template <typename F>
    auto syncResult(F&& function) -> decltype(function()) {
        using R = decltype(function());
        if constexpr (std::is_void_v<R>) {
            sync(std::forward<F>(function));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(function()); });
            return std::move(*result);
        }
    }

    // On a concurrent queue: waits for every earlier block, runs alone, then lets the
    // later blocks run. On a serial queue the same as async()/sync(). syncBarrier()
    // from a block of the same concurrent queue would wait for that block itself;
    // instead it suspends the caller, waits for the other running blocks, runs
    // before the blocks still queued, and lets the caller go on: an exclusive section.
    void asyncBarrier(Block block);
    void syncBarrier(const Block& block);

    // Submits `block` after `delay` (measured on the steady clock); dropped when the
    // queue is destroyed before then.
    void asyncAfter(std::chrono::steady_clock::duration delay, Block block);

protected:
    DispatchQueue(std::string label, Kind kind, std::shared_ptr<DispatchQueueSink> sink);

private:
    void submit(Block block, bool barrier);
    void submitAndWait(const Block& block, bool barrier);

    const std::string label_;
    const Kind kind_;
    const std::shared_ptr<DispatchQueueSink> sink_;
};

// True on the process's main thread.
bool isMainThread();

// The name of the calling thread as log lines show it: "main" on the main thread,
// the running queue's label on a queue's thread, otherwise the kernel's thread name.
std::string currentThreadName();

// Runs `block` at once when called on the main thread, otherwise asynchronously on
// the main queue.
void runMain(DispatchQueue::Block block);

// `completion` as a callable that hands its value to runMain(); an empty completion
// gives a callable that does nothing.
template <typename Value>
std::function<void(Value)> onMainThread(std::function<void(Value)> completion) {
    return [completion = std::move(completion)](Value value) {
        if (!completion) {
            return;
        }
        runMain([completion, value = std::move(value)]() mutable { completion(std::move(value)); });
    };
}

// Stops the program when the calling thread is not running a block of `queue`.
void assertOnQueue(const DispatchQueue& queue);

// The main queue's binding to an event loop. The waker is called (from any thread)
// whenever the main queue receives work; it must arrange for drainMainQueue() to be
// called on the main thread soon. Without a waker, work waits for a manual drain.
void setMainQueueWaker(std::function<void()> waker);

// How long an idle queue thread waits for new work before it ends (5 seconds unless
// set). The next block starts a new thread. Any thread; affects every queue.
void setIdleThreadLifetime(std::chrono::steady_clock::duration lifetime);

// Runs the blocks queued on the main queue, including those they queue in turn,
// until none is left. Requires: the main thread. Returns how many blocks ran.
std::size_t drainMainQueue();

// Like drainMainQueue(), but keeps waiting for blocks until `predicate` holds or
// `timeout` passes; true when the predicate held. For tests that wait on work that
// completes on the main queue.
bool drainMainQueueUntil(const std::function<bool()>& predicate, std::chrono::steady_clock::duration timeout);

}  // namespace plimo
