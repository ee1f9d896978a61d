// The value of one stored property: nothing, a Boolean, a 64-bit integer, a double,
// a text, a date, bytes, a map of texts, or the ID of a related object.
//
// Dates are microsecond time points. Null is a value of its own: an optional number
// that is absent differs from 0. Intentionally copyable; a value moved from is null.
//
// A context holds one value per property of every object it keeps, so a value is
// kept small (16 bytes): texts, bytes, maps and object IDs live behind one shared
// pointer.
#pragma once

#include <atomic>
#include <chrono>
#include <compare>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Store/ObjectID.hpp"

namespace plimo {

using Date = std::chrono::sys_time<std::chrono::microseconds>;
using Binary = std::vector<std::uint8_t>;
using StringMap = std::map<std::string, std::string>;

// One heap-held, immutable T shared by every copy (an atomic count, so copies may
// live on several threads): it keeps the rarer, larger kinds out of Value's inline
// storage, and copying a value, as reads and defaults do, allocates nothing. Equal
// when the contents are. Never empty except when moved from, and Value never keeps
// a moved-from one.
template <typename T>
class ValueBox {
public:
    explicit ValueBox(T value) : held_(new Held{std::move(value)}) {}
    ValueBox(const ValueBox& other) noexcept : held_(other.held_) { retain(); }
    ValueBox(ValueBox&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    ValueBox& operator=(const ValueBox& other) noexcept {
        if (held_ != other.held_) {
            release();
            held_ = other.held_;
            retain();
        }
        return *this;
    }
    ValueBox& operator=(ValueBox&& other) noexcept {
        if (this != &other) {
            release();
            held_ = std::exchange(other.held_, nullptr);
        }
        return *this;
    }
    ~ValueBox() { release(); }

    const T& get() const { return held_->value; }
    friend bool operator==(const ValueBox& a, const ValueBox& b) {
        return a.held_ == b.held_ || a.held_->value == b.held_->value;
    }

private:
    struct Held {
        T value;
        std::atomic<std::uint32_t> references{1};
    };

    void retain() const {
        if (held_ != nullptr) {
            held_->references.fetch_add(1, std::memory_order_relaxed);
        }
    }
    void release() {
        if (held_ != nullptr && held_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete held_;
        }
        held_ = nullptr;
    }

    Held* held_;
};

class Value {
public:
    enum class Kind { null, boolean, integer, real, text, date, binary, stringMap, objectID };

    Value() = default;
    Value(std::nullptr_t) {}  // NOLINT: implicit by design, as are the ones below
    Value(bool value) : storage_(value) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) Value(I value) : storage_(static_cast<std::int64_t>(value)) {}
    Value(double value) : storage_(value) {}
    Value(float value) : storage_(static_cast<double>(value)) {}
    Value(std::string value) : storage_(ValueBox<std::string>(std::move(value))) {}
    Value(std::string_view value) : storage_(ValueBox<std::string>(std::string(value))) {}
    Value(const char* value) : storage_(ValueBox<std::string>(std::string(value))) {}
    Value(Date value) : storage_(value) {}
    Value(Binary value) : storage_(ValueBox<Binary>(std::move(value))) {}
    Value(StringMap value) : storage_(ValueBox<StringMap>(std::move(value))) {}
    Value(ObjectID value) : storage_(ValueBox<ObjectID>(value)) {}

    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
    // The source is left null, never holding an emptied box.
    Value(Value&& other) noexcept : storage_(std::move(other.storage_)) { other.storage_.emplace<0>(); }
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            storage_ = std::move(other.storage_);
            other.storage_.emplace<0>();
        }
        return *this;
    }
    ~Value() = default;

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return storage_.index() == 0; }
    // True for Booleans, integers and doubles, which compare with each other by value.
    bool isNumber() const {
        const Kind k = kind();
        return k == Kind::boolean || k == Kind::integer || k == Kind::real;
    }

    // Each returns nullptr when the value is of another kind.
    const bool* boolean() const { return std::get_if<bool>(&storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const std::string* text() const { return boxed<std::string>(); }
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Binary* binary() const { return boxed<Binary>(); }
    const StringMap* stringMap() const { return boxed<StringMap>(); }
    const ObjectID* objectID() const { return boxed<ObjectID>(); }

    // A number as a 64-bit integer (a double is truncated toward zero, saturating;
    // NaN gives 0) or as a double; 0 for every other kind.
    std::int64_t toInt64() const;
    double toDouble() const;

    // Values of the same kind are equal when their contents are; numbers compare by
    // value across their kinds (true == 1 == 1.0). Null equals only null.
    friend bool operator==(const Value& a, const Value& b);

    // Total order for sorting: null first, then numbers by value, texts by bytes,
    // dates, bytes, maps and IDs; values of different kinds order by kind.
    friend std::weak_ordering compareForSort(const Value& a, const Value& b);

    // A short readable form for logs and test messages ("null", "42", "\"text\"").
    std::string description() const;

    // One null value for the whole program, for readers that hand out a reference to
    // a value they do not hold.
    static const Value& null();

private:
    template <typename T>
    const T* boxed() const {
        const auto* box = std::get_if<ValueBox<T>>(&storage_);
        return box != nullptr ? &box->get() : nullptr;
    }

    // In the order of Kind.
    std::variant<std::monostate, bool, std::int64_t, double, ValueBox<std::string>, Date, ValueBox<Binary>,
                 ValueBox<StringMap>, ValueBox<ObjectID>>
        storage_;
};
static_assert(sizeof(Value) == 16);

// Microseconds since 1970 and back, the form dates take in the store file.
inline std::int64_t toMicroseconds(Date date) { return date.time_since_epoch().count(); }
inline Date dateFromMicroseconds(std::int64_t microseconds) { return Date(std::chrono::microseconds(microseconds)); }

}  // namespace plimo
