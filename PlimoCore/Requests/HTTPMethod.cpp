/*
 * Translates methods to wire names and back by scanning one table, so both directions agree.
 */
#include "PlimoCore/Requests/HTTPMethod.hpp"

#include <array>
#include <utility>

namespace plimo {
namespace {

// A method added to the enum needs a row and a larger array size here: without the row, rawValue()
// would name it "GET".
constexpr std::array<std::pair<HTTPMethod, std::string_view>, 4> kNames = {{
    {HTTPMethod::GET, "GET"},
    {HTTPMethod::POST, "POST"},
    {HTTPMethod::PUT, "PUT"},
    {HTTPMethod::DELETE, "DELETE"},
}};

}  // namespace

std::string_view rawValue(HTTPMethod method) {
    for (const auto& [candidate, name] : kNames) {
        if (candidate == method) {
            return name;
        }
    }
    return "GET";
}

std::optional<HTTPMethod> httpMethodFrom(std::string_view text) {
    for (const auto& [method, name] : kNames) {
        if (name == text) {
            return method;
        }
    }
    return std::nullopt;
}

}  // namespace plimo
