// One request to the local HTTP API as a route sees it: the decoded path, the
// query and the body. A plain value, copied onto the background context with the
// work it asks for; any thread.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plimo {

struct APIRequest {
    std::string path;  // percent-decoded, without the query
    std::multimap<std::string, std::string> query;
    // The body read as JSON; none when there is no body or it is not JSON text.
    std::optional<nlohmann::json> body;

    // The first value of the query item `key`, or none.
    std::optional<std::string> queryValue(const std::string& key) const {
        const auto found = query.find(key);
        return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
};

// Whether `value` is an array whose every element is an object (an empty array is).
inline bool isArrayOfObjects(const nlohmann::json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const nlohmann::json& element) { return element.is_object(); });
}

}  // namespace plimo
