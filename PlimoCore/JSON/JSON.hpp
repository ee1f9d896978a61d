// A forgiving view of an untyped JSON value, as the readers of server JSON use
// it: each accessor answers a typed question ("this value as an integer") and
// falls back to none, zero, false or empty text when the value does not fit.
//
// A JSON Boolean reads as a number, as the data model's boxed numbers do: true
// is the number 1, so its stringValue() is "1" and its intValue() 1. Text is
// trimmed of Unicode white space and line breaks and must parse whole; real
// numbers parse as the C library reads them in the C locale.
//
// A view: it refers to the untyped value it was made from and copies nothing, so
// that value must outlive it (a view of a temporary is refused at compile time).
// Looking a key up gives another view into the same document. Any thread, as the
// viewed document allows.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Utilities/Number.hpp"

namespace plimo {

class JSON {
public:
    // The cases, in declaration order. Classifying an untyped value never gives
    // `boolean` (a Boolean classifies as `number`); only JSON::boolean() makes one.
    enum class Kind { object, array, number, string, boolean, null };

    using Object = nlohmann::json::object_t;  // dictionary from string to untyped value
    using Array = nlohmann::json::array_t;

    // `null`.
    JSON() = default;

    // Classifies `value`: an array gives `array`, an object `object`, a number or
    // a Boolean `number`, a string `string`, anything else (null, binary) `null`.
    explicit JSON(const nlohmann::json& value);
    JSON(nlohmann::json&& value) = delete;  // the view would outlive the value

    // The value under `key` of `dictionary`, classified; `null` when `dictionary`
    // is not an object or has no such key.
    static JSON field(const nlohmann::json& dictionary, std::string_view key);
    // The same for this value: `null` unless it is an object that has `key`.
    JSON operator[](std::string_view key) const;

    // The `boolean` case, which no untyped value classifies as.
    static JSON boolean(bool value);

    Kind kind() const { return kind_; }

    // The payload of each case, or none when the value is of another case.
    const Object* objectPayload() const;
    const Array* arrayPayload() const;
    std::optional<Number> numberPayload() const;
    const std::string* stringPayload() const;
    std::optional<bool> booleanPayload() const;

    // The untyped value itself (null for `null`, a JSON Boolean for `boolean`).
    const nlohmann::json& untypedValue() const;
    // The untyped value when this is an object, for readers that hand a nested
    // dictionary on; nullptr otherwise.
    const nlohmann::json* objectValue() const { return kind_ == Kind::object ? value_ : nullptr; }

    // A string as it is; a number's description ("1" for true); none otherwise.
    std::optional<std::string> string() const;
    // A string as it is; a number's text; "true" or "false" for `boolean`; else "".
    std::string stringValue() const;
    // A number unless it is 0; a string that is "true" in any case or exactly
    // "1" (untrimmed); the `boolean` payload; false otherwise.
    bool boolValue() const;
    // A number as it is; a string parsed as a double; `boolean` as the integer 1
    // or 0; none otherwise.
    std::optional<Number> number() const;
    // As number(), always as a double (0 where number() gives none).
    Number numberValue() const;
    // These answer 0 where the value is no number, no parsable text and no
    // Boolean. floatValue() parses text at 32-bit width, and a value that does not
    // fit in a float (1e300) reads as 0.
    float floatValue() const;
    double cgFloatValue() const;  // floatValue() widened: always 32-bit precision
    double doubleValue() const;
    // Text must be an optional sign and decimal digits within the 64-bit range
    // ("4.5" gives 0). Numbers truncate toward zero; values beyond a type's range
    // saturate at its bound, and NaN gives 0.
    std::int64_t intValue() const;
    std::int16_t int16Value() const;
    std::int32_t int32Value() const;

private:
    const nlohmann::json* value_ = nullptr;  // the viewed value; none for `null` and `boolean`
    Kind kind_ = Kind::null;
    bool boolean_ = false;  // the payload of `boolean`
};

}  // namespace plimo
