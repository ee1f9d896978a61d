/*
 * Checks queues through what their blocks record about order, overlap, thread and current queue. A
 * test submits blocks, then uses a sync, a barrier, a promise or the queue's destruction as the
 * point after which the records may be read. That point must come before the captured locals go
 * out of scope, and it is also what lets plain vectors and bools be shared without a lock.
 * Promises and latches used as gates force the interleavings under test. The main queue tests rely
 * on running on the process's main thread, which drains that queue by hand.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>

#include "Platform/Dispatch/DispatchQueue.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Long enough that only a hang reaches it.
constexpr auto kQueuePatience = 20s;

// Asks the kernel rather than the queue code, so a test can compare the two names. The 16 bytes
// hold 15 of name and the terminator.
std::string kernelThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// How many threads of this process carry `name` in the kernel.
int threadsNamed(const std::string& name) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        // A thread can end between being listed and being read; its file then yields no line and
        // it is not counted.
        if (std::getline(comm, line) && line == name) {
            ++count;
        }
    }
    return count;
}

// Polls `condition` until it holds or a hang is the only explanation left.
template <typename Condition>
bool eventually(Condition condition) {
    // Uses the steady clock, so a change of the system time cannot shorten or stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + kQueuePatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts blocks running at once and remembers the most ever seen.
struct Overlap {
    // Blocks now between enter() and leave(); a block that leaves without entering would hide a
    // real overlap.
    std::atomic<int> active{0};
    std::atomic<int> most{0};

    void enter() {
        const int now = ++active;
        int seen = most.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop stops
        // once another thread has stored as much or more: with now at 3 and seen at 2, a rival
        // storing 4 makes seen 4 and ends it.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --active; }
};

TEST(DispatchQueueConcurrency, SerialQueueRunsBlocksOneAtATimeInSubmissionOrder) {
    auto queue = DispatchQueue::make("serial-order");
    std::vector<int> order;  // unguarded on purpose: the queue alone must serialise it
    Overlap overlap;
    for (int i = 0; i < 1000; ++i) {
        queue->async([&, i] {
            overlap.enter();
            order.push_back(i);
            overlap.leave();
        });
    }
    // On a serial queue this empty block runs after the 1000 before it, so its return means that
    // `order` is complete and can be read here.
    queue->sync([] {});
    ASSERT_EQ(order.size(), 1000U);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(overlap.most.load(), 1);
}

TEST(DispatchQueueConcurrency, SerialQueueKeepsEachSubmittersOrder) {
    auto queue = DispatchQueue::make("serial-many");
    constexpr int kSubmitters = 4;
    constexpr int kEach = 250;
    // One list for each submitter, since only the order within a submitter is fixed; how the four
    // interleave is not. The outer vector is sized beforehand and never grows, so the references
    // into it stay valid.
    std::vector<std::vector<int>> seen(kSubmitters);
    std::vector<std::thread> submitters;
    for (int s = 0; s < kSubmitters; ++s) {
        submitters.emplace_back([&, s] {
            for (int i = 0; i < kEach; ++i) {
                queue->async([&, s, i] { seen[static_cast<std::size_t>(s)].push_back(i); });
            }
        });
    }
    // Joining first ensures that all 1000 blocks are submitted before the sync below; a sync made
    // earlier could return ahead of some of them.
    for (std::thread& submitter : submitters) {
        submitter.join();
    }
    queue->sync([] {});
    for (int s = 0; s < kSubmitters; ++s) {
        SCOPED_TRACE(s);
        const std::vector<int>& values = seen[static_cast<std::size_t>(s)];
        ASSERT_EQ(values.size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i) {
            ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
        }
    }
}

TEST(DispatchQueueConcurrency, ConcurrentQueueRunsUpToItsBoundSideBySide) {
    constexpr int kWidth = 3;
    auto queue = DispatchQueue::make("wide", DispatchQueue::Kind::concurrent, kWidth);
    // Each of the first kWidth blocks waits for all of them: they can only finish together.
    std::latch together(kWidth);
    Overlap overlap;
    std::atomic<int> finished{0};
    for (int i = 0; i < 60; ++i) {
        queue->async([&, i] {
            overlap.enter();
            if (i < kWidth) {
                together.arrive_and_wait();
            }
            overlap.leave();
            ++finished;
        });
    }
    // A barrier rather than a plain sync: on a concurrent queue a plain block may run beside
    // unfinished ones, and `finished` could then be read below 60.
    queue->syncBarrier([] {});
    EXPECT_EQ(finished.load(), 60);
    // The latch forces at least 3 blocks to overlap and the queue's width allows no more, so the
    // maximum must be exactly 3.
    EXPECT_EQ(overlap.most.load(), kWidth);
}

TEST(DispatchQueueConcurrency, BarrierWaitsForEarlierBlocksRunsAloneThenLetsLaterOnesRun) {
    auto queue = DispatchQueue::make("barrier", DispatchQueue::Kind::concurrent, 4);
    Overlap overlap;
    std::atomic<int> before{0};
    std::atomic<int> after{0};
    std::atomic<bool> barrierDone{false};
    std::atomic<int> laterBeforeBarrier{0};
    // This and the next variable need no atomics: only the barrier block writes them, and they are
    // read after the closing syncBarrier.
    bool barrierAlone = false;
    int beforeSeenByBarrier = 0;
    for (int i = 0; i < 40; ++i) {
        queue->async([&] {
            overlap.enter();
            std::this_thread::yield();
            ++before;
            overlap.leave();
        });
    }
    queue->asyncBarrier([&] {
        // Being alone is tested twice: nothing may be active before the barrier enters, and after
        // the yield only the barrier itself may be. The second look catches a block that started
        // while the barrier was running.
        barrierAlone = overlap.active.load() == 0;
        overlap.enter();
        beforeSeenByBarrier = before.load();
        std::this_thread::yield();
        barrierAlone = barrierAlone && overlap.active.load() == 1;
        overlap.leave();
        barrierDone = true;
    });
    for (int i = 0; i < 40; ++i) {
        queue->async([&] {
            // Counts blocks submitted after the barrier that started before it had ended; a single
            // one fails the test.
            if (!barrierDone.load()) {
                ++laterBeforeBarrier;
            }
            ++after;
        });
    }
    // Waits for the 40 later blocks, which the first barrier does not cover.
    queue->syncBarrier([] {});
    EXPECT_TRUE(barrierAlone);
    EXPECT_EQ(beforeSeenByBarrier, 40);
    EXPECT_EQ(laterBeforeBarrier.load(), 0);
    EXPECT_EQ(after.load(), 40);
}

TEST(DispatchQueueConcurrency, BarrierOnSerialQueueIsAnOrdinaryBlock) {
    auto queue = DispatchQueue::make("serial-barrier");
    std::vector<int> order;
    queue->async([&] { order.push_back(1); });
    queue->asyncBarrier([&] { order.push_back(2); });
    queue->async([&] { order.push_back(3); });
    // Serves as the fourth entry and as the wait: once it returns, the three blocks before it have
    // run and `order` can be read.
    queue->syncBarrier([&] { order.push_back(4); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(DispatchQueueConcurrency, SyncHandsBackResultsAndRethrowsExceptions) {
    struct Case {
        const char* name;
        std::shared_ptr<DispatchQueue> queue;
        bool barrier;
    };
    const Case cases[] = {
        {"serial", DispatchQueue::make("sync-serial"), false},
        {"concurrent", DispatchQueue::make("sync-wide", DispatchQueue::Kind::concurrent, 2), false},
        {"concurrent barrier", DispatchQueue::make("sync-barrier", DispatchQueue::Kind::concurrent, 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the same checks run through both the plain and the barrier call.
        auto run = [&](const DispatchQueue::Block& block) {
            c.barrier ? c.queue->syncBarrier(block) : c.queue->sync(block);
        };
        EXPECT_EQ(c.queue->syncResult([] { return std::string("answer"); }), "answer");
        EXPECT_THROW(run([] { throw std::runtime_error("broken"); }), std::runtime_error);
        try {
            // A different type from the one above, caught as exactly that type and with its text,
            // shows that the original exception arrives and not a general replacement.
            run([] { throw std::invalid_argument("the message travels"); });
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "the message travels");
        }
        // The queue is still usable after a block threw.
        int value = 0;
        run([&] { value = 7; });
        EXPECT_EQ(value, 7);
    }
}

TEST(DispatchQueueConcurrency, SyncFromOwnBlockRunsInline) {
    for (const DispatchQueue::Kind kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        SCOPED_TRACE(kind == DispatchQueue::Kind::serial ? "serial" : "concurrent");
        // A width of one would deadlock a concurrent queue that waited for a free slot.
        auto queue = DispatchQueue::make("inline", kind, 1);
        std::promise<std::vector<int>> done;
        // The outer block holds the queue's only slot throughout, so each nested call must run on
        // the spot. The list grows from 1 to 1, 2 by the sync, gains 3 from the doubly nested
        // result and 4 from the barrier.
        queue->async([&] {
            std::vector<int> order{1};
            queue->sync([&] { order.push_back(2); });
            order.push_back(queue->syncResult([&] { return queue->syncResult([] { return 3; }); }));
            queue->syncBarrier([&] { order.push_back(4); });
            done.set_value(order);
        });
        auto result = done.get_future();
        // The bounded wait turns a deadlock in the nested calls into a test failure.
        ASSERT_EQ(result.wait_for(kQueuePatience), std::future_status::ready);
        EXPECT_EQ(result.get(), (std::vector<int>{1, 2, 3, 4}));
    }
}

// An idle queue runs the block on the caller's thread, as its own block: blocks
// submitted meanwhile wait for it, and a destroyed queue waits for it too. A queue
// with work of its own leaves the block alone, and so does the main thread, which
// only ever runs the main queue's blocks.
TEST(DispatchQueueConcurrency, SyncIfIdleRunsOnTheCallersThreadAheadOfLaterBlocks) {
    for (const DispatchQueue::Kind kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        SCOPED_TRACE(kind == DispatchQueue::Kind::serial ? "serial" : "concurrent");
        auto queue = DispatchQueue::make("here", kind, 1);
        // The refusal expected next comes from being on the main thread, as the queue itself has
        // no work yet.
        ASSERT_TRUE(isMainThread());
        bool ranOnMain = false;
        EXPECT_FALSE(queue->syncIfIdle([&] { ranOnMain = true; }));
        EXPECT_FALSE(ranOnMain);
        // The remaining checks need a caller that is not the main thread. The thread is joined at
        // once, so its references to the locals around it stay valid.
        std::thread([&] {
            std::promise<void> later;
            std::atomic<bool> running{false};
            std::atomic<bool> overlapped{false};
            const std::thread::id caller = std::this_thread::get_id();
            EXPECT_TRUE(queue->syncIfIdle([&] {
                running = true;
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(DispatchQueue::current(), queue.get());
                EXPECT_TRUE(queue->isCurrent());
                EXPECT_EQ(queue->syncResult([] { return 3; }), 3);  // inline, as from its own block
                // Submitted from another thread while this block runs: waits for it.
                std::thread([&] {
                    queue->async([&] {
                        // Records whether the caller's block was still running when this one
                        // started; true would mean that the two overlapped.
                        overlapped = running.load();
                        later.set_value();
                    });
                }).join();
                // The inner thread has been joined, so the later block is already queued. The
                // pause gives a faulty queue time to start it while `running` is still true.
                std::this_thread::sleep_for(20ms);
                running = false;
            }));
            EXPECT_FALSE(queue->isCurrent());
            auto ran = later.get_future();
            ASSERT_EQ(ran.wait_for(kQueuePatience), std::future_status::ready);
            EXPECT_FALSE(overlapped.load());

            // Busy with a block of its own: nothing runs here.
            std::promise<void> release;
            std::promise<void> started;
            queue->async([&, gate = release.get_future().share()] {
                started.set_value();
                gate.wait();
            });
            // Without this wait syncIfIdle might be tried before the gated block has started, and
            // the test would not show a queue that is busy running one.
            started.get_future().wait();
            bool ranHere = false;
            EXPECT_FALSE(queue->syncIfIdle([&] { ranHere = true; }));
            EXPECT_FALSE(ranHere);
            release.set_value();
            // Lets the gated block finish before the next checks.
            queue->waitForQueuedBlocks();

            // A thread gives its slot back just after its block ended: wait for that.
            const auto syncOnceIdle = [&](const DispatchQueue::Block& block) {
                const auto deadline = std::chrono::steady_clock::now() + kQueuePatience;
                // A refused call runs nothing, so retrying cannot run the block twice.
                while (!queue->syncIfIdle(block)) {
                    if (std::chrono::steady_clock::now() > deadline) {
                        return false;
                    }
                    std::this_thread::yield();
                }
                return true;
            };

            // An exception reaches the caller, and the queue goes on.
            EXPECT_THROW(syncOnceIdle([] { throw std::runtime_error("broken"); }), std::runtime_error);
            EXPECT_EQ(queue->syncResult([] { return 7; }), 7);

            // Destroying the queue from another thread waits for a block running here.
            std::promise<void> entered;
            std::atomic<bool> ended{false};
            std::thread owner;
            // The new thread takes over the queue pointer, leaving `queue` empty, so nothing after
            // this call may use it. The helper does not touch it again either: it returns as soon
            // as syncIfIdle has succeeded.
            EXPECT_TRUE(syncOnceIdle([&] {
                owner = std::thread([&, doomed = std::move(queue)]() mutable {
                    entered.set_value();
                    doomed.reset();
                    EXPECT_TRUE(ended.load()) << "the queue went while its block still ran";
                });
                entered.get_future().wait();
                // The owner is about to drop the queue, or has begun to. The pause gives a
                // destructor that fails to wait the time to return while `ended` is still false.
                std::this_thread::sleep_for(20ms);
                ended = true;
            }));
            // The owner thread reads `ended`, so it must finish before that local goes out of
            // scope.
            owner.join();
        }).join();
    }
}

TEST(DispatchQueueConcurrency, SyncBarrierFromOwnBlockWaitsForOthersAndRunsAlone) {
    constexpr int kWidth = 3;
    auto queue = DispatchQueue::make("inner-barrier", DispatchQueue::Kind::concurrent, kWidth);
    Overlap overlap;
    std::atomic<int> barriers{0};
    std::atomic<int> crowdedBarriers{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 60; ++i) {
        queue->async([&, i] {
            overlap.enter();
            std::this_thread::yield();
            if (i % 10 == 0) {
                // Several blocks do this at once; none may wait for another forever.
                overlap.leave();
                queue->syncBarrier([&] {
                    overlap.enter();
                    if (overlap.active.load() != 1) {
                        ++crowdedBarriers;
                    }
                    ++barriers;
                    overlap.leave();
                });
                overlap.enter();
            }
            overlap.leave();
            ++finished;
        });
    }
    queue->syncBarrier([] {});
    EXPECT_EQ(finished.load(), 60);
    // The blocks with i at 0, 10, 20, 30, 40 and 50 each run one barrier, which makes 6.
    EXPECT_EQ(barriers.load(), 6);
    EXPECT_EQ(crowdedBarriers.load(), 0);
    // Only an upper bound, because nothing here forces three blocks to overlap as a latch would.
    EXPECT_LE(overlap.most.load(), kWidth);
}

TEST(DispatchQueueConcurrency, SyncExceptionFromOwnBlockStillReachesTheCaller) {
    auto queue = DispatchQueue::make("inline-throw");
    bool caught = false;
    // The inner exception is caught inside the outer block, so the outer sync returns normally.
    // The flag tells a caught exception from one that was silently lost.
    queue->sync([&] {
        try {
            queue->sync([] { throw std::runtime_error("inner"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    EXPECT_TRUE(caught);
}

TEST(DispatchQueueConcurrency, CurrentNamesTheQueueRunningTheBlock) {
    auto first = DispatchQueue::make("first");
    auto second = DispatchQueue::make("second", DispatchQueue::Kind::concurrent, 2);
    for (const auto& queue : {first, second}) {
        SCOPED_TRACE(queue->label());
        queue->sync([&] {
            EXPECT_EQ(DispatchQueue::current(), queue.get());
            EXPECT_TRUE(queue->isCurrent());
            EXPECT_FALSE(DispatchQueue::main().isCurrent());
            // The main thread waits in sync while the block runs on another thread, so neither the
            // main thread nor the main queue may be reported here.
            EXPECT_FALSE(isMainThread());
        });
        EXPECT_FALSE(queue->isCurrent());
    }
    // Called from a block of one queue, another queue is not current.
    first->sync([&] { EXPECT_FALSE(second->isCurrent()); });
    // A plain thread runs no queue.
    std::thread([] { EXPECT_EQ(DispatchQueue::current(), nullptr); }).join();
}

TEST(DispatchQueueConcurrency, MainThreadIsTheMainQueue) {
    ASSERT_TRUE(isMainThread());  // tests run on the process's main thread
    EXPECT_EQ(DispatchQueue::current(), &DispatchQueue::main());
    EXPECT_TRUE(DispatchQueue::main().isCurrent());
    EXPECT_EQ(DispatchQueue::main().label(), "main");
    EXPECT_EQ(DispatchQueue::main().kind(), DispatchQueue::Kind::serial);
    EXPECT_EQ(currentThreadName(), "main");
    // Has no result to check; going on to the next line is the proof that it passed.
    assertOnQueue(DispatchQueue::main());
    // Locking succeeds only if a shared pointer owns the main queue, which weak references to it
    // depend on.
    EXPECT_NE(DispatchQueue::main().weak_from_this().lock(), nullptr);
}

TEST(DispatchQueueConcurrency, ThreadsCarryTheQueueLabel) {
    struct Case {
        std::string label;
        std::string kernelName;  // the kernel keeps 15 bytes, cut at a character boundary
    };
    // Covers a name over, under and exactly at the limit. The first label has 16 bytes and loses
    // its last letter. The last has 14 plain bytes and a two-byte character; keeping 15 would
    // split that character, so it is dropped whole and 14 remain.
    const Case cases[] = {
        {"store.background", "store.backgroun"},
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"fourteen-bytes\xC3\xA9", "fourteen-bytes"},  // "é" would straddle the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto queue = DispatchQueue::make(c.label);
        // Both names belong to the calling thread, so they must be read inside a block, on the
        // queue's own thread.
        queue->sync([&] {
            EXPECT_EQ(currentThreadName(), c.label);
            EXPECT_EQ(kernelThreadName(), c.kernelName);
        });
    }
    // A thread that runs no queue has no label, so the name set in the kernel is expected instead.
    std::thread([] {
        pthread_setname_np(pthread_self(), "plain-thread");
        EXPECT_EQ(currentThreadName(), "plain-thread");
    }).join();
}

TEST(DispatchQueueConcurrency, DestroyingTheLastReferenceFinishesQueuedBlocks) {
    for (const DispatchQueue::Kind kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        SCOPED_TRACE(kind == DispatchQueue::Kind::serial ? "serial" : "concurrent");
        std::atomic<int> ran{0};
        auto queue = DispatchQueue::make("doomed", kind, 4);
        for (int i = 0; i < 500; ++i) {
            queue->async([&] { ++ran; });
        }
        // Nothing else holds the queue, as the blocks capture only the counter. The destructor
        // must therefore run here and return only after all 500 blocks.
        queue.reset();
        EXPECT_EQ(ran.load(), 500);
    }
}

TEST(DispatchQueueConcurrency, BlockCanDropTheLastReferenceToItsOwnQueue) {
    for (const DispatchQueue::Kind kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        SCOPED_TRACE(kind == DispatchQueue::Kind::serial ? "serial" : "concurrent");
        std::promise<DispatchQueue*> later;
        std::promise<void> release;
        {
            // A width of one also makes the concurrent queue finish the first block, and with it
            // the last reference, before it starts the second.
            auto queue = DispatchQueue::make("self-drop", kind, 1);
            queue->async([owner = queue, gate = release.get_future().share()]() mutable {
                // Holds the block until the enclosing scope has dropped its own pointer. Without
                // the gate the reset below might not release the last reference.
                gate.wait();
                owner.reset();  // the last reference
            });
            // Already queued when the queue goes away: it still runs, but no longer
            // sees a queue object.
            queue->async([&] { later.set_value(DispatchQueue::current()); });
        }
        release.set_value();
        auto seen = later.get_future();
        // The queue can no longer be asked to sync, so the promise is the only way to learn that
        // the second block ran.
        ASSERT_EQ(seen.wait_for(kQueuePatience), std::future_status::ready);
        EXPECT_EQ(seen.get(), nullptr);
    }
}

TEST(DispatchQueueConcurrency, IdleThreadsEndAndWorkStartsNewOnes) {
    // The setting is not tied to one queue and would carry over into later tests, so it is set
    // again at the end. The checks in between are of the kind that lets the test go on after a
    // failure, so that line is still reached.
    setIdleThreadLifetime(1ms);
    for (const DispatchQueue::Kind kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        const std::string label = kind == DispatchQueue::Kind::serial ? "idle-serial" : "idle-wide";
        SCOPED_TRACE(label);
        auto queue = DispatchQueue::make(label, kind, 4);
        EXPECT_EQ(threadsNamed(label), 0);  // no work yet, no thread
        std::atomic<int> ran{0};
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 50; ++i) {
                queue->async([&] { ++ran; });
            }
            // Covers the 50 blocks of this round on both kinds of queue; a plain sync would not do
            // so on the concurrent one.
            queue->syncBarrier([] {});
            // Threads end some time after their last block, so their number is polled. The next
            // round then starts with no thread and must create new ones.
            EXPECT_TRUE(eventually([&] { return threadsNamed(label) == 0; }));
        }
        EXPECT_EQ(ran.load(), 150);
    }
    setIdleThreadLifetime(5s);
}

TEST(DispatchQueueConcurrency, WaitForQueuedBlocksWaitsForEarlierOnesAndAnIdleQueueStartsNoThread) {
    for (const DispatchQueue::Kind kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        const std::string label = kind == DispatchQueue::Kind::serial ? "wait-serial" : "wait-wide";
        SCOPED_TRACE(label);
        auto queue = DispatchQueue::make(label, kind, 4);
        // Nothing has been queued, so this must return at once, without starting a thread or
        // counting as a block taken by the queue.
        queue->waitForQueuedBlocks();
        EXPECT_EQ(threadsNamed(label), 0);
        EXPECT_FALSE(queue->hasTakenBlocks()) << "waiting hands the queue no block";

        std::latch gate(1);
        std::atomic<int> ran{0};
        queue->async([&] {
            gate.wait();
            ++ran;
        });
        EXPECT_TRUE(queue->hasTakenBlocks());
        for (int i = 0; i < 20; ++i) {
            queue->async([&] { ++ran; });
        }
        // Opening the gate from another thread lets the wait below begin while the first block is
        // still held.
        std::thread opener([&] { gate.count_down(); });
        queue->waitForQueuedBlocks();
        // One gated block and 20 plain ones make 21. On the concurrent queue the plain ones may
        // finish first, so a wait that ignored the gated block would see 20.
        EXPECT_EQ(ran.load(), 21);
        opener.join();

        // From a block of the queue itself it cannot wait for that block.
        std::promise<void> done;
        queue->async([&] {
            queue->waitForQueuedBlocks();
            done.set_value();
        });
        EXPECT_EQ(done.get_future().wait_for(kQueuePatience), std::future_status::ready);
    }
}

TEST(DispatchQueueConcurrency, AsyncAfterRunsWhenDueInDeadlineOrder) {
    auto queue = DispatchQueue::make("after");
    std::vector<int> order;
    std::promise<void> done;
    // Taken before the delays are requested, so the time measured can only be longer than the
    // delay itself, never shorter.
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration firstAfter{};
    // Far enough apart that no pause between the two calls can swap them.
    queue->asyncAfter(200ms, [&] {
        order.push_back(2);
        done.set_value();
    });
    queue->asyncAfter(-5ms, [&] { order.push_back(0); });  // already due: queued at once
    queue->asyncAfter(10ms, [&] {
        firstAfter = std::chrono::steady_clock::now() - start;
        order.push_back(1);
    });
    auto finished = done.get_future();
    ASSERT_EQ(finished.wait_for(kQueuePatience), std::future_status::ready);
    // The promise is set from inside the last block; this sync waits until that block has ended as
    // well.
    queue->sync([] {});
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    // Only a lower bound, since a loaded machine may run the block late but it must not run early.
    EXPECT_GE(firstAfter, 10ms);
}

TEST(DispatchQueueConcurrency, QueueBeingDestroyedRefusesNewBlocks) {
    auto queue = DispatchQueue::make("closing");
    // Does not keep the queue alive, so the reset below still releases the last reference.
    const DispatchQueue::WeakRef weak = queue->weakRef();
    std::promise<void> release;
    // Keeps the destructor waiting until the submitter has met a refusal. Without the gate the
    // queue could be gone before the submitter had tried it while it was closing.
    queue->async([gate = release.get_future().share()] { gate.wait(); });
    std::atomic<int> ran{0};
    int accepted = 0;
    std::thread submitter([&] {
        // Accepted until the destructor begins; then the queue can be let go.
        while (weak.async([&] { ++ran; })) {
            ++accepted;
            std::this_thread::yield();
        }
        release.set_value();
    });
    queue.reset();
    submitter.join();
    // The plain `accepted` can be read because the submitter thread, its only writer, has been
    // joined.
    EXPECT_EQ(ran.load(), accepted);  // every accepted block ran before the destructor returned
    EXPECT_FALSE(weak.async([] { ADD_FAILURE() << "ran on a destroyed queue"; }));
    weak.asyncAfter(0ms, [] { ADD_FAILURE() << "ran on a destroyed queue"; });
    // A default reference names no queue at all, so it must refuse just as one to a destroyed
    // queue does.
    EXPECT_FALSE(DispatchQueue::WeakRef().async([] {}));
}

TEST(DispatchQueueConcurrency, AsyncAfterDropsBlocksOfAQueueDestroyedFirst) {
    auto token = std::make_shared<int>(0);
    std::atomic<bool> ran{false};
    {
        // The delay is long so that even a heavily loaded machine destroys the
        // queue before the block falls due; a block that fell due first would be
        // queued, and a destroyed queue rightly finishes what it has queued.
        auto doomed = DispatchQueue::make("after-doomed");
        doomed->asyncAfter(200ms, [&ran, token] { ran = true; });
    }
    auto witness = DispatchQueue::make("after-witness");
    std::promise<void> done;
    // Due 50 ms after the doomed block and requested later, so once it has run, the doomed block's
    // time has passed and its absence means something.
    witness->asyncAfter(250ms, [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(kQueuePatience), std::future_status::ready);
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(token.use_count(), 1);  // the dropped block let go of what it held
}

TEST(MainQueueConcurrency, BlocksWaitForTheMainThreadToDrain) {
    // Clears blocks left by earlier tests, so that the exact count below holds.
    drainMainQueue();
    std::vector<int> order;
    std::atomic<bool> onMain{true};
    std::thread([&] {
        for (int i = 0; i < 5; ++i) {
            DispatchQueue::main().async([&, i] {
                // Starts as true and turns false for good if one block runs elsewhere. `order`
                // needs no lock because the blocks are meant to run on this thread alone.
                onMain = onMain && isMainThread();
                order.push_back(i);
            });
        }
    }).join();
    // The submitting thread has been joined, so the five blocks are queued by now, and still none
    // may have run.
    EXPECT_TRUE(order.empty());
    // A block that queues another: the same drain runs it too.
    DispatchQueue::main().async([&] { DispatchQueue::main().async([&] { order.push_back(5); }); });
    // Five blocks from the thread, the block queued here and the one it queues in turn make 7.
    EXPECT_EQ(drainMainQueue(), 7U);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(onMain.load());
    EXPECT_EQ(drainMainQueue(), 0U);
}

TEST(MainQueueConcurrency, WakerIsCalledOnEverySubmission) {
    std::atomic<int> wakes{0};
    setMainQueueWaker([&] { ++wakes; });
    std::thread([] {
        DispatchQueue::main().async([] {});
        // Off the main thread this queues its block, so it has to wake the main thread just as
        // async does.
        runMain([] {});
    }).join();
    DispatchQueue::main().async([] {});
    // The waker refers to the local counter, so it must be removed before this test ends.
    setMainQueueWaker(nullptr);
    DispatchQueue::main().async([] {});
    // Two submissions from the thread and one from here make 3. The fourth came after the waker
    // was removed, yet the drain below still finds its block.
    EXPECT_EQ(wakes.load(), 3);
    EXPECT_EQ(drainMainQueue(), 4U);
}

TEST(MainQueueConcurrency, RunMainRunsAtOnceOnlyOnTheMainThread) {
    drainMainQueue();
    int ranHere = 0;
    // Runs before the call returns, so the count can be checked without a drain.
    runMain([&] { ++ranHere; });
    EXPECT_EQ(ranHere, 1);
    std::atomic<int> ranLater{0};
    std::thread([&] { runMain([&] { ++ranLater; }); }).join();
    EXPECT_EQ(ranLater.load(), 0);
    EXPECT_EQ(drainMainQueue(), 1U);
    EXPECT_EQ(ranLater.load(), 1);
}

TEST(MainQueueConcurrency, DrainUntilWaitsForWorkFromOtherThreads) {
    auto background = DispatchQueue::make("to-main");
    bool delivered = false;
    int fromSync = 0;
    background->async([&] {
        // The background thread blocks here until the main thread drains. Had the main thread
        // waited on the background queue instead, each would wait for the other.
        fromSync = DispatchQueue::main().syncResult([] { return 42; });  // the drain below serves it
        DispatchQueue::main().async([&] { delivered = true; });
    });
    // `fromSync` is written before the block that sets `delivered` is queued, so seeing the flag
    // means that the value is there too.
    EXPECT_TRUE(drainMainQueueUntil([&] { return delivered; }, kQueuePatience));
    EXPECT_EQ(fromSync, 42);
    EXPECT_FALSE(drainMainQueueUntil([] { return false; }, 5ms));
    // With no time allowed the condition must still be tested once, or one that already holds
    // would be reported as a timeout.
    EXPECT_TRUE(drainMainQueueUntil([] { return true; }, 0ms));
}

TEST(MainQueueConcurrency, SyncOnTheMainQueueFromTheMainThreadRunsInline) {
    int value = 0;
    // This is the only thread that drains the main queue, so queueing the block and waiting for it
    // would never end.
    DispatchQueue::main().sync([&] { value = 1; });
    DispatchQueue::main().syncBarrier([&] { value += 1; });
    EXPECT_EQ(value, 2);
    EXPECT_THROW(DispatchQueue::main().sync([] { throw std::runtime_error("main"); }), std::runtime_error);
}

TEST(DispatchQueueDeathTest, AssertOnQueueStopsOffTheQueue) {
    // The threadsafe style starts the test program afresh for the child instead of going on in a
    // bare fork, which matters because the queue's threads would not exist in a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto queue = DispatchQueue::make("expected-queue");
    EXPECT_DEATH(assertOnQueue(*queue), "expected-queue");
    // The same call made on the queue must let the process go on, which shows that the check
    // depends on where it is called.
    queue->sync([&] { assertOnQueue(*queue); });  // passes on the queue
}

TEST(DispatchQueueDeathTest, UncaughtExceptionInAsyncBlockStopsWithTheQueueLabel) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process. Resetting the queue there waits for the block, so the
    // child cannot reach the end of the statement before the exception stops it. The pattern wants
    // the label first and the exception's text after it.
    EXPECT_DEATH(
        {
            auto queue = DispatchQueue::make("throwing-queue");
            queue->async([] { throw std::runtime_error("nobody catches this"); });
            queue.reset();
        },
        "throwing-queue.*nobody catches this");
}

TEST(DispatchQueueDeathTest, DrainOffTheMainThreadStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The join keeps the child alive until its thread has made the forbidden call; the death must
    // come from that thread.
    EXPECT_DEATH(std::thread([] { drainMainQueue(); }).join(), "main thread");
}

}  // namespace
}  // namespace plimo
