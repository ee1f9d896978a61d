#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Models/General/Meta.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"

namespace plimo::test {
namespace {

using SessionConcurrency = SessionCoreFixture;

// Work of the kind sync and imports do on the background context: read, write, save.
// False when the session had ended and nothing was done.
bool touchStore(Session& session, int round) {
    if (!session.valid()) {
        return false;  // a late block of an ended session does nothing
    }
    ObjectContext& background = *session.backgroundMOC();
    (void)Meta::metaForGroup(MetaGroup::SyncToken, &background);
    (void)Meta::set(std::to_string(round), SyncTokenKey::spaces, MetaGroup::SyncToken, &background);
    session.saveBackgroundMOC();
    return true;
}

// invalidate() while blocks run and queue on the background context: the sanitizers
// see no use of a closed store and no race, and no block runs its work afterwards.
TEST_F(SessionConcurrency, InvalidateWhileBackgroundBlocksRun) {
    const auto session = openSession();
    ASSERT_TRUE(session);
    std::atomic<bool> stop = false;
    std::atomic<bool> ended = false;
    std::atomic<int> ranAfterEnd = 0;
    std::atomic<int> blocksRun = 0;
    std::thread feeder([&] {
        for (int round = 0; !stop; ++round) {
            session->backgroundMOC()->perform([&, weak = std::weak_ptr(session), round] {
                if (const auto alive = weak.lock()) {
                    const bool afterEnd = ended;
                    if (touchStore(*alive, round) && afterEnd) {
                        ++ranAfterEnd;
                    }
                }
                ++blocksRun;
            });
            std::this_thread::yield();
        }
    });
    // Blocks have run before the end and run again after it, however slow the machine.
    const auto waitForBlocks = [&](int count) {
        while (blocksRun < count) {
            std::this_thread::yield();
        }
    };
    waitForBlocks(20);
    session->invalidate();
    ended = true;
    EXPECT_FALSE(session->valid());
    waitForBlocks(blocksRun + 20);
    stop = true;
    feeder.join();
    session->backgroundMOC()->performAndWait([] {});
    drainMainQueue();
    EXPECT_EQ(ranAfterEnd, 0);
}

// Workers read and set preferences while the main thread sets and writes rows: the
// cache never waits for the main thread and holds whole values.
TEST_F(SessionConcurrency, PreferencesFromWorkersWhileTheMainThreadWrites) {
    const auto session = openSession();
    ASSERT_TRUE(session);
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    constexpr int kWorkerRounds = 4000;
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&, w] {
            // A bounded run: workers that write without end can outpace a slow main
            // thread, and its drain would never find the queue empty.
            for (int i = 0; i < kWorkerRounds && !stop; ++i) {
                const auto value = session->preference(PreferenceKey::smartDrag);
                if (value && *value != "true" && *value != "false") {
                    ADD_FAILURE() << "torn value " << *value;
                }
                ++reads;
                if (i % 16 == 0) {
                    session->set(w % 2 == 0 ? "true" : "false", PreferenceKey::smartDrag);
                }
            }
        });
    }
    // At least 200 rounds, and on until a worker has read: on a loaded machine the
    // workers may not have been scheduled yet.
    for (int i = 0; i < 200 || reads == 0; ++i) {
        session->set(i % 2 == 0 ? "false" : "true", PreferenceKey::smartDrag);
        drainMainQueue();
    }
    stop = true;
    for (auto& worker : workers) {
        worker.join();
    }
    drainMainQueue();
    EXPECT_GT(reads, 0);
    const auto row = Meta::fetch(PreferenceKey::smartDrag, MetaGroup::Preferences, session->mainMOC().get());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value(), session->preference(PreferenceKey::smartDrag)) << "the row ends as the cache is";
}

}  // namespace
}  // namespace plimo::test
