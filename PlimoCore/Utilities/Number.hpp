// A boxed number as the framework's data model keeps it: a Boolean, a signed or
// unsigned 64-bit integer, or a double, remembering which it was made from, so
// that its text is "1" for true, "42" for an integer and "0.5" for a real.
// Conversions to other widths saturate, and a non-finite double converts to 0.
// A plain value; any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace plimo {

class Number {
public:
    enum class Kind { boolean, integer, unsignedInteger, real };

    // Zero, held as an integer.
    Number() = default;

    static Number boolean(bool value);
    static Number integer(std::int64_t value);
    static Number unsignedInteger(std::uint64_t value);
    static Number real(double value);

    Kind kind() const { return kind_; }
    bool isBoolean() const { return kind_ == Kind::boolean; }

    // False exactly when the value equals 0 (NaN is not 0, so it reads true).
    bool boolValue() const;
    double doubleValue() const;
    float floatValue() const;
    // The value truncated toward zero, saturated at the type's range.
    std::int64_t intValue() const;
    std::int32_t int32Value() const;
    std::int16_t int16Value() const;

    // The number's text: "1" or "0" for a Boolean, the decimal digits of an
    // integer, and for a real its shortest round-trip text without a trailing
    // ".0" ("7", "0.5", "1e+16", "nan"). Never "-0".
    std::string description() const;
    std::string stringValue() const { return description(); }

    // A new integer number: this number's integer value plus `amount`, saturated
    // at the 64-bit range.
    Number adding(std::int64_t amount) const;
    // A new integer number: this number's integer value minus `amount`, or
    // `minimum` when the difference is below it; saturated at the 64-bit range.
    Number subtracting(std::int64_t amount, std::int64_t minimum) const;

    // Numeric order across kinds, exact: 3 equals 3.0, true equals 1, and the
    // integer 2^53 + 1 is above the double 2^53. NaN is unordered with
    // everything, itself included, so sort keys must have it sanitised first.
    friend std::partial_ordering operator<=>(const Number& a, const Number& b);
    friend bool operator==(const Number& a, const Number& b) { return (a <=> b) == 0; }

private:
    Kind kind_ = Kind::integer;
    union {
        bool boolean;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double real;
    } value_{.integer = 0};
};

}  // namespace plimo
