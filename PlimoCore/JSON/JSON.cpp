/*
 * Classifies a borrowed nlohmann::json value once, on construction, and answers typed questions
 * about it by switching on the stored kind. The payload methods check the kind and return the raw
 * content; the converting accessors build on them and add fallbacks for kinds that do not fit.
 * Since the kind is cached and the value is read through a pointer, the viewed value must keep
 * both its address and its type for as long as the view is used.
 */
#include "PlimoCore/JSON/JSON.hpp"

#include <cmath>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// Only the word is compared without regard to case, and nothing is trimmed: "TRUE" passes, " true"
// and "yes" do not.
bool isTrueText(std::string_view text) { return text == "1" || lowercased(text) == "true"; }

// JSON booleans are put with the numbers, so the accessors reach a viewed true or false through
// numberPayload().
JSON::Kind classify(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::array: return JSON::Kind::array;
    case nlohmann::json::value_t::object: return JSON::Kind::object;
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return JSON::Kind::number;
    case nlohmann::json::value_t::string: return JSON::Kind::string;
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: return JSON::Kind::null;
    }
    fatal("nlohmann::json value type out of range");
}

}  // namespace

JSON::JSON(const nlohmann::json& value) : kind_(classify(value)) {
    // value_ stays null for Kind::null, so methods that dereference it check kind_ or the pointer
    // first.
    if (kind_ != Kind::null) {
        value_ = &value;
    }
}

JSON JSON::field(const nlohmann::json& dictionary, std::string_view key) {
    if (!dictionary.is_object()) {
        return JSON();
    }
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? JSON() : JSON(*found);
}

// A missing key gives a null view, on which operator[] can be called again, so a chain such as
// json["a"]["b"] needs no check in between.
JSON JSON::operator[](std::string_view key) const { return kind_ == Kind::object ? field(*value_, key) : JSON(); }

JSON JSON::boolean(bool value) {
    JSON json;
    json.kind_ = Kind::boolean;
    json.boolean_ = value;
    return json;
}

// Returns a reference, so the values that no viewed document supplies, null and the two booleans,
// are function statics that outlive the call.
const nlohmann::json& JSON::untypedValue() const {
    static const nlohmann::json null;
    static const nlohmann::json yes(true);
    static const nlohmann::json no(false);
    if (kind_ == Kind::boolean) {
        return boolean_ ? yes : no;
    }
    return value_ != nullptr ? *value_ : null;
}

const JSON::Object* JSON::objectPayload() const {
    return kind_ == Kind::object ? value_->get_ptr<const Object*>() : nullptr;
}

const JSON::Array* JSON::arrayPayload() const {
    return kind_ == Kind::array ? value_->get_ptr<const Array*>() : nullptr;
}

std::optional<Number> JSON::numberPayload() const {
    if (kind_ != Kind::number) {
        return std::nullopt;
    }
    // The stored type picks the Number factory, so an unsigned value above the signed 64-bit
    // maximum, such as 18446744073709551615, is not forced through int64.
    switch (value_->type()) {
    case nlohmann::json::value_t::boolean: return Number::boolean(value_->get<bool>());
    case nlohmann::json::value_t::number_integer: return Number::integer(value_->get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned: return Number::unsignedInteger(value_->get<std::uint64_t>());
    case nlohmann::json::value_t::number_float: return Number::real(value_->get<double>());
    // Reached only if the viewed value changed its type after this view was made, because kind_
    // was fixed at construction.
    default: fatal("a JSON number holds no number");
    }
}

const std::string* JSON::stringPayload() const {
    return kind_ == Kind::string ? value_->get_ptr<const std::string*>() : nullptr;
}

std::optional<bool> JSON::booleanPayload() const {
    if (kind_ != Kind::boolean) {
        return std::nullopt;
    }
    return boolean_;
}

std::optional<std::string> JSON::string() const {
    switch (kind_) {
    // numberPayload() has a value whenever kind_ is number, so it is dereferenced without a test
    // here and in the accessors below.
    case Kind::number: return numberPayload()->description();
    case Kind::string: return *stringPayload();
    case Kind::boolean:
    case Kind::object:
    case Kind::array:
    case Kind::null: return std::nullopt;
    }
    fatal("JSON kind out of range");
}

std::string JSON::stringValue() const {
    switch (kind_) {
    case Kind::number: return numberPayload()->stringValue();
    case Kind::string: return *stringPayload();
    case Kind::boolean: return boolean_ ? "true" : "false";
    case Kind::object:
    case Kind::array:
    case Kind::null: return "";
    }
    fatal("JSON kind out of range");
}

bool JSON::boolValue() const {
    switch (kind_) {
    case Kind::number: return numberPayload()->boolValue();
    case Kind::string: return isTrueText(*stringPayload());
    case Kind::boolean: return boolean_;
    case Kind::object:
    case Kind::array:
    case Kind::null: return false;
    }
    fatal("JSON kind out of range");
}

std::optional<Number> JSON::number() const {
    switch (kind_) {
    case Kind::number: return numberPayload();
    case Kind::string: {
        // Trimming comes first because the parser must consume the whole text: " 4.5 " gives 4.5,
        // "4.5px" gives none.
        const std::optional<double> parsed = parseDouble(trimmingWhitespaceAndNewlines(*stringPayload()));
        return parsed ? std::optional(Number::real(*parsed)) : std::nullopt;
    }
    case Kind::boolean: return Number::integer(boolean_ ? 1 : 0);
    case Kind::object:
    case Kind::array:
    case Kind::null: return std::nullopt;
    }
    fatal("JSON kind out of range");
}

// Goes through double, so a large integer can lose digits that number() keeps: 9007199254740993
// becomes 9007199254740992.
Number JSON::numberValue() const { return Number::real(doubleValue()); }

float JSON::floatValue() const {
    switch (kind_) {
    case Kind::number: {
        // A number beyond float's range would narrow to an infinite colour
        // component; it reads as 0, as such a text does.
        const float value = numberPayload()->floatValue();
        return std::isfinite(value) ? value : 0.0f;
    }
    case Kind::string: return parseFloat(trimmingWhitespaceAndNewlines(*stringPayload())).value_or(0.0f);
    case Kind::boolean: return boolean_ ? 1.0f : 0.0f;
    case Kind::object:
    case Kind::array:
    case Kind::null: return 0.0f;
    }
    fatal("JSON kind out of range");
}

double JSON::cgFloatValue() const { return static_cast<double>(floatValue()); }

double JSON::doubleValue() const {
    switch (kind_) {
    case Kind::number: return numberPayload()->doubleValue();
    case Kind::string: return parseDouble(trimmingWhitespaceAndNewlines(*stringPayload())).value_or(0.0);
    case Kind::boolean: return boolean_ ? 1.0 : 0.0;
    case Kind::object:
    case Kind::array:
    case Kind::null: return 0.0;
    }
    fatal("JSON kind out of range");
}

std::int64_t JSON::intValue() const {
    switch (kind_) {
    case Kind::number: return numberPayload()->intValue();
    // Text outside the 64-bit range fails to parse and gives 0, whereas a number outside it
    // saturates.
    case Kind::string: return parseInteger(trimmingWhitespaceAndNewlines(*stringPayload())).value_or(0);
    case Kind::boolean: return boolean_ ? 1 : 0;
    case Kind::object:
    case Kind::array:
    case Kind::null: return 0;
    }
    fatal("JSON kind out of range");
}

std::int16_t JSON::int16Value() const {
    if (const std::optional<Number> payload = numberPayload()) {
        return payload->int16Value();  // an unsigned beyond the 64-bit signed range still saturates high
    }
    // Values that are not numbers come here and are narrowed in two steps: the text "40000" parses
    // as 40000 and then saturates to 32767.
    return saturatingCast<std::int16_t>(intValue());
}

std::int32_t JSON::int32Value() const {
    if (const std::optional<Number> payload = numberPayload()) {
        return payload->int32Value();
    }
    return saturatingCast<std::int32_t>(intValue());
}

}  // namespace plimo
