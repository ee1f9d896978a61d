// Operations on collections that the framework and the application share: lists
// of strings compared ignoring case (tags and keywords above all), a membership
// test of a sequence against a set, merging of dictionaries, and ordering by a key
// computed once per element. Stateless; they
// touch only their arguments.
#pragma once

#include <algorithm>
#include <concepts>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

// A range whose elements read as text (std::string, std::string_view, const char*).
template <typename R>
concept StringRange =
    std::ranges::input_range<R> && std::convertible_to<std::ranges::range_reference_t<R>, std::string_view>;

// Two strings are equal ignoring case when their lower-case forms (lowercased())
// are equal; "ß" and "SS" are therefore different.

// The elements without repeats ignoring case, in order; of each group of repeats
// the first is kept with its own case: Logo, logo, LOGO, icon gives Logo, icon.
template <StringRange R>
std::vector<std::string> caseInsensitiveUnique(const R& strings) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> result;
    for (auto&& element : strings) {
        const std::string_view text = element;
        if (seen.insert(lowercased(text)).second) {
            result.emplace_back(text);
        }
    }
    return result;
}

// Whether some element equals `value` ignoring case.
template <StringRange R>
bool caseInsensitiveContains(const R& strings, std::string_view value) {
    const std::string wanted = lowercased(value);
    for (auto&& element : strings) {
        if (lowercased(std::string_view(element)) == wanted) {
            return true;
        }
    }
    return false;
}

// The elements, in order, that equal none of `values` ignoring case.
template <StringRange R, StringRange V>
std::vector<std::string> caseInsensitiveRemove(const R& strings, const V& values) {
    std::unordered_set<std::string> removed;
    for (auto&& value : values) {
        removed.insert(lowercased(std::string_view(value)));
    }
    std::vector<std::string> result;
    for (auto&& element : strings) {
        const std::string_view text = element;
        if (!removed.contains(lowercased(text))) {
            result.emplace_back(text);
        }
    }
    return result;
}

// The elements, in order, that do not equal `value` ignoring case.
template <StringRange R>
std::vector<std::string> caseInsensitiveRemoving(const R& strings, std::string_view value) {
    const std::string removed = lowercased(value);
    std::vector<std::string> result;
    for (auto&& element : strings) {
        const std::string_view text = element;
        if (lowercased(text) != removed) {
            result.emplace_back(text);
        }
    }
    return result;
}

// Whether some element of `sequence` is a member of `set` (false for an empty
// sequence); stops at the first hit.
template <typename Set, std::ranges::input_range Sequence>
bool intersects(const Set& set, const Sequence& sequence) {
    for (auto&& element : sequence) {
        if (set.contains(element)) {
            return true;
        }
    }
    return false;
}

// Writes every entry of `other` into `receiver`, replacing the value under a key
// that `receiver` already holds.
template <typename Map>
void merge(Map& receiver, const Map& other) {
    for (const auto& [key, value] : other) {
        receiver.insert_or_assign(key, value);
    }
}

// `elements` in ascending order of `key(element)` (compared with <), elements of
// equal keys in their former order. Each key is computed once, which matters when
// it is dear (a folded or lower-cased name).
template <typename T, typename KeyFunction>
std::vector<T> sortedByKey(std::vector<T> elements, KeyFunction key) {
    using Key = std::decay_t<std::invoke_result_t<KeyFunction&, const T&>>;
    std::vector<std::pair<Key, T>> keyed;
    keyed.reserve(elements.size());
    for (T& element : elements) {
        Key computed = key(std::as_const(element));
        keyed.emplace_back(std::move(computed), std::move(element));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed) {
        sorted.push_back(std::move(entry.second));
    }
    return sorted;
}

}  // namespace plimo
