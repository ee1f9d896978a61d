#include "PlimoCore/JSON/JSONSerialization.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "PlimoCore/JSON/JSONError.hpp"

namespace plimo {
namespace {

// Refuses text whose arrays and objects nest deeper than kMaxJSONDepth, before
// the parser builds a tree that our recursive readers would walk. Brackets inside
// strings do not count; the parser judges everything else.
void checkDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > kMaxJSONDepth) {
                throw JSONError("JSON text nests deeper than " + std::to_string(kMaxJSONDepth) + " levels");
            }
            break;
        case ']':
        case '}':
            if (depth > 0) {
                --depth;
            }
            break;
        default: break;
        }
    }
}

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
    checkDepth(text);
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        throw JSONError(std::string("Malformed JSON text: ") + error.what());
    }
}

std::string writeJSON(const nlohmann::json& value) {
    std::vector<std::string> path;
    checkWritable(value, path);
    try {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        throw JSONError(std::string("Cannot write JSON text: ") + error.what());
    }
}

std::string writeJSONReplacingInvalid(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace plimo
