// A self-contained JSON tree for fragments that the framework stores or passes
// on (the values of asset meta entries, the before and after values of style
// edits). A value never changes kind on a round trip through JSON text: a
// string stays a string whatever it spells ("0012", "true", "nan"), and numbers
// are held as doubles, so integers up to 2^53 and every double survive exactly.
//
// A plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plimo {

class CodableJSON {
public:
    // The cases, in declaration order; the index of each in Payload.
    enum class Kind { string, number, object, array, boolean, null };

    using Object = std::map<std::string, CodableJSON>;
    using Array = std::vector<CodableJSON>;
    using Payload = std::variant<std::string, double, Object, Array, bool, std::nullptr_t>;

    // `null`.
    CodableJSON() = default;

    static CodableJSON string(std::string value);
    static CodableJSON number(double value);
    static CodableJSON object(Object value);
    static CodableJSON array(Array value);
    static CodableJSON boolean(bool value);
    static CodableJSON null();

    // The tree of an untyped value: arrays and objects convert element by element;
    // a JSON Boolean gives `boolean`, any other number `number`, a string `string`;
    // anything else (null, binary) gives `null`. Never fails.
    static CodableJSON fromValue(const nlohmann::json& value);

    // Decodes a parsed JSON value. Throws JSONError with the message "Invalid
    // JSON value." and the path of the offending value when part of it is none of
    // the six kinds (a binary value).
    static CodableJSON decode(const nlohmann::json& value);
    // Decodes JSON text. Throws JSONError for malformed text (see readJSON).
    static CodableJSON decodeText(std::string_view text);

    // The tree as a JSON value. A number that is integral and within ±2^53 is
    // written as an integer ("12", not "12.0"). Throws JSONError, with the path,
    // for a number that is not finite, which JSON cannot hold.
    nlohmann::json encode() const;
    // The tree as compact JSON text. Throws JSONError as encode() does, and for a
    // string that is not valid UTF-8.
    std::string encodeText() const;

    // The tree as an untyped value, as encode() writes it, except that a number
    // that is not finite is kept as a double rather than refused; `null` gives
    // the JSON null, so a converted tree keeps its nulls.
    nlohmann::json anyValue() const;

    // True for an empty string, an object or array without entries, and null;
    // false for every number and Boolean.
    bool isEmpty() const;

    Kind kind() const { return static_cast<Kind>(payload_.index()); }
    const Payload& payload() const { return payload_; }

private:
    explicit CodableJSON(Payload payload) : payload_(std::move(payload)) {}

    Payload payload_ = nullptr;
};

}  // namespace plimo
