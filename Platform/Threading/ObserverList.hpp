// Registered callbacks and the tokens that keep them registered.
//
// A callback stays registered while its ObservationToken lives: destroying the token
// (with its owner) removes it, so a registry never keeps an observer alive and never
// calls one that has gone. Any thread; callbacks run on the notifying thread, outside
// the registry's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

// Move-only; removes its callback when destroyed or cancelled.
class [[nodiscard]] ObservationToken {
public:
    ObservationToken() = default;
    explicit ObservationToken(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ObservationToken(ObservationToken&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    ObservationToken& operator=(ObservationToken&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;
    ~ObservationToken() { cancel(); }

    void cancel() {
        if (cancel_) {
            std::exchange(cancel_, nullptr)();
        }
    }

private:
    std::function<void()> cancel_;
};

template <typename... Args>
class ObserverList {
public:
    using Callback = std::function<void(Args...)>;

    ObserverList() : state_(std::make_shared<State>()) {}
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;

    ObservationToken add(Callback callback) {
        std::uint64_t id = 0;
        {
            MutexLock lock(state_->mutex);
            id = ++state_->lastID;
            state_->entries.push_back({id, std::make_shared<Callback>(std::move(callback))});
        }
        return ObservationToken([weak = std::weak_ptr<State>(state_), id] {
            if (const auto state = weak.lock()) {
                MutexLock lock(state->mutex);
                std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
            }
        });
    }

    // Calls every callback registered now that is still registered when its turn comes.
    void notify(Args... args) const {
        std::vector<Entry> entries;
        {
            MutexLock lock(state_->mutex);
            entries = state_->entries;
        }
        for (const Entry& entry : entries) {
            if (stillRegistered(entry.id)) {
                (*entry.callback)(args...);
            }
        }
    }

    bool empty() const {
        MutexLock lock(state_->mutex);
        return state_->entries.empty();
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Callback> callback;
    };
    struct State {
        Mutex mutex;
        std::uint64_t lastID PLIMO_GUARDED_BY(mutex) = 0;
        std::vector<Entry> entries PLIMO_GUARDED_BY(mutex);
    };

    bool stillRegistered(std::uint64_t id) const {
        MutexLock lock(state_->mutex);
        for (const Entry& entry : state_->entries) {
            if (entry.id == id) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<State> state_;
};

}  // namespace plimo
