#include "PlimoCore/Utilities/Number.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"

namespace plimo {
namespace {

// Exact comparison of a double with a signed integer: converting the integer to
// double would round values above 2^53 and call different numbers equal.
bool equalsInteger(double real, std::int64_t integer) {
    if (!std::isfinite(real) || std::trunc(real) != real) {
        return false;
    }
    // Integral doubles in [-2^63, 2^63) convert to int64 exactly.
    if (real < -9223372036854775808.0 || real >= 9223372036854775808.0) {
        return false;
    }
    return static_cast<std::int64_t>(real) == integer;
}

bool equalsUnsigned(double real, std::uint64_t integer) {
    if (!std::isfinite(real) || std::trunc(real) != real || real < 0 || real >= 18446744073709551616.0) {
        return false;
    }
    return static_cast<std::uint64_t>(real) == integer;
}

}  // namespace

Number Number::boolean(bool value) {
    Number number;
    number.kind_ = Kind::boolean;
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
    case Kind::unsignedInteger: return saturatingCast<std::int64_t>(value_.unsignedInteger);
    case Kind::real: return saturatingCast<std::int64_t>(value_.real);
    }
    fatal("Number kind out of range");
}

std::int32_t Number::int32Value() const {
    if (kind_ == Kind::unsignedInteger) {
        return saturatingCast<std::int32_t>(value_.unsignedInteger);
    }
    return saturatingCast<std::int32_t>(intValue());
}

std::int16_t Number::int16Value() const {
    if (kind_ == Kind::unsignedInteger) {
        return saturatingCast<std::int16_t>(value_.unsignedInteger);
    }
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
        if (text.ends_with(kIntegralSuffix)) {
            text.resize(text.size() - kIntegralSuffix.size());
        }
        return text;
    }
    }
    fatal("Number kind out of range");
}

Number Number::adding(std::int64_t amount) const {
    return integer(saturatingAdd(intValue(), amount));
}

Number Number::subtracting(std::int64_t amount, std::int64_t minimum) const {
    const std::int64_t difference = saturatingSubtract(intValue(), amount);
    return integer(difference < minimum ? minimum : difference);
}

bool operator==(const Number& a, const Number& b) {
    using Kind = Number::Kind;
    // Booleans compare as the integers 1 and 0.
    const auto asInteger = [](const Number& n) {
        return n.kind_ == Kind::boolean ? Number::integer(n.value_.boolean ? 1 : 0) : n;
    };
    const Number x = asInteger(a);
    const Number y = asInteger(b);
    if (x.kind_ == Kind::real && y.kind_ == Kind::real) {
        return x.value_.real == y.value_.real;
    }
    if (x.kind_ == Kind::real || y.kind_ == Kind::real) {
        const Number& real = x.kind_ == Kind::real ? x : y;
        const Number& other = x.kind_ == Kind::real ? y : x;
        return other.kind_ == Kind::integer ? equalsInteger(real.value_.real, other.value_.integer)
                                            : equalsUnsigned(real.value_.real, other.value_.unsignedInteger);
    }
    if (x.kind_ == y.kind_) {
        return x.kind_ == Kind::integer ? x.value_.integer == y.value_.integer
                                        : x.value_.unsignedInteger == y.value_.unsignedInteger;
    }
    const Number& signedOne = x.kind_ == Kind::integer ? x : y;
    const Number& unsignedOne = x.kind_ == Kind::integer ? y : x;
    return std::cmp_equal(signedOne.value_.integer, unsignedOne.value_.unsignedInteger);
}

}  // namespace plimo
