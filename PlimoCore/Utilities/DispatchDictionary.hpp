// A hash map that several threads share, guarded by a serial queue of its own
// (labelled "DispatchDictionaryAccess", one per instance).
//
// Any thread. Writes that return nothing are queued and return at once; reads,
// modify() and the removal that returns a value wait for their turn on the queue.
// Blocks run in the order they were submitted, so a thread's read sees its own
// earlier writes, and a read sees every write that other threads submitted before
// it. Results are copies: the map itself is never handed out.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>

#include "PlimoCore/Utilities/QueueGuarded.hpp"

namespace plimo {

template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
class DispatchDictionary {
public:
    DispatchDictionary() : map_("DispatchDictionaryAccess", {}) {}

    // The value stored under `key`; none when absent.
    std::optional<Value> get(const Key& key) const {
        return map_.read([&](const Map& map) -> std::optional<Value> {
            const auto found = map.find(key);
            return found == map.end() ? std::nullopt : std::optional<Value>(found->second);
        });
    }

    // Queued: stores `value` under `key`, replacing an earlier one; none removes
    // the key (nothing happens when it is absent).
    void set(Key key, std::optional<Value> value) {
        map_.updateLater([key = std::move(key), value = std::move(value)](Map& map) mutable {
            if (value) {
                map.insert_or_assign(std::move(key), std::move(*value));
            } else {
                map.erase(key);
            }
        });
    }

    // Calls `mutation` with the value under `key` (none when absent) and stores
    // what it leaves there (none removes the key). Read and write-back are one
    // step on the queue, so concurrent modifications of one key never lose each
    // other's changes. `mutation` runs on the queue: keep it short.
    template <typename F>
    requires std::invocable < F&, std::optional<Value>
    & > void modify(const Key& key, F&& mutation) {
        map_.update([&](Map& map) {
            const auto found = map.find(key);
            std::optional<Value> value = found == map.end() ? std::nullopt : std::optional<Value>(found->second);
            mutation(value);
            if (value) {
                map.insert_or_assign(key, std::move(*value));
            } else if (found != map.end()) {
                map.erase(found);
            }
        });
    }

    // Removes the entry of `key` and returns its value; none when absent.
    std::optional<Value> removeValue(const Key& key) {
        return map_.update([&](Map& map) -> std::optional<Value> {
            auto node = map.extract(key);
            if (node.empty()) {
                return std::nullopt;
            }
            return std::move(node.mapped());
        });
    }

    // Queued: empties the map and frees its storage.
    void removeAll() {
        map_.updateLater([](Map& map) { map = Map(); });
    }

    std::size_t count() const {
        return map_.read([](const Map& map) { return map.size(); });
    }

private:
    using Map = std::unordered_map<Key, Value, Hash, Equal>;
    QueueGuarded<Map> map_;
};

}  // namespace plimo
