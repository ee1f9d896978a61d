// The values of one object's slots, holding only those that are not null.
//
// A context keeps every object it holds, and an object leaves many of its optional
// attributes unset (a third of a new item's slots), so an empty slot takes no
// memory: a word of flags says which slots hold a value, and the values sit in slot
// order in one array sized to them. Setting a slot that was empty, or emptying one,
// moves the values after it: a reference from operator[] lasts only until the next
// set() or clear().
//
// Lives with its object, on its context's queue.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Platform/Store/SlotFlags.hpp"
#include "Platform/Store/Value.hpp"

namespace plimo {

class SlotValues {
public:
    SlotValues() = default;
    ~SlotValues() { clear(); }
    SlotValues(const SlotValues&) = delete;
    SlotValues& operator=(const SlotValues&) = delete;

    // The value of `slot` (< kMaxSlots); a null value when it holds none.
    const Value& operator[](std::size_t slot) const { return has(slot) ? values_[position(slot)] : Value::null(); }
    // Sets `slot` to `value`; a null value empties it.
    void set(std::size_t slot, Value value);
    // Takes every slot's value from `all` (by slot, nulls included) at once, in one
    // allocation, as a row read from the store does.
    void assign(std::span<Value> all);
    // Empties every slot.
    void clear();
    // Every slot up to `slots`, null ones included.
    std::vector<Value> dense(std::size_t slots) const;

private:
    bool has(std::size_t slot) const { return ((present_ >> slot) & 1U) != 0; }
    // Where the value of `slot` sits (or would sit) in values_.
    std::size_t position(std::size_t slot) const {
        return static_cast<std::size_t>(std::popcount(present_ & ((std::uint64_t{1} << slot) - 1)));
    }
    std::size_t count() const { return static_cast<std::size_t>(std::popcount(present_)); }
    // Room for `count` values: grows four at a time, and a multiple of four less one,
    // so that the array with the allocator's own word fills its block.
    static std::size_t capacityFor(std::size_t count) { return count == 0 ? 0 : (count + 4) / 4 * 4 - 1; }
    // Moves the `count` values into an array of room `capacity` (none when 0), leaving
    // out position `skip` of the old array, or a null value at position `gap` of the
    // new one (npos: neither).
    void reallocate(std::size_t count, std::size_t capacity, std::size_t skip, std::size_t gap);

    Value* values_ = nullptr;    // count() values, room for capacityFor(count())
    std::uint64_t present_ = 0;  // bit per slot: set when the slot holds a value
};

}  // namespace plimo
