// Query parameters of URLs: adding parameters while keeping the others, replacing
// them all, and reading a query back as a dictionary. Web links of kits, spaces and
// the application, and the reader of the application's own links, use them.
// Stateless; any thread.
//
// URLs are absolute URL texts ("https://host/path?query#fragment", "plimo://..."),
// checked with the lenient read of URLComponents (any scheme, "://", a host).
// Whatever that read refuses comes back unchanged (or, read, as no parameters):
// these operations never fail. Only the
// query changes; every other part of the URL keeps its exact text.
//
// Names and values are percent-encoded as UTF-8. Left as they are: letters, digits,
// "-", ".", "_", "~" and, being harmless in a query, "/", "?", ":", "@", "!", "$",
// "'", "(", ")", "*", ",". Everything else is encoded, among it "&", "=", "#", "%",
// ";", the space (%20) and "+" (%2B, because servers read a bare "+" as a space).
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Net/URLComponents.hpp"

namespace plimo {

// Names and values, in the order they go into the query.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// `url` with `parameters` first, in their order, then the URL's existing query
// items whose names are none of theirs (compared exactly, after decoding), kept as
// written. An empty list on a URL without a query gives an empty query: a
// trailing "?".
[[nodiscard]] std::string addingQueryParameters(std::string_view url, const QueryParameters& parameters);

// `url` whose query holds exactly `parameters` (an empty query for an empty list).
[[nodiscard]] std::string replacingQueryParameters(std::string_view url, const QueryParameters& parameters);

// The query of `url` read as a dictionary: the undecoded query text split at "&",
// each piece split at "="; a piece of exactly two parts gives the entry
// lower-cased name -> value (still percent-encoded), a later one replacing an
// earlier one of the same name. Other pieces ("flag", "x=1=2") are skipped. Empty
// for a URL without a query.
[[nodiscard]] std::map<std::string, std::string> queryParameters(std::string_view url);
// The same for an address already read into its parts, without reading it again.
[[nodiscard]] std::map<std::string, std::string> queryParameters(const URLComponents& url);
// The entries of that dictionary named `lowercasedNames` (distinct, given in lower
// case), found in one pass without building the dictionary: `values[i]` becomes a
// view into the address for `lowercasedNames[i]`, even for an empty value, and a
// view with no data (data() == nullptr) for a name the query lacks.
// Requires: both spans have the same size.
void findQueryParameters(const URLComponents::View& url, std::span<const std::string_view> lowercasedNames,
                         std::span<std::string_view> values);

// `text` percent-encoded for a query name or value, by the rule above.
[[nodiscard]] std::string percentEncodedQueryComponent(std::string_view text);

// `url` with `component` appended to its path as exactly one segment: every byte
// but letters, digits, "-", ".", "_" and "~" is percent-encoded, and so are the
// dot segments "." and "..", so an identifier holding "/", "?", "#" or ".." cannot
// change which page the address names. Query and fragment stay as they are.
[[nodiscard]] std::string appendingPathComponent(std::string_view url, std::string_view component);

// `text` when it is an absolute http or https URL with a host, as the address of a
// remote image may be; none for any other scheme (file:, data:, javascript:, ...),
// a relative reference or text that is no URL.
[[nodiscard]] std::optional<std::string> remoteResourceURL(std::string_view text);

}  // namespace plimo
