// The credentials that the cloud service issues at login: they sign every request
// made for the user. Never logged, never written anywhere in the clear.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace plimo {

struct AccessToken {
    std::string token;
    std::string secret;

    // The token of a login answer's "access_token" object: none unless "token" and
    // "secret" are present and every value of the object is text.
    static std::optional<AccessToken> fromJSON(const nlohmann::json& object);

    bool operator==(const AccessToken&) const = default;
};

}  // namespace plimo
