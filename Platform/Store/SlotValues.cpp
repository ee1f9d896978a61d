#include "Platform/Store/SlotValues.hpp"

#include <new>
#include <utility>

namespace plimo {
namespace {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

Value* allocate(std::size_t capacity) { return static_cast<Value*>(::operator new(capacity * sizeof(Value))); }

}  // namespace

void SlotValues::set(std::size_t slot, Value value) {
    const std::uint64_t bit = std::uint64_t{1} << slot;
    const std::size_t count = this->count();
    const std::size_t at = position(slot);
    if (has(slot)) {
        if (!value.isNull()) {
            values_[at] = std::move(value);
            return;
        }
        present_ &= ~bit;
        if (capacityFor(count - 1) != capacityFor(count)) {
            reallocate(count, capacityFor(count - 1), at, npos);
            return;
        }
        for (std::size_t i = at; i + 1 < count; ++i) {
            values_[i] = std::move(values_[i + 1]);
        }
        values_[count - 1].~Value();
        return;
    }
    if (value.isNull()) {
        return;
    }
    present_ |= bit;
    if (capacityFor(count + 1) != capacityFor(count)) {
        reallocate(count, capacityFor(count + 1), npos, at);
    } else {
        new (values_ + count) Value();
        for (std::size_t i = count; i > at; --i) {
            values_[i] = std::move(values_[i - 1]);
        }
    }
    values_[at] = std::move(value);
}

void SlotValues::reallocate(std::size_t count, std::size_t capacity, std::size_t skip, std::size_t gap) {
    Value* moved = capacity == 0 ? nullptr : allocate(capacity);
    std::size_t to = 0;
    for (std::size_t from = 0; from < count; ++from) {
        if (from == skip) {
            continue;
        }
        if (to == gap) {
            new (moved + to++) Value();
        }
        new (moved + to++) Value(std::move(values_[from]));
    }
    if (to == gap) {
        new (moved + to) Value();
    }
    for (std::size_t i = 0; i < count; ++i) {
        values_[i].~Value();
    }
    ::operator delete(values_);
    values_ = moved;
}

void SlotValues::assign(std::span<Value> all) {
    clear();
    std::size_t count = 0;
    for (std::size_t slot = 0; slot < all.size(); ++slot) {
        if (!all[slot].isNull()) {
            present_ |= std::uint64_t{1} << slot;
            ++count;
        }
    }
    if (count == 0) {
        return;
    }
    values_ = allocate(capacityFor(count));
    std::size_t at = 0;
    for (Value& value : all) {
        if (!value.isNull()) {
            new (values_ + at++) Value(std::move(value));
        }
    }
}

void SlotValues::clear() {
    const std::size_t count = this->count();
    for (std::size_t i = 0; i < count; ++i) {
        values_[i].~Value();
    }
    ::operator delete(values_);
    values_ = nullptr;
    present_ = 0;
}

std::vector<Value> SlotValues::dense(std::size_t slots) const {
    std::vector<Value> all;
    all.reserve(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) {
        all.push_back((*this)[slot]);
    }
    return all;
}

}  // namespace plimo
