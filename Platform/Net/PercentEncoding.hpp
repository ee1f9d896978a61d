// Percent-encoding as the client's requests need it: RFC 3986 with only the
// unreserved characters (letters, digits, "-", ".", "_", "~") left as they are, the
// form that OAuth 1.0 signatures and query strings rely on.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plimo {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Every byte outside the unreserved set as "%XX" (upper-case hex).
std::string percentEncode(std::string_view text);
// The same, appended to `out`.
void appendPercentEncoded(std::string& out, std::string_view text);

// `id` encoded to stand as exactly one path segment: "/", "?", "#" and "%" are
// encoded, and so are the dots of "." and "..", which would otherwise move the path.
std::string pathSegment(std::string_view id);

// "%XX" sequences decoded (malformed ones kept as written); with `plusAsSpace`,
// "+" becomes a space, as in form-encoded text.
std::string percentDecode(std::string_view text, bool plusAsSpace = false);

// "k=v&k=v" in the given order, each key and value percent-encoded: the form of a
// query string and of an application/x-www-form-urlencoded body.
std::string formEncode(const QueryItems& items);

// The items of a query string or form body, decoded ("+" as space), in order;
// an item without "=" has an empty value.
QueryItems formDecode(std::string_view text);

}  // namespace plimo
