/*
 * Converts, compares, orders and prints stored values. Equality and sorting send numbers through
 * the same comparison, so a Boolean, an integer and a double meet by value, while other kinds
 * compare only with their own kind. Sorting first ranks the kinds and looks at contents only when
 * the ranks agree.
 */
#include "Platform/Store/Value.hpp"

#include <cmath>
#include <cstring>
#include <limits>

namespace plimo {
namespace {

// Numbers compare by value whatever their kind; two integers exactly, anything
// with a double as doubles.
std::partial_ordering compareNumbers(const Value& a, const Value& b) {
    const bool aIsReal = a.kind() == Value::Kind::real;
    const bool bIsReal = b.kind() == Value::Kind::real;
    // Integers skip the conversion to double, which would make 2^53 and 2^53 + 1 look equal.
    // Booleans count as 0 or 1 here.
    if (!aIsReal && !bIsReal) {
        return a.toInt64() <=> b.toInt64();
    }
    return a.toDouble() <=> b.toDouble();
}

int kindRank(Value::Kind kind) {
    switch (kind) {
    case Value::Kind::null: return 0;
    // The three number kinds share a rank, so that sorting mixes them by value: false, 0.5, true,
    // 2.
    case Value::Kind::boolean:
    case Value::Kind::integer:
    case Value::Kind::real: return 1;
    case Value::Kind::text: return 2;
    case Value::Kind::date: return 3;
    case Value::Kind::binary: return 4;
    case Value::Kind::stringMap: return 5;
    case Value::Kind::objectID: return 6;
    }
    return 7;
}

std::weak_ordering bytesOrder(const void* a, std::size_t aSize, const void* b, std::size_t bSize) {
    // Bytes compare as unsigned, and the length decides only when the shorter is a prefix of the
    // longer: "ab" comes before "abc".
    const int result = std::memcmp(a, b, std::min(aSize, bSize));
    if (result != 0) {
        return result < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return aSize <=> bSize;
}

}  // namespace

std::int64_t Value::toInt64() const {
    switch (kind()) {
    case Kind::boolean: return *boolean() ? 1 : 0;
    case Kind::integer: return *integer();
    case Kind::real: {
        const double value = *real();
        // NaN fails both range checks below, so it must be caught before the cast, which is
        // undefined for it.
        if (std::isnan(value)) {
            return 0;
        }
        // The literal rounds to 2^63 as a double, one more than the largest integer, so equality
        // has to saturate too. The lower limit, -2^63, is exact.
        if (value >= 9223372036854775807.0) {
            return std::numeric_limits<std::int64_t>::max();
        }
        if (value <= -9223372036854775808.0) {
            return std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(value);
    }
    default: return 0;
    }
}

double Value::toDouble() const {
    switch (kind()) {
    case Kind::boolean: return *boolean() ? 1.0 : 0.0;
    case Kind::integer: return static_cast<double>(*integer());
    case Kind::real: return *real();
    default: return 0.0;
    }
}

bool operator==(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        // NaN is unordered, so it equals no number, itself included.
        return compareNumbers(a, b) == std::partial_ordering::equivalent;
    }
    // The variants compare the kind first, so a date never equals an integer with the same count.
    return a.storage_ == b.storage_;
}

std::weak_ordering compareForSort(const Value& a, const Value& b) {
    const int aRank = kindRank(a.kind());
    const int bRank = kindRank(b.kind());
    if (aRank != bRank) {
        return aRank <=> bRank;
    }
    // Only numbers share a rank, so in the other cases b has the kind of a and its accessor is not
    // null.
    switch (a.kind()) {
    case Value::Kind::null: return std::weak_ordering::equivalent;
    case Value::Kind::boolean:
    case Value::Kind::integer:
    case Value::Kind::real: {
        const std::partial_ordering order = compareNumbers(a, b);
        if (order == std::partial_ordering::less) {
            return std::weak_ordering::less;
        }
        if (order == std::partial_ordering::greater) {
            return std::weak_ordering::greater;
        }
        return std::weak_ordering::equivalent;  // equal, or NaN on either side
    }
    case Value::Kind::text: return bytesOrder(a.text()->data(), a.text()->size(), b.text()->data(), b.text()->size());
    case Value::Kind::date: return *a.date() <=> *b.date();
    case Value::Kind::binary:
        return bytesOrder(a.binary()->data(), a.binary()->size(), b.binary()->data(), b.binary()->size());
    case Value::Kind::stringMap: {
        // Maps compare entry by entry in key order, key before value: {"a": "2"} comes before
        // {"b": "1"}.
        const auto order = *a.stringMap() <=> *b.stringMap();
        return order < 0 ? std::weak_ordering::less
                         : (order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
    }
    case Value::Kind::objectID: return *a.objectID() <=> *b.objectID();
    }
    return std::weak_ordering::equivalent;
}

const Value& Value::null() {
    // Initialized once, even with several threads calling, and the reference stays valid until the
    // program exits.
    static const Value none;
    return none;
}

std::string Value::description() const {
    switch (kind()) {
    case Kind::null: return "null";
    case Kind::boolean: return *boolean() ? "true" : "false";
    case Kind::integer: return std::to_string(*integer());
    // Prints six decimals, so 1.5 gives 1.500000 and very small numbers show as zero.
    case Kind::real: return std::to_string(*real());
    case Kind::text: return "\"" + *text() + "\"";
    case Kind::date: return "date(" + std::to_string(toMicroseconds(*date())) + "us)";
    case Kind::binary: return "bytes(" + std::to_string(binary()->size()) + ")";
    case Kind::stringMap: return "map(" + std::to_string(stringMap()->size()) + ")";
    case Kind::objectID: {
        const ObjectID id = *objectID();
        return "object(" + std::to_string(id.entityIndex()) + "/" + std::to_string(id.key()) + ")";
    }
    }
    return "?";
}

}  // namespace plimo
