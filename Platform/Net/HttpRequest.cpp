#include "Platform/Net/HttpRequest.hpp"

#include <algorithm>
#include <stdexcept>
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
    // A line break would end the header early and let the rest of the text pose as
    // further headers or a body; a NUL cuts it short in the transport.
    constexpr std::string_view kBreaking("\r\n\0", 3);
    if (name.find_first_of(kBreaking) != std::string::npos || value.find_first_of(kBreaking) != std::string::npos) {
        throw std::invalid_argument("A header name or value holds a line break or NUL: " + name);
    }
    std::erase_if(headers, [&](const auto& header) { return sameName(header.first, name); });
    headers.emplace_back(name, std::move(value));
}

}  // namespace plimo
