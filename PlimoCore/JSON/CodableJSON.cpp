/*
 * Converts between nlohmann::json values and a tree that owns its data in a variant. Each
 * direction is one recursive function, convert() inward and toValue() outward, and the public
 * methods differ in the strictness they pass. Strict calls throw JSONError where lenient ones put
 * null or keep the number. The recursion levels share one path vector, which grows on the way down
 * and shrinks on the way back, so that an error can name its place.
 */
#include "PlimoCore/JSON/CodableJSON.hpp"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo {
namespace {

// Integers of at most 53 bits are exact doubles, so they are written as
// integers and read back as the same double.
constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

// What a value that has none of the JSON kinds converts to: null for the lenient
// conversion, an error for decoding.
enum class Strictness { lenient, strict };

// Each push_back on path is undone after the recursive call, so path names the value being
// converted: in {"a":[true,x]} the value x is reached with path a, 1. An exception skips the
// pop_back, but by then the error holds its own copy of the path, and the vector ends with the
// public call.
CodableJSON convert(const nlohmann::json& value, Strictness strictness, std::vector<std::string>& path) {
    switch (value.type()) {
    case nlohmann::json::value_t::object: {
        CodableJSON::Object object;
        for (const auto& [key, member] : value.items()) {
            path.push_back(key);
            object.emplace(key, convert(member, strictness, path));
            path.pop_back();
        }
        return CodableJSON::object(std::move(object));
    }
    case nlohmann::json::value_t::array: {
        CodableJSON::Array array;
        array.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            path.push_back(std::to_string(i));
            array.push_back(convert(value[i], strictness, path));
            path.pop_back();
        }
        return CodableJSON::array(std::move(array));
    }
    case nlohmann::json::value_t::string: return CodableJSON::string(value.get<std::string>());
    case nlohmann::json::value_t::boolean: return CodableJSON::boolean(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    // Integers become doubles too, so one beyond 2^53 may be rounded: 9007199254740993 arrives as
    // 9007199254740992.
    case nlohmann::json::value_t::number_float: return CodableJSON::number(value.get<double>());
    case nlohmann::json::value_t::null: return CodableJSON::null();
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        if (strictness == Strictness::strict) {
            throw JSONError("Invalid JSON value.", path);
        }
        return CodableJSON::null();
    }
    fatal("nlohmann::json value type out of range");
}

// Chooses the integer form for whole numbers within the exact range: 12.0 gives 12, while 12.5 and
// 1e300 stay doubles. The range test also guards the cast, since converting a double outside the
// int64 range is undefined. NaN fails the first comparison and an infinity the second, so both
// come back as doubles.
nlohmann::json numberValue(double value) {
    if (std::trunc(value) == value && std::fabs(value) <= kLargestExactInteger) {
        return static_cast<std::int64_t>(value);  // also turns -0.0 into 0
    }
    return value;
}

nlohmann::json toValue(const CodableJSON& tree, Strictness strictness, std::vector<std::string>& path) {
    return std::visit(
        [&](const auto& payload) -> nlohmann::json {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
                return payload;
            } else if constexpr (std::is_same_v<T, double>) {
                // Only strict calls refuse NaN and the infinities; anyValue() lets them through to
                // numberValue(), which returns them unchanged.
                if (strictness == Strictness::strict && !std::isfinite(payload)) {
                    throw JSONError("A number that is not finite has no JSON form", path);
                }
                return numberValue(payload);
            } else if constexpr (std::is_same_v<T, CodableJSON::Object>) {
                nlohmann::json object = nlohmann::json::object();
                for (const auto& [key, member] : payload) {
                    path.push_back(key);
                    object[key] = toValue(member, strictness, path);
                    path.pop_back();
                }
                return object;
            } else if constexpr (std::is_same_v<T, CodableJSON::Array>) {
                nlohmann::json array = nlohmann::json::array();
                for (std::size_t i = 0; i < payload.size(); ++i) {
                    path.push_back(std::to_string(i));
                    array.push_back(toValue(payload[i], strictness, path));
                    path.pop_back();
                }
                return array;
            } else {
                // Null is the one alternative left here; a new type added to Payload would stop
                // the build at this line instead of being written as null.
                static_assert(std::is_same_v<T, std::nullptr_t>);
                return nullptr;
            }
        },
        tree.payload());
}

}  // namespace

// The index given here must equal the position of the matching Kind, because kind() casts the
// variant index straight to the enum. Reordering Payload or Kind alone would make values report
// the wrong kind.
CodableJSON CodableJSON::string(std::string value) {
    return CodableJSON(Payload(std::in_place_index<0>, std::move(value)));
}

CodableJSON CodableJSON::number(double value) { return CodableJSON(Payload(std::in_place_index<1>, value)); }

CodableJSON CodableJSON::object(Object value) { return CodableJSON(Payload(std::in_place_index<2>, std::move(value))); }

CodableJSON CodableJSON::array(Array value) { return CodableJSON(Payload(std::in_place_index<3>, std::move(value))); }

CodableJSON CodableJSON::boolean(bool value) { return CodableJSON(Payload(std::in_place_index<4>, value)); }

CodableJSON CodableJSON::null() { return CodableJSON(); }

CodableJSON CodableJSON::fromValue(const nlohmann::json& value) {
    std::vector<std::string> path;
    return convert(value, Strictness::lenient, path);
}

CodableJSON CodableJSON::decode(const nlohmann::json& value) {
    std::vector<std::string> path;
    return convert(value, Strictness::strict, path);
}

CodableJSON CodableJSON::decodeText(std::string_view text) { return decode(readJSON(text)); }

nlohmann::json CodableJSON::encode() const {
    std::vector<std::string> path;
    return toValue(*this, Strictness::strict, path);
}

// encode() runs first and rejects non-finite numbers with their path, so what is left for
// writeJSON() to refuse is text that is not valid UTF-8.
std::string CodableJSON::encodeText() const { return writeJSON(encode()); }

nlohmann::json CodableJSON::anyValue() const {
    std::vector<std::string> path;
    return toValue(*this, Strictness::lenient, path);
}

bool CodableJSON::isEmpty() const {
    switch (kind()) {
    case Kind::string: return std::get<std::string>(payload_).empty();
    case Kind::object: return std::get<Object>(payload_).empty();
    case Kind::array: return std::get<Array>(payload_).empty();
    case Kind::null: return true;
    case Kind::number:
    case Kind::boolean: return false;
    }
    fatal("CodableJSON kind out of range");
}

}  // namespace plimo
