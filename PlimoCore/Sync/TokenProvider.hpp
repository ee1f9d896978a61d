// Where a paging operation keeps the token of its route between pages: the pull
// holds its four tokens in memory and writes them only when all four operations
// have completed. Any thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/MetaKey.hpp"

namespace plimo {

class TokenProvider {
public:
    virtual ~TokenProvider() = default;
    // The request parameters for `key`: {"token": <token>} when one is held, else {}.
    virtual nlohmann::json parameters(SyncTokenKey key) const = 0;
    // Keeps `token` for `key`, in memory.
    virtual void setToken(const std::string& token, SyncTokenKey key) = 0;
};

}  // namespace plimo
