// The values of one object's slots, holding only those that are not null.
//
// A context keeps every object it holds, and an object leaves many of its optional
// attributes unset (a third of a new item's slots), so an empty slot takes no
// memory: a word of flags says which slots hold a value, and the values sit in slot
// order in one array sized to them. Setting a slot that was empty, or emptying one,
// moves the values after it: a reference from operator[] lasts only until the next
// set() or clear().
//
// Values are moved about as bytes: every kind a Value holds is a scalar or a box of
// one pointer, and nothing points into a Value, so its bytes moved elsewhere are the
// same value (no move constructor, no variant visit per value shifted).
//
// Lives with its object, on its context's queue.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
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
    // Sets `slot` to `value`; a null value empties it. The value moved in is left null.
    void set(std::size_t slot, Value&& value);
    void set(std::size_t slot, const Value& value) { set(slot, Value(value)); }
    // Takes every slot's value from `all` (by slot, nulls included) at once, in one
    // allocation, as a row read from the store does.
    void assign(std::span<Value> all) {
        assignFrom(all.size(), [&](std::size_t slot) -> Value&& { return std::move(all[slot]); });
    }
    // The same from `valueAt(slot)` for slots below `slotCount`, copied or moved as it
    // hands them out: a new object takes its defaults with no array of them between.
    template <typename ValueAt>
    void assignFrom(std::size_t slotCount, ValueAt&& valueAt) {
        clear();
        std::uint64_t present = 0;
        for (std::size_t slot = 0; slot < slotCount; ++slot) {
            if (!valueAt(slot).isNull()) {
                present |= std::uint64_t{1} << slot;
            }
        }
        if (present == 0) {
            return;
        }
        resize(bitCount(present));
        present_ = present;
        std::size_t at = 0;
        for (std::size_t slot = 0; slot < slotCount; ++slot) {
            if (has(slot)) {
                new (values_ + at++) Value(valueAt(slot));
            }
        }
    }
    // Takes a value for each slot whose bit `present` sets, made by `make(slot)` in
    // its place, in slot order: a row read from the store goes in with no array of
    // values between and nothing moved. A null value made leaves its slot empty. When
    // `make` throws, the slots made before keep their values and the rest stay empty.
    template <typename Make>
    void assignPresent(std::uint64_t present, Make&& make) {
        clear();
        if (present == 0) {
            return;
        }
        resize(bitCount(present));
        std::size_t at = 0;
        for (std::uint64_t left = present; left != 0; left &= left - 1) {
            const auto slot = static_cast<std::size_t>(std::countr_zero(left));
            Value* place = new (values_ + at) Value(make(slot));
            if (place->isNull()) {
                place->~Value();
                continue;
            }
            present_ |= std::uint64_t{1} << slot;
            ++at;
        }
    }
    // Empties every slot.
    void clear();
    // Every slot up to `slots`, null ones included.
    std::vector<Value> dense(std::size_t slots) const;

private:
    bool has(std::size_t slot) const { return ((present_ >> slot) & 1U) != 0; }
    // Where the value of `slot` sits (or would sit) in values_.
    std::size_t position(std::size_t slot) const { return bitCount(present_ & ((std::uint64_t{1} << slot) - 1)); }
    std::size_t count() const { return bitCount(present_); }
    // std::popcount is a library call on CPUs not known to have the instruction; this
    // is a dozen plain ones.
    static std::size_t bitCount(std::uint64_t bits) {
        bits -= (bits >> 1) & 0x5555555555555555U;
        bits = (bits & 0x3333333333333333U) + ((bits >> 2) & 0x3333333333333333U);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FU;
        return static_cast<std::size_t>((bits * 0x0101010101010101U) >> 56);
    }
    // Room for `count` values: grows four at a time, and a multiple of four less one,
    // so that the array with the allocator's own word fills its block.
    static std::size_t capacityFor(std::size_t count) { return count == 0 ? 0 : (count + 4) / 4 * 4 - 1; }
    // Gives values_ room for `count` values, keeping the ones it holds (bytes moved,
    // as the allocator may grow or shrink the block where it lies); none when 0.
    void resize(std::size_t count);
    // Moves the values from position `from` up to `count` to start at `to` instead.
    void shift(std::size_t from, std::size_t count, std::size_t to);

    Value* values_ = nullptr;    // count() values, room for capacityFor(count())
    std::uint64_t present_ = 0;  // bit per slot: set when the slot holds a value
};

}  // namespace plimo
