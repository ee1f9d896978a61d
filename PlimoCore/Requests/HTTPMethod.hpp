// The HTTP methods that the client and the local API speak.
#pragma once

#include <optional>
#include <string_view>

namespace plimo {

enum class HTTPMethod { GET, POST, PUT, DELETE };

// The method's name on the wire: "GET", "POST", "PUT", "DELETE".
std::string_view rawValue(HTTPMethod method);
// The method named exactly (case-sensitive) by `text`, or none.
std::optional<HTTPMethod> httpMethodFrom(std::string_view text);

}  // namespace plimo
