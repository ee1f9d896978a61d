#include "Platform/Net/HttpRequest.hpp"

#include <algorithm>
#include <strings.h>

namespace plimo {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

void HttpRequest::setHeader(const std::string& name, std::string value) {
    std::erase_if(headers, [&](const auto& header) { return sameName(header.first, name); });
    headers.emplace_back(name, std::move(value));
}

}  // namespace plimo
