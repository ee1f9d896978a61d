// An array that several threads share, guarded by a serial queue of its own
// (labelled "DispatchArrayAccess", one per instance).
//
// Any thread. Writes that return nothing are queued and return at once; reads,
// modify(), remove() and compactMap() wait for their turn on the queue. Blocks run
// in the order they were submitted, so a thread's read sees its own earlier
// writes, and a read sees every write that other threads submitted before it.
// Results are copies: the array itself is never handed out.
//
// Indexes must lie inside the array when the block that uses them runs (for a
// queued set(), when it runs, not when it is called); an index outside is a
// programming error and stops the program, as for a plain array.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <type_traits>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Utilities/QueueGuarded.hpp"

namespace plimo {

template <typename Element>
class DispatchArray {
public:
    explicit DispatchArray(std::vector<Element> contents = {}) : array_("DispatchArrayAccess", std::move(contents)) {}

    // The element at `index`.
    Element get(std::size_t index) const {
        return array_.read([&](const Array& array) { return array[checked(array, index)]; });
    }

    // Queued: replaces the element at `index`.
    void set(std::size_t index, Element element) {
        array_.updateLater([index, element = std::move(element)](Array& array) mutable {
            array[checked(array, index)] = std::move(element);
        });
    }

    // Calls `mutation` on the element at `index`, read and write-back in one step
    // on the queue. `mutation` runs on the queue: keep it short.
    template <typename F>
    requires std::invocable<F&, Element&>
    void modify(std::size_t index, F&& mutation) {
        array_.update([&](Array& array) { mutation(array[checked(array, index)]); });
    }

    // Removes the element at `at`, moving the later ones down, and returns it.
    Element remove(std::size_t at) {
        return array_.update([&](Array& array) {
            const auto position = array.begin() + static_cast<std::ptrdiff_t>(checked(array, at));
            Element removed = std::move(*position);
            array.erase(position);
            return removed;
        });
    }

    // Queued: empties the array and frees its storage.
    void removeAll() {
        array_.updateLater([](Array& array) { array = Array(); });
    }

    // Queued: appends `element` at the end.
    void append(Element element) {
        array_.updateLater(
            [element = std::move(element)](Array& array) mutable { array.push_back(std::move(element)); });
    }

    // Queued: appends the elements of `contentsOf` in their order, as they are at
    // the call (a later change of the caller's sequence changes nothing here).
    template <std::ranges::input_range Sequence>
    requires(std::convertible_to<std::ranges::range_reference_t<Sequence>, Element> &&
             !std::convertible_to<Sequence, Element>) void append(Sequence&& contentsOf) {
        Array captured;
        for (auto&& element : contentsOf) {
            captured.push_back(element);
        }
        array_.updateLater([captured = std::move(captured)](Array& array) mutable {
            array.insert(array.end(), std::make_move_iterator(captured.begin()),
                         std::make_move_iterator(captured.end()));
        });
    }

    // Applies `transform` (element → std::optional of a result) to every element in
    // order, in one block on the queue, and returns the results that are not none,
    // in that order. What `transform` throws ends the walk and is rethrown here,
    // with no partial result.
    template <typename F, typename Result = typename std::invoke_result_t<F&, const Element&>::value_type>
    requires std::same_as<std::invoke_result_t<F&, const Element&>, std::optional<Result>> std::vector<Result>
    compactMap(F&& transform)
    const {
        return array_.read([&](const Array& array) {
            std::vector<Result> results;
            for (const Element& element : array) {
                if (std::optional<Result> result = transform(element)) {
                    results.push_back(std::move(*result));
                }
            }
            return results;
        });
    }

    std::size_t count() const {
        return array_.read([](const Array& array) { return array.size(); });
    }

private:
    using Array = std::vector<Element>;

    static std::size_t checked(const Array& array, std::size_t index) {
        if (index >= array.size()) {
            fatal("DispatchArray index out of range");
        }
        return index;
    }

    QueueGuarded<Array> array_;
};

}  // namespace plimo
