/*
 * Accepts a login object whole or not at all.
 */
#include "PlimoCore/Requests/AccessToken.hpp"

namespace plimo {

std::optional<AccessToken> AccessToken::fromJSON(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    // Checking the values first keeps get<std::string>() below from throwing; a number under an
    // unrelated key, such as "expires": 5, refuses the object too.
    for (const auto& [key, value] : object.items()) {
        if (!value.is_string()) {
            return std::nullopt;
        }
    }
    const auto token = object.find("token");
    const auto secret = object.find("secret");
    if (token == object.end() || secret == object.end()) {
        return std::nullopt;
    }
    return AccessToken{token->get<std::string>(), secret->get<std::string>()};
}

}  // namespace plimo
