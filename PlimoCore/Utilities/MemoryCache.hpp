// The memory level of the framework's caches: objects of any type under string
// keys, within a budget of bytes. When a new entry would overrun the budget, the
// entries used least recently make room; an entry dearer than the whole budget is
// not kept at all. Each entry counts its own cost plus a small fixed overhead, so
// even objects of no stated cost cannot pile up without end.
//
// Any thread; guarded by mutex_. Values are held behind shared pointers so that a
// reader copies a large value outside the lock.
#pragma once

#include <any>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class MemoryCache {
public:
    // What each entry costs on top of the cost it is stored with: the key, the
    // list and table nodes.
    static constexpr std::size_t kEntryOverhead = 256;

    explicit MemoryCache(std::size_t budget);

    MemoryCache(const MemoryCache&) = delete;
    MemoryCache& operator=(const MemoryCache&) = delete;

    // The value under `key`, or null; a hit counts as a use.
    std::shared_ptr<const std::any> get(const std::string& key);

    // Calls `read` with the value under `key` and returns true, or returns false
    // when there is none; a hit counts as a use. `read` runs under the cache's lock,
    // so it only copies out what it needs and calls nothing of this cache: for a
    // small part of a large value, this spares the sharing get() pays for.
    template <typename Read>
    bool read(const std::string& key, Read&& read) {
        MutexLock lock(mutex_);
        const Entry* entry = use(key);
        if (entry == nullptr) {
            return false;
        }
        std::forward<Read>(read)(static_cast<const std::any&>(*entry->value));
        return true;
    }

    // Stores `value` under `key` with `cost` bytes, replacing an earlier entry.
    // When the entry alone exceeds the budget, it is not kept and any earlier
    // entry under `key` is dropped as well, so a reader never sees an old value.
    void set(const std::string& key, std::any value, std::size_t cost);

    void remove(const std::string& key);
    void removeAll();

    // A lower budget evicts at once.
    void setBudget(std::size_t budget);
    std::size_t budget() const;
    std::size_t totalCost() const;
    std::size_t count() const;

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const std::any> value;
        std::size_t cost;  // with the overhead
    };
    using Recency = std::list<Entry>;  // most recently used first

    // The entry under `key`, made the most recently used, or null.
    const Entry* use(const std::string& key) PLIMO_REQUIRES(mutex_);

    // Moves the least recently used entries into `evicted` until the total fits
    // `budget`; the caller lets them go after unlocking, since a value's
    // destructor may be anything.
    void evictToFit(std::size_t budget, Recency& evicted) PLIMO_REQUIRES(mutex_);

    mutable Mutex mutex_;
    std::size_t budget_ PLIMO_GUARDED_BY(mutex_);
    std::size_t totalCost_ PLIMO_GUARDED_BY(mutex_) = 0;
    Recency recency_ PLIMO_GUARDED_BY(mutex_);
    std::unordered_map<std::string, Recency::iterator> entries_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
