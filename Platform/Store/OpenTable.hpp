// A hash table in one array, with no node per entry: the store keeps one entry for
// every object a context holds (its identity map, its lists of unsaved objects, the
// members of a loaded to-many), so an entry costs its own size and a share of empty
// slots, not a node and a bucket.
//
// `Entry` is empty when it converts to false (a zero key, a null pointer) and is
// never stored empty; `KeyOf` gives the 64-bit key of a stored entry, unique in the
// table. Open addressing with linear probing, at most four fifths full; an erase
// shifts the entries after it back, so no erased marks pile up under many inserts
// and deletes. Iteration order is unspecified and changes as the table does.
//
// Not thread-safe; lives with its owner.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace plimo {

template <typename Entry, typename KeyOf>
class OpenTable {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry*;
        using reference = const Entry&;

        Iterator() = default;
        Iterator(const Entry* at, const Entry* end) : at_(at), end_(end) { skipEmpty(); }
        const Entry& operator*() const { return *at_; }
        const Entry* operator->() const { return at_; }
        Iterator& operator++() {
            ++at_;
            skipEmpty();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

    private:
        void skipEmpty() {
            while (at_ != end_ && !*at_) {
                ++at_;
            }
        }
        const Entry* at_ = nullptr;
        const Entry* end_ = nullptr;
    };

    OpenTable() = default;
    // The table moved from is left empty and usable.
    OpenTable(OpenTable&& other) noexcept
        : slots_(std::move(other.slots_)),
          capacity_(std::exchange(other.capacity_, 0)),
          size_(std::exchange(other.size_, 0)),
          shift_(std::exchange(other.shift_, 64)) {}
    // The entries held before go last, once the table is whole again: an entry's
    // destructor (an object's last owner) may look the table up.
    OpenTable& operator=(OpenTable&& other) noexcept {
        OpenTable before(std::move(*this));
        slots_ = std::move(other.slots_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        shift_ = std::exchange(other.shift_, 64);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Iterator begin() const { return Iterator(slots_.get(), slots_.get() + capacity_); }
    Iterator end() const { return Iterator(slots_.get() + capacity_, slots_.get() + capacity_); }

    // The entry of `key`, or nullptr.
    const Entry* find(std::uint64_t key) const {
        if (size_ == 0) {
            return nullptr;
        }
        const Entry& found = slots_[slotOf(key)];
        return found ? &found : nullptr;
    }
    bool contains(std::uint64_t key) const { return find(key) != nullptr; }

    // Adds `entry` (not empty); false, leaving the table as it was, when an entry of
    // its key is there already.
    bool insert(Entry entry) {
        if (tooFull(size_ + 1, capacity_)) {
            std::size_t capacity = capacity_ == 0 ? kSmallest : capacity_;
            while (tooFull(size_ + 1, capacity)) {
                capacity *= 2;
            }
            rehash(capacity);
        }
        Entry& slot = slots_[slotOf(KeyOf{}(entry))];
        if (slot) {
            return false;
        }
        slot = std::move(entry);
        ++size_;
        return true;
    }

    // Takes out the entry of `key` and hands it over; an empty entry when there is none.
    Entry extract(std::uint64_t key) {
        if (size_ == 0) {
            return Entry();
        }
        std::size_t hole = slotOf(key);
        Entry taken = std::exchange(slots_[hole], Entry());
        if (!taken) {
            return taken;
        }
        --size_;
        // Close the gap: an entry further along the run moves back into the hole
        // unless its own home lies after the hole.
        const std::size_t mask = capacity_ - 1;
        for (std::size_t next = (hole + 1) & mask; slots_[next]; next = (next + 1) & mask) {
            const std::size_t home = homeOf(KeyOf{}(slots_[next]));
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                slots_[hole] = std::exchange(slots_[next], Entry());
                hole = next;
            }
        }
        return taken;
    }
    bool erase(std::uint64_t key) { return static_cast<bool>(extract(key)); }

    // The same, given what KeyOf takes (a row key, an object's address).
    template <typename Probe>
    requires std::is_invocable_v<KeyOf, const Probe&>
    bool contains(const Probe& probe) const { return contains(KeyOf{}(probe)); }
    template <typename Probe>
    requires std::is_invocable_v<KeyOf, const Probe&>
    bool erase(const Probe& probe) { return erase(KeyOf{}(probe)); }

    void clear() { *this = OpenTable(); }

private:
    static constexpr std::size_t kSmallest = 8;

    static bool tooFull(std::size_t used, std::size_t capacity) { return used * 5 > capacity * 4; }

    // Keys often come in runs (rows numbered one after another, objects allocated
    // side by side): Fibonacci hashing spreads a run evenly over the table.
    std::size_t homeOf(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    // The slot that holds `key`, or the empty slot where its run ends.
    std::size_t slotOf(std::uint64_t key) const {
        const std::size_t mask = capacity_ - 1;
        std::size_t slot = homeOf(key);
        while (slots_[slot] && KeyOf{}(slots_[slot]) != key) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    void rehash(std::size_t capacity) {
        std::unique_ptr<Entry[]> old = std::exchange(slots_, std::make_unique<Entry[]>(capacity));
        const std::size_t oldCapacity = std::exchange(capacity_, capacity);
        shift_ = 64 - std::countr_zero(capacity);
        for (std::size_t i = 0; i < oldCapacity; ++i) {
            if (old[i]) {
                slots_[slotOf(KeyOf{}(old[i]))] = std::move(old[i]);
            }
        }
    }

    std::unique_ptr<Entry[]> slots_;
    std::size_t capacity_ = 0;  // a power of two, or 0 before the first insert
    std::size_t size_ = 0;
    int shift_ = 64;  // 64 - log2(capacity_)
};

// A set of row keys (permanent ones positive, temporary ones negative; never 0).
struct RowKeyOf {
    std::uint64_t operator()(std::int64_t key) const { return static_cast<std::uint64_t>(key); }
};
using KeySet = OpenTable<std::int64_t, RowKeyOf>;

// A set of objects by address.
template <typename T>
struct AddressOf {
    std::uint64_t operator()(T* object) const { return reinterpret_cast<std::uintptr_t>(object); }
};
template <typename T>
using PointerSet = OpenTable<T*, AddressOf<T>>;

}  // namespace plimo
