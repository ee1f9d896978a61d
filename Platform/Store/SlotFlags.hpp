// One flag per slot of an object: the marks of what changed since the last save.
// Every object a context holds keeps one, and an entity has at most kMaxSlots slots
// (the model checks), so the flags are one word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plimo {

// The most attributes and to-one relationships one entity may have.
inline constexpr std::size_t kMaxSlots = 64;

class SlotFlags {
public:
    SlotFlags() = default;

    bool operator[](std::size_t slot) const { return ((bits_ >> slot) & 1U) != 0; }
    void set(std::size_t slot) { bits_ |= std::uint64_t{1} << slot; }
    void clear() { bits_ = 0; }

private:
    std::uint64_t bits_ = 0;
};

}  // namespace plimo
