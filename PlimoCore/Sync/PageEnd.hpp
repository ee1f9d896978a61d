// How a paged sync route says where it stands: each page's result object carries
// "token" (text, sent with the next request) and "has_more". Also the guard that
// stops a service which keeps answering "more" without moving its token.
// A plain value; used on one queue at a time.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace plimo {

class PageEnd {
public:
    // "token" of a page's result when it is text; none otherwise.
    static std::optional<std::string> token(const nlohmann::json& result);
    // "has_more" read as a JSON value: a Boolean as it is, a number unless it is 0,
    // text when it is "true" in any letter case or exactly "1"; anything else and a
    // missing value read as false.
    static bool hasMore(const nlohmann::json& result);

    enum class Next { done, more, stuck };
    // What follows a page that was asked for with `sent` and left the held token at
    // `held`, given its `more`. A page with more to come whose token did not move is
    // asked for once again; the second such page in a row is `stuck`.
    Next next(const std::optional<std::string>& sent, const std::optional<std::string>& held, bool more);

private:
    int standstills_ = 0;
};

}  // namespace plimo
