// The edits that turn one list into another, by Heckel's algorithm (1978): entries
// that occur once in each list pair up, pairs spread to equal neighbours, and
// what stays unpaired is deleted or inserted. A paired entry that would not land
// in its place when the staying entries keep their order is a move. Linear in the
// lengths of the lists. Repeated entries that no neighbour pairs become a deletion
// and an insertion.
//
// Deletions name positions in the old list, insertions positions in the new one,
// moves go from old to new. applyHeckelEdits() replays a script the way a list
// view does (insertions and move targets take their places, the other survivors
// fill the gaps in order), so a caller can check that a script gives the new list
// before animating it. Pure.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plimo::app {

struct HeckelEdits {
    std::vector<int> deletions;
    std::vector<int> insertions;
    std::vector<std::pair<int, int>> moves;

    bool isEmpty() const { return deletions.empty() && insertions.empty() && moves.empty(); }
};

template <typename T, typename Hash = std::hash<T>>
HeckelEdits heckelDiff(const std::vector<T>& before, const std::vector<T>& after) {
    struct Counts {
        int inOld = 0;
        int inNew = 0;
        int oldIndex = -1;
    };
    std::unordered_map<T, Counts, Hash> table;
    table.reserve(before.size() + after.size());
    for (const T& entry : after) {
        ++table[entry].inNew;
    }
    for (std::size_t j = 0; j < before.size(); ++j) {
        Counts& counts = table[before[j]];
        ++counts.inOld;
        counts.oldIndex = static_cast<int>(j);
    }
    const int oldCount = static_cast<int>(before.size());
    const int newCount = static_cast<int>(after.size());
    std::vector<int> newToOld(after.size(), -1);
    std::vector<int> oldToNew(before.size(), -1);
    // Entries found exactly once on each side pair up.
    for (int i = 0; i < newCount; ++i) {
        const Counts& counts = table.find(after[std::size_t(i)])->second;
        if (counts.inOld == 1 && counts.inNew == 1) {
            newToOld[std::size_t(i)] = counts.oldIndex;
            oldToNew[std::size_t(counts.oldIndex)] = i;
        }
    }
    // Pairs spread to equal unpaired neighbours, forward then backward.
    for (int i = 0; i + 1 < newCount; ++i) {
        const int j = newToOld[std::size_t(i)];
        if (j >= 0 && j + 1 < oldCount && newToOld[std::size_t(i + 1)] < 0 && oldToNew[std::size_t(j + 1)] < 0 &&
            after[std::size_t(i + 1)] == before[std::size_t(j + 1)]) {
            newToOld[std::size_t(i + 1)] = j + 1;
            oldToNew[std::size_t(j + 1)] = i + 1;
        }
    }
    for (int i = newCount - 1; i > 0; --i) {
        const int j = newToOld[std::size_t(i)];
        if (j > 0 && newToOld[std::size_t(i - 1)] < 0 && oldToNew[std::size_t(j - 1)] < 0 &&
            after[std::size_t(i - 1)] == before[std::size_t(j - 1)]) {
            newToOld[std::size_t(i - 1)] = j - 1;
            oldToNew[std::size_t(j - 1)] = i - 1;
        }
    }
    HeckelEdits edits;
    for (int j = 0; j < oldCount; ++j) {
        if (oldToNew[std::size_t(j)] < 0) {
            edits.deletions.push_back(j);
        }
    }
    // Survivors that stay fill the new list's free places in their old order; a
    // pair found where another survivor is due moves there instead.
    std::vector<bool> moved(before.size(), false);
    int due = 0;  // the next survivor in old order that has not found its place
    const auto skipSettled = [&] {
        while (due < oldCount && (oldToNew[std::size_t(due)] < 0 || moved[std::size_t(due)])) {
            ++due;
        }
    };
    for (int i = 0; i < newCount; ++i) {
        const int j = newToOld[std::size_t(i)];
        if (j < 0) {
            edits.insertions.push_back(i);
            continue;
        }
        skipSettled();
        if (j == due) {
            ++due;
            continue;
        }
        moved[std::size_t(j)] = true;
        edits.moves.emplace_back(j, i);
    }
    return edits;
}

// `before` with `edits` applied as a list view applies them; none when the script
// names positions outside the lists, or collides, or leaves gaps.
template <typename T>
std::optional<std::vector<T>> applyHeckelEdits(const std::vector<T>& before, const std::vector<T>& after,
                                               const HeckelEdits& edits) {
    const std::size_t newCount = after.size();
    std::vector<std::optional<std::size_t>> source(newCount);  // old index, or none for new
    std::vector<bool> taken(newCount, false);
    std::vector<bool> leaves(before.size(), false);
    for (const int position : edits.insertions) {
        if (position < 0 || std::size_t(position) >= newCount || taken[std::size_t(position)]) {
            return std::nullopt;
        }
        taken[std::size_t(position)] = true;
    }
    for (const auto& [from, to] : edits.moves) {
        if (from < 0 || std::size_t(from) >= before.size() || to < 0 || std::size_t(to) >= newCount ||
            taken[std::size_t(to)] || leaves[std::size_t(from)]) {
            return std::nullopt;
        }
        taken[std::size_t(to)] = true;
        source[std::size_t(to)] = std::size_t(from);
        leaves[std::size_t(from)] = true;
    }
    for (const int position : edits.deletions) {
        if (position < 0 || std::size_t(position) >= before.size() || leaves[std::size_t(position)]) {
            return std::nullopt;
        }
        leaves[std::size_t(position)] = true;
    }
    std::size_t gap = 0;
    for (std::size_t j = 0; j < before.size(); ++j) {
        if (leaves[j]) {
            continue;
        }
        while (gap < newCount && taken[gap]) {
            ++gap;
        }
        if (gap == newCount) {
            return std::nullopt;
        }
        taken[gap] = true;
        source[gap] = j;
    }
    std::vector<T> result;
    result.reserve(newCount);
    for (std::size_t i = 0; i < newCount; ++i) {
        if (!taken[i]) {
            return std::nullopt;
        }
        result.push_back(source[i] ? before[*source[i]] : after[i]);
    }
    return result;
}

}  // namespace plimo::app
