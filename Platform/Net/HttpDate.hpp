// Dates in HTTP headers ("Date", "Last-Modified").
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace plimo {

// The seconds since 1970 (UTC) of an HTTP date in any of the forms HTTP allows
// (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850, asctime), whatever the
// process locale is; none for text that is no such date. Any thread.
std::optional<std::time_t> parseHttpDate(const std::string& text);

}  // namespace plimo
