#include "Platform/Net/HttpRequest.hpp"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

namespace plimo {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// One pass over the text: find_first_of with a set of three would search the set
// once per character, and every signed request checks a long Authorization value.
bool holdsHeaderBreak(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

}  // namespace

const std::string* findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name) {
    if (const std::string* value = findHeader(headers, name)) {
        return *value;
    }
    return std::nullopt;
}

void HttpRequest::setHeader(const std::string& name, std::string value) {
    // A line break would end the header early and let the rest of the text pose as
    // further headers or a body; a NUL cuts it short in the transport.
    if (holdsHeaderBreak(name) || holdsHeaderBreak(value)) {
        throw std::invalid_argument("A header name or value holds a line break or NUL: " + name);
    }
    std::erase_if(headers, [&](const auto& header) { return sameName(header.first, name); });
    headers.emplace_back(name, std::move(value));
}

}  // namespace plimo
