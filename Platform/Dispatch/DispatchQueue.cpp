#include "Platform/Dispatch/DispatchQueue.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

// What a queue hands its blocks to. It may outlive the queue object (its threads,
// WeakRefs and delayed blocks share it), and refuses blocks once the queue's
// destruction has begun.
class DispatchQueueSink {
public:
    virtual ~DispatchQueueSink() = default;

    // Takes `block`; false, with `block` dropped, when the queue takes no more work.
    virtual bool submit(DispatchQueue::Block block, bool barrier) = 0;
    // True when no block is queued or running (false when the sink cannot tell).
    virtual bool isIdle() { return false; }
    // False while no block was ever taken (true when the sink cannot tell).
    virtual bool hasTakenBlocks() const { return true; }
    // Runs `block` on the calling thread as one of the queue's blocks when the queue
    // could start it at once; false, with `block` not run, otherwise.
    virtual bool runHereIfIdle(const DispatchQueue::Block& /*block*/) { return false; }
};

namespace {

using SteadyClock = std::chrono::steady_clock;
using Block = DispatchQueue::Block;

// An exception that escapes an asynchronous block has nobody to go to: it is a
// programming error, reported with the queue's label before the program stops.
void runBlock(const Block& block, const std::string& label) {
    try {
        block();
    } catch (const std::exception& error) {
        fatal("Uncaught exception in a block on queue \"" + label + "\": " + error.what());
    } catch (...) {
        fatal("Uncaught exception in a block on queue \"" + label + "\"");
    }
}

// The kernel keeps 15 bytes of a thread name; cut at a character boundary so a
// UTF-8 label never leaves half a character behind.
void nameCallingThread(const std::string& label) {
    std::size_t length = std::min<std::size_t>(label.size(), 15);
    while (length > 0 && length < label.size() && (static_cast<unsigned char>(label[length]) & 0xC0) == 0x80) {
        --length;
    }
    const std::string name = length == 0 ? std::string("queue") : label.substr(0, length);
    pthread_setname_np(pthread_self(), name.c_str());
}

// Waits for a block handed to another thread, and carries its exception back.
class Completion {
public:
    // A block that runs `block`, keeps what it throws and then wakes wait().
    // Requires: this completion outlives the returned block's run.
    Block wrap(const Block& block) {
        return [this, &block] {
            try {
                block();
            } catch (...) {
                error_ = std::current_exception();
            }
            // Notify under the lock: the waiter destroys this object as soon as it
            // sees `finished_`.
            MutexLock lock(mutex_);
            finished_ = true;
            done_.notify_one();
        };
    }

    // Waits for the wrapped block, then rethrows what it threw.
    void wait() {
        {
            MutexLock lock(mutex_);
            lock.wait(done_, [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return finished_; });
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    Mutex mutex_;
    std::condition_variable done_;
    bool finished_ PLIMO_GUARDED_BY(mutex_) = false;
    std::exception_ptr error_;  // written before `finished_`, read after it
};

// How long an idle queue thread waits for work before it ends, in steady-clock ticks.
std::atomic<SteadyClock::rep> idleLifetimeTicks{
    std::chrono::duration_cast<SteadyClock::duration>(std::chrono::seconds(5)).count()};

SteadyClock::duration idleThreadLifetime() {
    return SteadyClock::duration(idleLifetimeTicks.load(std::memory_order_relaxed));
}

// The state of a serial or concurrent queue, shared by the queue object and its
// threads. The threads co-own it so that a queue destroyed from one of its own
// blocks can leave its remaining blocks to them and return at once.
//
// Threads start on demand, up to `width`, sleep on `wake_` while there is no work
// and end after idleThreadLifetime() without any: an idle queue costs nothing, and
// a busy one does not pay for a thread per block. Any thread; guarded by mutex_.
class WorkState final : public DispatchQueueSink, public std::enable_shared_from_this<WorkState> {
public:
    WorkState(std::string label, std::size_t width) : label(std::move(label)), width(width) {}

    bool submit(Block block, bool barrier) override;
    bool isIdle() override;
    bool hasTakenBlocks() const override { return tookBlocks_.load(std::memory_order_acquire); }
    bool runHereIfIdle(const Block& block) override;

    // A barrier submitted by a block of this concurrent queue and waited for: it
    // waits for the other running blocks, runs before the queued ones, and the
    // calling block then goes on. The caller gives up its slot while it waits and
    // takes it back before anything queued can start.
    // Requires: called from a block of this queue.
    void barrierFromOwnBlock(const Block& block);

    // Refuses new blocks, waits for the queued ones and joins the threads; on one
    // of this queue's own threads, returns at once instead (see above).
    void close();

    const std::string label;
    const std::size_t width;  // 1 for a serial queue

    // The queue object, or null once it is destroyed; read by current() and
    // isCurrent() on this queue's threads without the lock.
    std::atomic<DispatchQueue*> facade{nullptr};

private:
    struct Item {
        Block block;
        bool barrier = false;
        bool fromOwnBlock = false;  // a barrier from barrierFromOwnBlock()
    };

    void work();
    bool canStart() const PLIMO_REQUIRES(mutex_);
    // Ends the calling idle thread's service; false when it must stay.
    bool retire() PLIMO_REQUIRES(mutex_);
    void addThreadIfUseful() PLIMO_REQUIRES(mutex_);

    Mutex mutex_;
    std::condition_variable wake_;       // an item may have become startable, or the queue closed
    std::condition_variable slotFreed_;  // for blocks resuming after barrierFromOwnBlock()
    std::deque<Item> items_ PLIMO_GUARDED_BY(mutex_);
    std::size_t running_ PLIMO_GUARDED_BY(mutex_) = 0;    // blocks holding a slot
    std::size_t suspended_ PLIMO_GUARDED_BY(mutex_) = 0;  // blocks waiting in barrierFromOwnBlock()
    std::size_t resuming_ PLIMO_GUARDED_BY(mutex_) = 0;   // ... and now waiting for their slot back
    bool barrierRunning_ PLIMO_GUARDED_BY(mutex_) = false;
    std::size_t idle_ PLIMO_GUARDED_BY(mutex_) = 0;  // threads asleep on wake_
    // Blocks that runHereIfIdle() runs on their callers' threads (among running_),
    // which close() waits for as for its own threads.
    std::size_t runningHere_ PLIMO_GUARDED_BY(mutex_) = 0;
    std::condition_variable ranHere_;  // runningHere_ went down
    bool closed_ PLIMO_GUARDED_BY(mutex_) = false;
    std::vector<std::thread> threads_ PLIMO_GUARDED_BY(mutex_);
    std::atomic<bool> tookBlocks_{false};  // set on the first block taken, never cleared
};

// The queue state whose thread this is; the thread co-owns it, so it stays valid.
thread_local WorkState* tlsState = nullptr;

bool WorkState::canStart() const {
    if (items_.empty() || barrierRunning_) {
        return false;
    }
    // A block resuming from barrierFromOwnBlock() counts as holding its slot, so
    // it cannot be starved by the blocks behind it.
    const std::size_t held = running_ + resuming_;
    const Item& next = items_.front();
    if (!next.barrier) {
        return held < width;
    }
    // A suspended block has not finished, so an ordinary barrier waits for it too;
    // the barrier that the block waits for must not.
    return held == 0 && (next.fromOwnBlock || suspended_ == 0);
}

bool WorkState::submit(Block block, bool barrier) {
    bool wakeOne = false;
    {
        MutexLock lock(mutex_);
        if (closed_) {
            return false;
        }
        items_.push_back(Item{std::move(block), barrier});
        tookBlocks_.store(true, std::memory_order_release);
        wakeOne = idle_ > 0;
        addThreadIfUseful();
    }
    // After unlocking, so the woken thread does not run straight into our lock.
    if (wakeOne) {
        wake_.notify_one();
    }
    return true;
}

bool WorkState::isIdle() {
    MutexLock lock(mutex_);
    return items_.empty() && running_ == 0 && suspended_ == 0 && resuming_ == 0;
}

bool WorkState::runHereIfIdle(const Block& block) {
    // The queue object may be destroyed while the block runs (its destruction then
    // waits for the block); this state stays until we are done with it.
    const std::shared_ptr<WorkState> self = shared_from_this();
    {
        MutexLock lock(mutex_);
        // Only what work() would start now: the order of the queue's blocks stays.
        if (closed_ || !items_.empty() || barrierRunning_ || running_ + resuming_ >= width) {
            return false;
        }
        ++running_;
        ++runningHere_;
        tookBlocks_.store(true, std::memory_order_release);
    }
    // Gives the slot back however the block ends: blocks queued meanwhile wait for
    // it, and a thread asleep on wake_ has to hear that they may start now.
    struct Release {
        WorkState& state;
        WorkState* outer;
        ~Release() {
            tlsState = outer;
            bool wakeOne = false;
            {
                MutexLock lock(state.mutex_);
                --state.running_;
                --state.runningHere_;
                if (state.resuming_ > 0) {
                    state.slotFreed_.notify_all();
                }
                if (state.canStart()) {
                    wakeOne = state.idle_ > 0;
                    state.addThreadIfUseful();
                }
                state.ranHere_.notify_all();
            }
            if (wakeOne) {
                state.wake_.notify_one();
            }
        }
    } release{*this, tlsState};
    tlsState = this;
    block();
    return true;
}

void WorkState::addThreadIfUseful() {
    // Suspended blocks keep their threads, so they do not count against the width.
    if (closed_ || threads_.size() >= width + suspended_ || items_.size() <= idle_) {
        return;
    }
    try {
        threads_.emplace_back([self = shared_from_this()] { self->work(); });
    } catch (const std::system_error& error) {
        // Out of threads: the ones running take the work; with none, it would never run.
        if (threads_.empty()) {
            fatal("Cannot start a thread for queue \"" + label + "\": " + error.what());
        }
    }
}

void WorkState::work() {
    tlsState = this;
    nameCallingThread(label);
    bool ranBarrier = false;
    bool ranBlock = false;
    for (;;) {
        Item item;
        {
            MutexLock lock(mutex_);
            if (ranBlock) {
                --running_;
                if (resuming_ > 0) {
                    slotFreed_.notify_all();
                }
                if (ranBarrier) {
                    barrierRunning_ = false;
                    // Everything held back by the barrier may start now.
                    if (!items_.empty()) {
                        wake_.notify_all();
                    }
                }
            }
            while (!canStart()) {
                if (closed_ && items_.empty()) {
                    return;  // close() joins us
                }
                ++idle_;
                const bool woken = lock.waitUntil(
                    wake_, SteadyClock::now() + idleThreadLifetime(),
                    [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return canStart() || (closed_ && items_.empty()); });
                --idle_;
                if (!woken && retire()) {
                    return;
                }
            }
            item = std::move(items_.front());
            items_.pop_front();
            ++running_;
            barrierRunning_ = item.barrier;
            ranBarrier = item.barrier;
            ranBlock = true;
            // Threads that retired while a barrier held the rest back are missed
            // now that the blocks behind it can run side by side again.
            if (idle_ == 0 && canStart()) {
                addThreadIfUseful();
            }
        }
        runBlock(item.block, label);
    }
}

bool WorkState::retire() {
    if (closed_) {
        return false;  // close() has taken the threads and joins them
    }
    const auto self = std::find_if(threads_.begin(), threads_.end(), [](const std::thread& thread) {
        return thread.get_id() == std::this_thread::get_id();
    });
    if (self == threads_.end()) {
        return false;
    }
    // Nobody joins a retired thread: it has left every block behind and only
    // unwinds now, holding nothing but its share of this state.
    self->detach();
    threads_.erase(self);
    return true;
}

void WorkState::barrierFromOwnBlock(const Block& block) {
    Completion completion;
    {
        MutexLock lock(mutex_);
        --running_;
        ++suspended_;
        // Ahead of the queued blocks: a barrier among them waits for the caller,
        // so the caller cannot wait for it in turn.
        items_.push_front(Item{completion.wrap(block), true, true});
        // Our slot is free now: a barrier at the front may be able to start.
        wake_.notify_all();
        addThreadIfUseful();
    }
    // Takes the slot back whether or not the barrier threw: the caller's block
    // is still running and its end gives the slot up.
    struct Resume {
        WorkState& state;
        ~Resume() {
            MutexLock lock(state.mutex_);
            --state.suspended_;
            ++state.resuming_;
            lock.wait(state.slotFreed_, [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS {
                return !state.barrierRunning_ && state.running_ < state.width;
            });
            --state.resuming_;
            ++state.running_;
        }
    } resume{*this};
    completion.wait();
}

void WorkState::close() {
    std::vector<std::thread> threads;
    {
        MutexLock lock(mutex_);
        closed_ = true;
        facade.store(nullptr, std::memory_order_release);
        threads.swap(threads_);
        wake_.notify_all();
    }
    if (tlsState == this) {
        // Dropped by one of our own blocks: waiting here would wait for ourselves.
        // The threads finish the queued blocks on their own and then end.
        for (std::thread& thread : threads) {
            thread.detach();
        }
        return;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    MutexLock lock(mutex_);
    lock.wait(ranHere_, [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return runningHere_ == 0; });
}

// A serial or concurrent queue: the object callers share, over its WorkState.
class WorkQueue final : public DispatchQueue {
public:
    WorkQueue(Kind kind, const std::shared_ptr<WorkState>& state)
        : DispatchQueue(state->label, kind, state), state_(state) {
        state_->facade.store(this, std::memory_order_release);
    }
    ~WorkQueue() override { state_->close(); }

    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

private:
    const std::shared_ptr<WorkState> state_;
};

// The main queue's blocks, which the main thread runs when it drains. Never refuses.
class MainSink final : public DispatchQueueSink {
public:
    bool submit(Block block, bool /*barrier*/) override {
        std::shared_ptr<const std::function<void()>> waker;
        {
            MutexLock lock(mutex_);
            items_.push_back(std::move(block));
            waker = waker_;
        }
        // After unlocking, so the woken main thread does not run straight into our
        // lock and sleep again on it (the main queue is never destroyed, so it is
        // still there to notify).
        arrived_.notify_all();
        // Called outside the lock: the waker may post to an event loop that is
        // itself draining this queue right now.
        if (waker) {
            (*waker)();
        }
        return true;
    }

    // The oldest queued block, or an empty one when none is queued.
    Block take() {
        MutexLock lock(mutex_);
        if (items_.empty()) {
            return {};
        }
        Block block = std::move(items_.front());
        items_.pop_front();
        return block;
    }

    // Sleeps until a block is queued or `deadline` passes.
    void waitForWork(SteadyClock::time_point deadline) {
        MutexLock lock(mutex_);
        lock.waitUntil(arrived_, deadline, [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return !items_.empty(); });
    }

    void setWaker(std::function<void()> waker) {
        auto shared = waker ? std::make_shared<const std::function<void()>>(std::move(waker)) : nullptr;
        MutexLock lock(mutex_);
        waker_ = std::move(shared);
    }

private:
    Mutex mutex_;
    std::condition_variable arrived_;
    std::deque<Block> items_ PLIMO_GUARDED_BY(mutex_);
    std::shared_ptr<const std::function<void()>> waker_ PLIMO_GUARDED_BY(mutex_);
};

class MainQueue final : public DispatchQueue {
public:
    explicit MainQueue(const std::shared_ptr<MainSink>& sink)
        : DispatchQueue("main", Kind::serial, sink), sink_(*sink) {}

    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    MainSink& sink() { return sink_; }

private:
    MainSink& sink_;  // owned by the base
};

// Shared rather than static, so that weak_from_this() works on it as on any other
// queue; never destroyed, so late users during exit still find it.
MainQueue& mainQueue() {
    static NoDestructor<std::shared_ptr<MainQueue>> instance(std::make_shared<MainQueue>(std::make_shared<MainSink>()));
    return *instance.get();
}

// Holds blocks submitted with a delay until they are due, on one sleeping thread
// for the whole process. A block whose queue is gone by then is dropped.
class DelayedSubmissions {
public:
    void schedule(SteadyClock::time_point deadline, std::weak_ptr<DispatchQueueSink> sink, Block block) {
        MutexLock lock(mutex_);
        entries_.push_back(Entry{deadline, nextOrder_++, std::move(sink), std::move(block)});
        std::push_heap(entries_.begin(), entries_.end(), Later{});
        if (!started_) {
            // Detached: the scheduler is never destroyed, and the thread must not
            // hold up the process's exit.
            std::thread([this] { run(); }).detach();
            started_ = true;
        }
        if (entries_.front().order == nextOrder_ - 1) {
            ++generation_;  // a new earliest deadline
            changed_.notify_one();
        }
    }

private:
    struct Entry {
        SteadyClock::time_point deadline;
        std::uint64_t order;  // keeps equal deadlines in submission order
        std::weak_ptr<DispatchQueueSink> sink;
        Block block;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.order > b.order;
        }
    };

    void run() {
        nameCallingThread("dispatch-after");
        for (;;) {
            std::vector<Entry> due;
            {
                MutexLock lock(mutex_);
                lock.wait(changed_, [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return !entries_.empty(); });
                const std::uint64_t seen = generation_;
                // A copy: the heap may grow and move its entries while we sleep.
                const SteadyClock::time_point earliest = entries_.front().deadline;
                lock.waitUntil(changed_, earliest,
                               [&]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return generation_ != seen; });
                const SteadyClock::time_point now = SteadyClock::now();
                while (!entries_.empty() && entries_.front().deadline <= now) {
                    std::pop_heap(entries_.begin(), entries_.end(), Later{});
                    due.push_back(std::move(entries_.back()));
                    entries_.pop_back();
                }
            }
            // The sink, not the queue: owning the queue even for a moment could make
            // this thread run its destructor, or keep it alive past its owner's release.
            for (Entry& entry : due) {
                if (const std::shared_ptr<DispatchQueueSink> sink = entry.sink.lock()) {
                    sink->submit(std::move(entry.block), false);
                }
            }
        }
    }

    Mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_ PLIMO_GUARDED_BY(mutex_);  // a heap, earliest first
    std::uint64_t nextOrder_ PLIMO_GUARDED_BY(mutex_) = 0;
    std::uint64_t generation_ PLIMO_GUARDED_BY(mutex_) = 0;
    bool started_ PLIMO_GUARDED_BY(mutex_) = false;
};

DelayedSubmissions& delayedSubmissions() {
    static NoDestructor<DelayedSubmissions> instance;
    return instance.get();
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, Kind kind, std::shared_ptr<DispatchQueueSink> sink)
    : label_(std::move(label)), kind_(kind), sink_(std::move(sink)) {}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, Kind kind, std::size_t maxConcurrent) {
    std::size_t width = 1;
    if (kind == Kind::concurrent) {
        width = maxConcurrent != 0 ? maxConcurrent : std::max(1U, std::thread::hardware_concurrency());
    }
    return std::make_shared<WorkQueue>(kind, std::make_shared<WorkState>(std::move(label), width));
}

DispatchQueue& DispatchQueue::main() { return mainQueue(); }

DispatchQueue* DispatchQueue::current() {
    if (isMainThread()) {
        return &mainQueue();
    }
    return tlsState != nullptr ? tlsState->facade.load(std::memory_order_acquire) : nullptr;
}

bool DispatchQueue::isCurrent() const {
    if (this == &mainQueue()) {
        return isMainThread();
    }
    return tlsState != nullptr && tlsState->facade.load(std::memory_order_acquire) == this;
}

void DispatchQueue::async(Block block) { submit(std::move(block), false); }

void DispatchQueue::asyncBarrier(Block block) { submit(std::move(block), true); }

DispatchQueue::WeakRef DispatchQueue::weakRef() const { return WeakRef(sink_); }

bool DispatchQueue::WeakRef::async(Block block) const {
    if (!block) {
        fatal("Empty block submitted through a DispatchQueue::WeakRef");
    }
    const std::shared_ptr<DispatchQueueSink> sink = sink_.lock();
    return sink != nullptr && sink->submit(std::move(block), false);
}

void DispatchQueue::WeakRef::asyncAfter(std::chrono::steady_clock::duration delay, Block block) const {
    if (!block) {
        fatal("Empty block submitted through a DispatchQueue::WeakRef");
    }
    if (delay <= std::chrono::steady_clock::duration::zero()) {
        async(std::move(block));
        return;
    }
    delayedSubmissions().schedule(SteadyClock::now() + delay, sink_, std::move(block));
}

void DispatchQueue::submit(Block block, bool barrier) {
    if (!block) {
        fatal("Empty block submitted to queue \"" + label_ + "\"");
    }
    // Refused only while the queue is being destroyed: a block submitted that late
    // is dropped, as it would be a moment later.
    sink_->submit(std::move(block), barrier);
}

void DispatchQueue::submitAndWait(const Block& block, bool barrier) {
    Completion completion;
    if (!sink_->submit(completion.wrap(block), barrier)) {
        fatal("Synchronous block submitted to queue \"" + label_ + "\" while it is being destroyed");
    }
    completion.wait();
}

bool DispatchQueue::syncIfIdle(const Block& block) {
    if (isCurrent()) {
        block();
        return true;
    }
    if (isMainThread()) {
        return false;  // the main thread runs the main queue's blocks alone
    }
    return sink_->runHereIfIdle(block);
}

void DispatchQueue::sync(const Block& block) {
    if (isCurrent()) {
        // Serial: the queue is busy with the caller, so waiting would never end.
        // Concurrent: blocks run side by side anyway, so running here is the same.
        block();
        return;
    }
    submitAndWait(block, false);
}

bool DispatchQueue::hasTakenBlocks() const { return sink_->hasTakenBlocks(); }

void DispatchQueue::waitForQueuedBlocks() {
    if (isCurrent() || sink_->isIdle()) {
        return;
    }
    syncBarrier([] {});
}

void DispatchQueue::syncBarrier(const Block& block) {
    if (kind_ == Kind::serial) {
        sync(block);
        return;
    }
    if (isCurrent()) {
        // Waiting for the earlier blocks would include waiting for the caller.
        tlsState->barrierFromOwnBlock(block);
        return;
    }
    submitAndWait(block, true);
}

void DispatchQueue::asyncAfter(std::chrono::steady_clock::duration delay, Block block) {
    weakRef().asyncAfter(delay, std::move(block));
}

bool isMainThread() {
    thread_local const bool isMain = gettid() == getpid();
    return isMain;
}

std::string currentThreadName() {
    if (isMainThread()) {
        return "main";
    }
    if (tlsState != nullptr) {
        return tlsState->label;
    }
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0) {
        return name;
    }
    return {};
}

void runMain(DispatchQueue::Block block) {
    if (isMainThread()) {
        block();
        return;
    }
    mainQueue().async(std::move(block));
}

void assertOnQueue(const DispatchQueue& queue) {
    if (!queue.isCurrent()) {
        fatal("Expected to run on queue \"" + queue.label() + "\", but running on \"" + currentThreadName() + "\"");
    }
}

void setMainQueueWaker(std::function<void()> waker) { mainQueue().sink().setWaker(std::move(waker)); }

void setIdleThreadLifetime(std::chrono::steady_clock::duration lifetime) {
    idleLifetimeTicks.store(std::max(lifetime, SteadyClock::duration::zero()).count(), std::memory_order_relaxed);
}

std::size_t drainMainQueue() {
    if (!isMainThread()) {
        fatal("drainMainQueue() called off the main thread");
    }
    MainQueue& queue = mainQueue();
    std::size_t ran = 0;
    while (Block block = queue.sink().take()) {
        runBlock(block, queue.label());
        ++ran;
    }
    return ran;
}

bool drainMainQueueUntil(const std::function<bool()>& predicate, std::chrono::steady_clock::duration timeout) {
    const SteadyClock::time_point deadline = SteadyClock::now() + timeout;
    // The predicate may also turn true through work on other threads that queues
    // nothing here, so the wait wakes now and then to look again.
    constexpr auto kLookAgain = std::chrono::milliseconds(2);
    for (;;) {
        drainMainQueue();
        if (predicate()) {
            return true;
        }
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= deadline) {
            return false;
        }
        mainQueue().sink().waitForWork(std::min(deadline, now + kLookAgain));
    }
}

}  // namespace plimo
