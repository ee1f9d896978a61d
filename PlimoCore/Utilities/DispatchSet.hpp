// A hash set that several threads share, guarded by a serial queue of its own
// (labelled "DispatchSetAccess", one per instance).
//
// Any thread. Writes that return nothing are queued and return at once; reads and
// the removal that returns a value wait for their turn on the queue. Blocks run in
// the order they were submitted, so a thread's read sees its own earlier writes,
// and a read sees every write that other threads submitted before it. Results are
// copies: the set itself is never handed out.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <ranges>
#include <unordered_set>

#include "PlimoCore/Utilities/QueueGuarded.hpp"

namespace plimo {

template <typename Element, typename Hash = std::hash<Element>, typename Equal = std::equal_to<Element>>
class DispatchSet {
public:
    DispatchSet() : set_("DispatchSetAccess", {}) {}

    // Queued: adds `element`; whether it was new is not reported.
    void insert(Element element) {
        set_.updateLater([element = std::move(element)](Set& set) mutable { set.insert(std::move(element)); });
    }

    // Removes `element` and returns the member that was removed; none when it was absent.
    std::optional<Element> remove(const Element& element) {
        return set_.update([&](Set& set) -> std::optional<Element> {
            auto node = set.extract(element);
            if (node.empty()) {
                return std::nullopt;
            }
            return std::move(node.value());
        });
    }

    // Queued: removes `element` if present.
    void drop(Element element) {
        set_.updateLater([element = std::move(element)](Set& set) { set.erase(element); });
    }

    // Queued: empties the set and frees its storage.
    void removeAll() {
        set_.updateLater([](Set& set) { set = Set(); });
    }

    bool contains(const Element& element) const {
        return set_.read([&](const Set& set) { return set.contains(element); });
    }

    // True when at least one element of `sequence` is a member. The sequence is
    // walked in its own order on the queue and the walk stops at the first member;
    // an empty sequence gives false.
    template <std::ranges::input_range Sequence>
    requires std::convertible_to < std::ranges::range_reference_t<Sequence>,
    const Element& > bool intersects(Sequence&& sequence) const {
        return set_.read([&](const Set& set) {
            for (auto&& element : sequence) {
                if (set.contains(element)) {
                    return true;
                }
            }
            return false;
        });
    }

    std::size_t count() const {
        return set_.read([](const Set& set) { return set.size(); });
    }

private:
    using Set = std::unordered_set<Element, Hash, Equal>;
    QueueGuarded<Set> set_;
};

}  // namespace plimo
