#include "Platform/Store/SlotValues.hpp"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <variant>

namespace plimo {

static_assert(alignof(Value) <= alignof(std::max_align_t));

// Values move about here as bytes (memmove, realloc), which a variant does not promise
// in general. It holds while each kind a Value holds stays the same value with its
// bytes elsewhere (a scalar, or a box: one owning pointer that nothing points back
// to), and the variant keeps only that kind and its index inline: at 16 bytes there is
// no room for more, such as a pointer into itself, nor for a kind such as std::string
// or std::shared_ptr held in place. A new kind of Value joins the lists below.
namespace {

template <typename... Kinds>
constexpr bool scalars() {
    return (std::is_trivially_copyable_v<Kinds> && ...);
}
template <typename... Boxed>
constexpr bool boxes() {
    return ((sizeof(ValueBox<Boxed>) == sizeof(void*)) && ...);
}

}  // namespace

static_assert(scalars<std::monostate, bool, std::int64_t, double, Date>());
static_assert(boxes<std::string, Binary, StringMap, ObjectID>());
static_assert(sizeof(Value) == 2 * sizeof(void*) && static_cast<int>(Value::Kind::objectID) == 8);
static_assert(std::is_nothrow_move_constructible_v<Value>);

void SlotValues::set(std::size_t slot, Value&& value) {
    const std::uint64_t bit = std::uint64_t{1} << slot;
    const std::size_t count = this->count();
    const std::size_t at = position(slot);
    if (has(slot)) {
        if (!value.isNull()) {
            values_[at] = std::move(value);
            return;
        }
        values_[at].~Value();
        shift(at + 1, count, at);
        present_ &= ~bit;
        if (capacityFor(count - 1) != capacityFor(count)) {
            resize(count - 1);
        }
        return;
    }
    if (value.isNull()) {
        return;
    }
    if (capacityFor(count + 1) != capacityFor(count)) {
        resize(count + 1);
    }
    shift(at, count, at + 1);
    // Taken over as bytes, as the values shifted are, and the source made null in
    // place: no move through the variant.
    std::memcpy(static_cast<void*>(values_ + at), static_cast<const void*>(&value), sizeof(Value));
    new (&value) Value();
    present_ |= bit;
}

void SlotValues::resize(std::size_t count) {
    const std::size_t capacity = capacityFor(count);
    if (capacity == 0) {
        std::free(values_);
        values_ = nullptr;
        return;
    }
    void* moved = std::realloc(values_, capacity * sizeof(Value));
    if (moved == nullptr) {
        throw std::bad_alloc();
    }
    values_ = static_cast<Value*>(moved);
}

void SlotValues::shift(std::size_t from, std::size_t count, std::size_t to) {
    if (from < count) {
        std::memmove(static_cast<void*>(values_ + to), static_cast<const void*>(values_ + from),
                     (count - from) * sizeof(Value));
    }
}

void SlotValues::clear() {
    const std::size_t count = this->count();
    for (std::size_t i = 0; i < count; ++i) {
        values_[i].~Value();
    }
    std::free(values_);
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
