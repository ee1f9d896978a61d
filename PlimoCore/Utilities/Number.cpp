/*
 * Implements a tagged union: the factories set kind_ together with the matching member of value_,
 * and the readers switch on kind_ so that they touch only that member. Narrow integer conversions
 * build on intValue(), and arithmetic goes through it too, so its results are integers whatever
 * the source kind. Comparison turns Booleans into integers, then picks a method for each pair of
 * kinds that avoids lossy conversion.
 */
#include "PlimoCore/Utilities/Number.hpp"

#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {
namespace {

// Exact order of a double and an integer: converting the integer to double
// would round values above 2^53 and call different numbers equal.
template <typename Integer>
std::partial_ordering compareExactly(double real, Integer integer) {
    // Bounds of the integer type as doubles; both are powers of two, so exact.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::lowest());
    // The maximum of a 64-bit type has no exact double, so the bound one above it is built from
    // half: for std::int64_t, max / 2 + 1 is 2^62, and doubling gives 2^63.
    constexpr double highestPlusOne = static_cast<double>(std::numeric_limits<Integer>::max() / 2 + 1) * 2.0;
    if (std::isnan(real)) {
        return std::partial_ordering::unordered;
    }
    // This test and the next settle the infinities and keep the cast below within the integer's
    // range, outside which it would be undefined.
    if (real >= highestPlusOne) {
        return std::partial_ordering::greater;
    }
    if (real < lowest) {
        return std::partial_ordering::less;
    }
    const double whole = std::trunc(real);
    const auto wholeInteger = static_cast<Integer>(whole);
    // Differing whole parts already give the order: 3.5 against 4 compares 3 with 4 and is less.
    // When they match, the dropped fraction decides, so -2.5 against -2 is less.
    if (wholeInteger != integer) {
        return wholeInteger <=> integer;
    }
    return real <=> whole;  // the fraction decides
}

}  // namespace

Number Number::boolean(bool value) {
    Number number;
    number.kind_ = Kind::boolean;
    // Assigning the member also makes it the active one, in place of the integer 0 a default
    // Number starts with.
    number.value_.boolean = value;
    return number;
}

Number Number::integer(std::int64_t value) {
    Number number;
    number.kind_ = Kind::integer;
    number.value_.integer = value;
    return number;
}

Number Number::unsignedInteger(std::uint64_t value) {
    Number number;
    number.kind_ = Kind::unsignedInteger;
    number.value_.unsignedInteger = value;
    return number;
}

Number Number::real(double value) {
    Number number;
    number.kind_ = Kind::real;
    number.value_.real = value;
    return number;
}

bool Number::boolValue() const {
    switch (kind_) {
    case Kind::boolean: return value_.boolean;
    case Kind::integer: return value_.integer != 0;
    case Kind::unsignedInteger: return value_.unsignedInteger != 0;
    case Kind::real: return value_.real != 0;
    }
    fatal("Number kind out of range");
}

double Number::doubleValue() const {
    switch (kind_) {
    case Kind::boolean: return value_.boolean ? 1.0 : 0.0;
    case Kind::integer: return static_cast<double>(value_.integer);
    case Kind::unsignedInteger: return static_cast<double>(value_.unsignedInteger);
    case Kind::real: return value_.real;
    }
    fatal("Number kind out of range");
}

float Number::floatValue() const {
    switch (kind_) {
    case Kind::boolean: return value_.boolean ? 1.0f : 0.0f;
    // Straight from the integer, so that it is rounded once.
    case Kind::integer: return static_cast<float>(value_.integer);
    case Kind::unsignedInteger: return static_cast<float>(value_.unsignedInteger);
    case Kind::real: return static_cast<float>(value_.real);
    }
    fatal("Number kind out of range");
}

std::int64_t Number::intValue() const {
    switch (kind_) {
    case Kind::boolean: return value_.boolean ? 1 : 0;
    case Kind::integer: return value_.integer;
    // Values above 2^63 - 1 become 2^63 - 1 instead of wrapping to negative numbers.
    case Kind::unsignedInteger: return saturatingCast<std::int64_t>(value_.unsignedInteger);
    case Kind::real: return saturatingCast<std::int64_t>(value_.real);
    }
    fatal("Number kind out of range");
}

std::int32_t Number::int32Value() const {
    if (kind_ == Kind::unsignedInteger) {
        return saturatingCast<std::int32_t>(value_.unsignedInteger);
    }
    // Saturating twice gives the same answer as once: a real of 1e20 becomes 2^63 - 1 here, then
    // 2147483647.
    return saturatingCast<std::int32_t>(intValue());
}

std::int16_t Number::int16Value() const {
    if (kind_ == Kind::unsignedInteger) {
        return saturatingCast<std::int16_t>(value_.unsignedInteger);
    }
    // A real of -40000.7 is first truncated to -40000, then clamped to -32768.
    return saturatingCast<std::int16_t>(intValue());
}

std::string Number::description() const {
    switch (kind_) {
    case Kind::boolean: return value_.boolean ? "1" : "0";
    case Kind::integer: return std::to_string(value_.integer);
    case Kind::unsignedInteger: return std::to_string(value_.unsignedInteger);
    case Kind::real: {
        std::string text = formatShortest(value_.real);
        // A boxed real prints like an integer when it holds one ("7", not "7.0").
        constexpr std::string_view kIntegralSuffix = ".0";
        // Exponent forms and non-finite texts do not end this way and pass unchanged. Either zero
        // arrives as "0.0" and leaves as "0".
        if (text.ends_with(kIntegralSuffix)) {
            text.resize(text.size() - kIntegralSuffix.size());
        }
        return text;
    }
    }
    fatal("Number kind out of range");
}

// A fraction is dropped before the addition: a real of 2.9 plus 1 gives the integer 3.
Number Number::adding(std::int64_t amount) const { return integer(saturatingAdd(intValue(), amount)); }

Number Number::subtracting(std::int64_t amount, std::int64_t minimum) const {
    // The difference saturates before the floor is applied, so it cannot wrap past `minimum`: 5
    // minus 8 with a minimum of 0 is -3, then 0.
    const std::int64_t difference = saturatingSubtract(intValue(), amount);
    return integer(difference < minimum ? minimum : difference);
}

std::partial_ordering operator<=>(const Number& a, const Number& b) {
    using Kind = Number::Kind;
    // Booleans compare as the integers 1 and 0.
    const auto withoutBoolean = [](const Number& n) {
        return n.kind_ == Kind::boolean ? Number::integer(n.value_.boolean ? 1 : 0) : n;
    };
    const Number x = withoutBoolean(a);
    const Number y = withoutBoolean(b);
    // With Booleans already replaced, neither operand has that kind. Their cases only complete the
    // switches and lead to the fatal() at the end.
    switch (x.kind_) {
    case Kind::real:
        switch (y.kind_) {
        case Kind::real: return x.value_.real <=> y.value_.real;
        case Kind::integer: return compareExactly(x.value_.real, y.value_.integer);
        case Kind::unsignedInteger: return compareExactly(x.value_.real, y.value_.unsignedInteger);
        case Kind::boolean: break;
        }
        break;
    case Kind::integer:
        switch (y.kind_) {
        // compareExactly() takes the real first, so the operands are swapped and "0 <=>" turns the
        // result round: less becomes greater, while unordered stays unordered.
        case Kind::real: return 0 <=> compareExactly(y.value_.real, x.value_.integer);
        case Kind::integer: return x.value_.integer <=> y.value_.integer;
        case Kind::unsignedInteger:
            // The built-in comparison would convert the signed side to unsigned and make -1 equal
            // to 2^64 - 1. These helpers compare the mathematical values, so -1 is below every
            // unsigned number.
            return std::cmp_less(x.value_.integer, y.value_.unsignedInteger)    ? std::partial_ordering::less
                   : std::cmp_equal(x.value_.integer, y.value_.unsignedInteger) ? std::partial_ordering::equivalent
                                                                                : std::partial_ordering::greater;
        case Kind::boolean: break;
        }
        break;
    case Kind::unsignedInteger:
        switch (y.kind_) {
        case Kind::real: return 0 <=> compareExactly(y.value_.real, x.value_.unsignedInteger);
        // Calls this operator once more with the operands swapped, which lands in the integer and
        // unsigned case above, then reverses the answer.
        case Kind::integer: return 0 <=> (y <=> x);
        case Kind::unsignedInteger: return x.value_.unsignedInteger <=> y.value_.unsignedInteger;
        case Kind::boolean: break;
        }
        break;
    case Kind::boolean: break;
    }
    fatal("Number kind out of range");
}

}  // namespace plimo
