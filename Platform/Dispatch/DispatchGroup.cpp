/*
 * Counts work in flight and, when the count falls back to zero, wakes the waiting threads and
 * submits the stored notifications to their queues. async() pairs entering and leaving by itself,
 * while each direct enter() needs its own leave(). The count, condition and notifications live in
 * a shared State, so a block that outlasts the group can still leave it.
 */
#include "Platform/Dispatch/DispatchGroup.hpp"

#include <condition_variable>
#include <utility>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

struct DispatchGroup::State {
    struct Notification {
        DispatchQueue::WeakRef queue;
        DispatchQueue::Block block;
    };

    void enter() {
        MutexLock lock(mutex);
        ++count;
    }

    void leave() {
        std::vector<Notification> ready;
        {
            MutexLock lock(mutex);
            if (count == 0) {
                fatal("DispatchGroup::leave() without a matching enter()");
            }
            // After two enter() calls, the first leave() takes the count from 2 to 1 and returns;
            // the second reaches 0 and goes on.
            if (--count != 0) {
                return;
            }
            emptied.notify_all();
            // Emptying the list under the lock means each notification is submitted once, not
            // again the next time the count reaches zero.
            ready.swap(notifications);
        }
        for (Notification& notification : ready) {
            notification.queue.async(std::move(notification.block));  // dropped if the queue is gone
        }
    }

    Mutex mutex;
    std::condition_variable emptied;
    std::size_t count PLIMO_GUARDED_BY(mutex) = 0;
    std::vector<Notification> notifications PLIMO_GUARDED_BY(mutex);
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() { state_->enter(); }

void DispatchGroup::leave() { state_->leave(); }

void DispatchGroup::async(DispatchQueue& queue, DispatchQueue::Block block) {
    if (!block) {
        fatal("DispatchGroup::async() with an empty block");
    }
    // Leaves when the block is let go rather than when it returns, so a block that
    // a queue refuses (it is being destroyed) cannot hold the group open for ever.
    // It holds the state, not the group: the group may be gone by then.
    class Leaver {
    public:
        explicit Leaver(std::shared_ptr<State> state) : state_(std::move(state)) {}
        ~Leaver() { state_->leave(); }
        Leaver(const Leaver&) = delete;
        Leaver& operator=(const Leaver&) = delete;

    private:
        const std::shared_ptr<State> state_;
    };
    // Must come before the submission: the block could otherwise finish first, and its leave()
    // would find a count of zero and abort.
    state_->enter();
    // Copies of the block share one Leaver, so the group is left once, when the last copy is
    // destroyed.
    queue.async([leaver = std::make_shared<const Leaver>(state_), block = std::move(block)] { block(); });
}

void DispatchGroup::wait() {
    MutexLock lock(state_->mutex);
    lock.wait(state_->emptied, [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return state_->count == 0; });
}

bool DispatchGroup::waitFor(std::chrono::steady_clock::duration timeout) {
    // A fixed deadline keeps early wake-ups from extending the total wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    MutexLock lock(state_->mutex);
    return lock.waitUntil(state_->emptied, deadline,
                          [this]() PLIMO_NO_THREAD_SAFETY_ANALYSIS { return state_->count == 0; });
}

void DispatchGroup::notify(DispatchQueue& queue, DispatchQueue::Block block) {
    if (!block) {
        fatal("DispatchGroup::notify() with an empty block");
    }
    {
        MutexLock lock(state_->mutex);
        // Checked and stored under one lock; otherwise the last leave() could slip in between and
        // the block would miss its submission.
        if (state_->count != 0) {
            state_->notifications.push_back(State::Notification{queue.weakRef(), std::move(block)});
            return;
        }
    }
    queue.async(std::move(block));
}

}  // namespace plimo
