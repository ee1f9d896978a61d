#include "PlimoCore/Sync/PageEnd.hpp"

#include "PlimoCore/JSON/JSON.hpp"

namespace plimo {

std::optional<std::string> PageEnd::token(const nlohmann::json& result) {
    const JSON value = JSON::field(result, "token");
    return value.kind() == JSON::Kind::string ? std::optional<std::string>(*value.stringPayload()) : std::nullopt;
}

bool PageEnd::hasMore(const nlohmann::json& result) { return JSON::field(result, "has_more").boolValue(); }

PageEnd::Next PageEnd::next(const std::optional<std::string>& sent, const std::optional<std::string>& held, bool more) {
    if (!more) {
        return Next::done;
    }
    if (sent != held) {
        standstills_ = 0;
        return Next::more;
    }
    // A page without a token (or with the same one) is asked for again once; a
    // service that answers so twice in a row would keep us paging forever.
    return ++standstills_ >= 2 ? Next::stuck : Next::more;
}

}  // namespace plimo
