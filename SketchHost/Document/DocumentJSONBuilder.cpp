/*
 * Takes the parser's callbacks one by one and grows the tree in place. open_ holds the containers
 * still being filled, innermost last, and place() stores each value into that last one; inside an
 * object, key() must first point keyed_ at the slot. Memory is charged through count() before the
 * storing it pays for, so a document over its budget stops while it is being read.
 */
#include "SketchHost/Document/DocumentJSONBuilder.hpp"

#include <optional>
#include <utility>

namespace sk {
namespace {

// What the estimate charges: each heap block its size plus the allocator's own
// header, each container slot twice (a growing vector holds up to twice what it
// uses), and text past the short-string buffer once more.
constexpr std::size_t kBlockOverhead = 16;
constexpr std::size_t kShortString = 15;
constexpr std::size_t kArraySlot = 2 * sizeof(nlohmann::ordered_json);
constexpr std::size_t kObjectSlot = 2 * sizeof(std::pair<const std::string, nlohmann::ordered_json>);
constexpr std::size_t kContainerBlock = sizeof(std::vector<int>) + kBlockOverhead;
constexpr std::size_t kStringBlock = sizeof(std::string) + kBlockOverhead;
// An object's keys go into a hash table from this many on.
constexpr std::size_t kIndexedKeys = 16;

// A text of 15 characters costs nothing extra; one of 20 costs 20 + 1 + 16 = 37 bytes, the 1 being
// its terminator.
std::size_t textBytes(const std::string& text) {
    return text.size() > kShortString ? text.size() + 1 + kBlockOverhead : 0;
}

}  // namespace

DocumentJSONBuilder::DocumentJSONBuilder(Json& root, DocumentBudget& budget) : root_(root), budget_(budget) {}

DocumentJSONBuilder::~DocumentJSONBuilder() = default;

void DocumentJSONBuilder::count(std::size_t bytes) {
    // Each charge adds one, and reaching the limit exactly still passes. For [1, "a"] the count
    // ends at 4: one for the array, one for the number's slot, and two for the string, its block
    // and its slot.
    if (++budget_.values > budget_.maxValues) {
        throw DocumentTooLarge("more than " + std::to_string(budget_.maxValues) + " JSON values");
    }
    budget_.bytes += bytes;
    if (budget_.bytes > budget_.maxBytes) {
        throw DocumentTooLarge("JSON that would take more than " + std::to_string(budget_.maxBytes >> 20) +
                               " MB of memory");
    }
}

bool DocumentJSONBuilder::openContainer(Json&& empty) {
    // With maxDepth 2, [[1]] passes and the third bracket of [[[1]]] throws.
    if (static_cast<int>(open_.size()) >= budget_.maxDepth) {
        throw DocumentTooLarge("JSON nested deeper than " + std::to_string(budget_.maxDepth) + " levels");
    }
    count(kContainerBlock);
    // place() must run before the push, while the last open entry is still the parent. The stored
    // pointer stays good because only the innermost container gains entries, so the parent's list
    // cannot reallocate until this one has closed.
    open_.push_back({place(std::move(empty)), nullptr});
    return true;
}

DocumentJSONBuilder::Json* DocumentJSONBuilder::place(Json&& value) {
    if (open_.empty()) {
        root_ = std::move(value);
        return &root_;
    }
    Json& container = *open_.back().container;
    if (container.is_array()) {
        count(kArraySlot);
        container.get_ref<Json::array_t&>().push_back(std::move(value));
        return &container.get_ref<Json::array_t&>().back();
    }
    // The key counted the slot.
    *keyed_ = std::move(value);
    return keyed_;
}

bool DocumentJSONBuilder::null() {
    place(nullptr);
    return true;
}

bool DocumentJSONBuilder::boolean(bool value) {
    place(value);
    return true;
}

bool DocumentJSONBuilder::number_integer(std::int64_t value) {
    place(value);
    return true;
}

bool DocumentJSONBuilder::number_unsigned(std::uint64_t value) {
    place(value);
    return true;
}

bool DocumentJSONBuilder::number_float(double value, const std::string&) {
    place(value);
    return true;
}

bool DocumentJSONBuilder::string(std::string& value) {
    // Charged before the move, which may leave the text empty.
    count(kStringBlock + textBytes(value));
    place(std::move(value));
    return true;
}

bool DocumentJSONBuilder::binary(Json::binary_t& value) {
    count(kStringBlock + value.size());
    place(Json::binary(std::move(value)));
    return true;
}

bool DocumentJSONBuilder::start_object(std::size_t) { return openContainer(Json::object()); }

bool DocumentJSONBuilder::key(std::string& value) {
    Open& object = open_.back();
    auto& entries = object.container->get_ref<Json::object_t&>();
    // Entries go straight into the ordered object's list: its own insertion would
    // look through every key first.
    using Entries = Json::object_t::Container;
    Entries& list = entries;
    // The first 16 keys are found by scanning; the next one builds the table. It maps to
    // positions, not addresses, because the list may reallocate as it grows.
    if (object.keys == nullptr && list.size() >= kIndexedKeys) {
        object.keys = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < list.size(); ++i) {
            object.keys->emplace(list[i].first, i);
        }
    }
    std::optional<std::size_t> existing;
    if (object.keys != nullptr) {
        if (const auto found = object.keys->find(value); found != object.keys->end()) {
            existing = found->second;
        }
    } else {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].first == value) {
                existing = i;
                break;
            }
        }
    }
    if (existing) {
        // A repeated key reuses its slot and adds no charge of its own: in {"a": 1, "a": 2} the
        // second value overwrites the first in place.
        keyed_ = &list[*existing].second;
        return true;
    }
    // Once the table exists, a key is charged twice, since its text is kept both there and in the
    // list.
    count(kObjectSlot + textBytes(value) + (object.keys != nullptr ? textBytes(value) + kObjectSlot : 0));
    if (object.keys != nullptr) {
        // Must come before the entry is added: list.size() is the position the entry is about to
        // take, and the move below gives up the text.
        object.keys->emplace(value, list.size());
    }
    list.emplace_back(std::move(value), nullptr);
    keyed_ = &list.back().second;
    return true;
}

bool DocumentJSONBuilder::end_object() {
    // Only the bookkeeping and its key table go; the object already sits in the tree.
    open_.pop_back();
    return true;
}

bool DocumentJSONBuilder::start_array(std::size_t) { return openContainer(Json::array()); }

bool DocumentJSONBuilder::end_array() {
    open_.pop_back();
    return true;
}

bool DocumentJSONBuilder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    // Returning false ends the parse, and what was built so far stays in the root. A passed limit
    // leaves by exception instead and does not set this text.
    error_ = error.what();
    return false;
}

}  // namespace sk
