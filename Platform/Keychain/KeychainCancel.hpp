// Ends a keychain call that waits for the user, from another thread. A secret store
// may ask before it writes (to unlock a keyring, or to make the first one) and
// holds the call until the prompt is answered; cancel() dismisses such a prompt,
// and the call returns a failure of kind `cancelled`. A call handed an object that
// is cancelled already fails at once. Any thread.
#pragma once

#include <functional>
#include <utility>

#include "Platform/Threading/Mutex.hpp"
#include "Platform/Threading/ObserverList.hpp"

namespace plimo {

class KeychainCancel {
public:
    KeychainCancel() = default;
    KeychainCancel(const KeychainCancel&) = delete;
    KeychainCancel& operator=(const KeychainCancel&) = delete;

    void cancel() {
        {
            const MutexLock lock(mutex_);
            if (cancelled_) {
                return;
            }
            cancelled_ = true;
        }
        actions_.notify();
    }

    bool isCancelled() const {
        const MutexLock lock(mutex_);
        return cancelled_;
    }

    // For the stores: runs `action` when cancel() comes (on its thread), or at once
    // when it came already; the action stays registered while the token lives.
    ObservationToken onCancel(std::function<void()> action) {
        {
            const MutexLock lock(mutex_);
            if (!cancelled_) {
                return actions_.add(std::move(action));
            }
        }
        action();
        return ObservationToken();
    }

private:
    mutable Mutex mutex_;
    bool cancelled_ PLIMO_GUARDED_BY(mutex_) = false;
    ObserverList<> actions_;
};

}  // namespace plimo
