// A std::mutex that carries thread-safety annotations, and its scoped lock.
//
// The standard mutex has no annotations, so members marked PLIMO_GUARDED_BY(mutex_)
// are only checked when they are guarded by this wrapper.
#pragma once

#include <condition_variable>
#include <mutex>

#include "Platform/Threading/ThreadAnnotations.hpp"

namespace plimo {

class PLIMO_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() PLIMO_ACQUIRE() { mutex_.lock(); }
    void unlock() PLIMO_RELEASE() { mutex_.unlock(); }
    bool try_lock() PLIMO_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

    // For condition variables, which need the standard type.
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};

class PLIMO_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) PLIMO_ACQUIRE(mutex) : lock_(mutex.native()) {}
    ~MutexLock() PLIMO_RELEASE() = default;

    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    // Waits on `condition` with this lock; the lock is held again on return.
    template <typename Predicate>
    void wait(std::condition_variable& condition, Predicate predicate) {
        condition.wait(lock_, std::move(predicate));
    }
    template <typename Clock, typename Duration, typename Predicate>
    bool waitUntil(std::condition_variable& condition, const std::chrono::time_point<Clock, Duration>& deadline,
                   Predicate predicate) {
        return condition.wait_until(lock_, deadline, std::move(predicate));
    }

private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace plimo
