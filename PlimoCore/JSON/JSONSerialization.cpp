/*
 * Wraps the nlohmann::json parser and writer so that failures in readJSON() and writeJSON() reach
 * callers as JSONError. Reading builds the value through a depth-limiting SAX handler, and the
 * strict writer walks the value before it dumps it. writeJSONReplacingInvalid() skips that walk
 * and lets the library substitute what cannot be written.
 */
#include "PlimoCore/JSON/JSONSerialization.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Text/DepthLimitedJSON.hpp"
#include "PlimoCore/JSON/JSONError.hpp"

namespace plimo {
namespace {

// Walks the tree before dump() does, because dump() writes NaN and the infinities as null without
// an error. path holds the keys and indexes down to the current value, so a NaN in {"a":[1,NaN]}
// is reported at a, 1.
void checkWritable(const nlohmann::json& value, std::vector<std::string>& path) {
    switch (value.type()) {
    case nlohmann::json::value_t::number_float:
        if (!std::isfinite(value.get<double>())) {
            throw JSONError("A number that is not finite has no JSON form", path);
        }
        return;
    case nlohmann::json::value_t::object:
        for (const auto& [key, member] : value.items()) {
            path.push_back(key);
            checkWritable(member, path);
            path.pop_back();
        }
        return;
    case nlohmann::json::value_t::array:
        for (std::size_t i = 0; i < value.size(); ++i) {
            path.push_back(std::to_string(i));
            checkWritable(value[i], path);
            path.pop_back();
        }
        return;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded: throw JSONError("A value of this kind has no JSON form", path);
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::string:
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return;
    }
}

}  // namespace

nlohmann::json readJSON(std::string_view text) {
    nlohmann::json root;
    DepthLimitedJSONBuilder<nlohmann::json> builder(root, kMaxJSONDepth);
    try {
        // Strict: the whole text is one value, as nlohmann::json::parse reads it.
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &builder)) {
            // Neither handler below matches JSONError, which derives from std::runtime_error, so
            // this one leaves the function unchanged.
            throw JSONError("Malformed JSON text");
        }
        return root;
    } catch (const nlohmann::json::exception& error) {
        throw JSONError(std::string("Malformed JSON text: ") + error.what());
    } catch (const std::length_error& tooDeep) {
        throw JSONError(tooDeep.what());
    }
}

std::string writeJSON(const nlohmann::json& value) {
    std::vector<std::string> path;
    checkWritable(value, path);
    try {
        // The -1 keeps the text on one line, and false leaves non-ASCII characters as UTF-8
        // instead of escaping them.
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        throw JSONError(std::string("Cannot write JSON text: ") + error.what());
    }
}

std::string writeJSONReplacingInvalid(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace plimo
