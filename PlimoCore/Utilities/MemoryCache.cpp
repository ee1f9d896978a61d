/*
 * Keeps shared values in a list ordered by use, with a table from each key to its list node. A
 * lookup moves the node to the front, and eviction takes nodes from the back. The list, the table
 * and totalCost_ describe the same entries, so every change updates all three under one hold of
 * mutex_.
 */
#include "PlimoCore/Utilities/MemoryCache.hpp"

namespace plimo {

MemoryCache::MemoryCache(std::size_t budget) : budget_(budget) {}

std::shared_ptr<const std::any> MemoryCache::get(const std::string& key) {
    MutexLock lock(mutex_);
    const Entry* entry = use(key);
    return entry != nullptr ? entry->value : nullptr;
}

const MemoryCache::Entry* MemoryCache::use(const std::string& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    // Splicing relinks the node without copying it, so the iterator stored in entries_ stays
    // valid.
    recency_.splice(recency_.begin(), recency_, found->second);
    return &*found->second;
}

void MemoryCache::set(const std::string& key, std::any value, std::size_t cost) {
    auto shared = std::make_shared<const std::any>(std::move(value));
    // Clamped because a wrapped sum would look tiny and pass the budget test below.
    const std::size_t entryCost = cost > SIZE_MAX - kEntryOverhead ? SIZE_MAX : cost + kEntryOverhead;
    Recency released;  // let go after the lock, with whatever it held
    MutexLock lock(mutex_);
    if (const auto found = entries_.find(key); found != entries_.end()) {
        totalCost_ -= found->second->cost;
        released.splice(released.end(), recency_, found->second);
        entries_.erase(found);
    }
    if (entryCost > budget_) {
        return;
    }
    // The test above keeps this subtraction from wrapping. With a budget of 1000 and a cost of 44,
    // entryCost is 300 and older entries go until they total at most 700.
    evictToFit(budget_ - entryCost, released);
    recency_.push_front(Entry{key, std::move(shared), entryCost});
    entries_.emplace(key, recency_.begin());
    totalCost_ += entryCost;
}

void MemoryCache::remove(const std::string& key) {
    // Declared before the lock because locals are destroyed in reverse order: the mutex is
    // released before the value's destructor can run.
    Recency released;
    MutexLock lock(mutex_);
    if (const auto found = entries_.find(key); found != entries_.end()) {
        totalCost_ -= found->second->cost;
        released.splice(released.end(), recency_, found->second);
        entries_.erase(found);
    }
}

void MemoryCache::removeAll() {
    Recency released;
    MutexLock lock(mutex_);
    released.swap(recency_);
    entries_.clear();
    totalCost_ = 0;
}

void MemoryCache::setBudget(std::size_t budget) {
    Recency released;
    MutexLock lock(mutex_);
    budget_ = budget;
    evictToFit(budget, released);
}

std::size_t MemoryCache::budget() const {
    MutexLock lock(mutex_);
    return budget_;
}

std::size_t MemoryCache::totalCost() const {
    MutexLock lock(mutex_);
    return totalCost_;
}

std::size_t MemoryCache::count() const {
    MutexLock lock(mutex_);
    return entries_.size();
}

void MemoryCache::evictToFit(std::size_t budget, Recency& evicted) {
    while (totalCost_ > budget && !recency_.empty()) {
        const auto last = std::prev(recency_.end());
        totalCost_ -= last->cost;
        entries_.erase(last->key);
        evicted.splice(evicted.end(), recency_, last);
    }
}

}  // namespace plimo
