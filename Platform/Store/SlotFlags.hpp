// One flag per slot of an object: the marks of what changed since the last save.
// Every object a context holds keeps one, so the flags of up to 64 slots live in
// the set itself and only a larger entity's take memory of their own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace plimo {

class SlotFlags {
public:
    SlotFlags() = default;

    std::size_t size() const { return size_; }
    bool operator[](std::size_t slot) const { return ((word(slot) >> (slot % kBits)) & 1U) != 0; }
    void set(std::size_t slot) { word(slot) |= std::uint64_t{1} << (slot % kBits); }

    // `count` flags, none set.
    void assign(std::size_t count) {
        if (count != size_) {
            size_ = count;
            more_ = count > kBits ? std::make_unique<std::uint64_t[]>((count - 1) / kBits) : nullptr;
        } else if (more_) {
            std::fill_n(more_.get(), (count - 1) / kBits, 0);
        }
        first_ = 0;
    }

private:
    static constexpr std::size_t kBits = 64;

    std::uint64_t word(std::size_t slot) const { return slot < kBits ? first_ : more_[slot / kBits - 1]; }
    std::uint64_t& word(std::size_t slot) { return slot < kBits ? first_ : more_[slot / kBits - 1]; }

    std::uint64_t first_ = 0;
    std::unique_ptr<std::uint64_t[]> more_;  // the flags beyond the first 64, when there are any
    std::size_t size_ = 0;
};

}  // namespace plimo
