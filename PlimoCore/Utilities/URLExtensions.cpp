#include "PlimoCore/Utilities/URLExtensions.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "Platform/Text/AsciiCase.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// Whether `url` reads as an absolute address of any scheme.
bool isParsableURL(std::string_view url) {
    return URLComponents::parse(url, URLComponents::Mode::anyScheme).has_value();
}

// The text of a URL around its query. The query starts at the first "?" before the
// first "#", which cannot occur in the scheme or the authority.
struct URLParts {
    std::string_view beforeQuery;
    std::optional<std::string_view> query;  // without its "?"
    std::string_view fragment;              // with its "#", or empty
};

std::optional<URLParts> decompose(std::string_view url) {
    if (!isParsableURL(url)) {
        return std::nullopt;
    }
    URLParts parts;
    const std::size_t hash = url.find('#');
    const std::string_view head = url.substr(0, hash);
    if (hash != std::string_view::npos) {
        parts.fragment = url.substr(hash);
    }
    const std::size_t question = head.find('?');
    parts.beforeQuery = head.substr(0, question);
    if (question != std::string_view::npos) {
        parts.query = head.substr(question + 1);
    }
    return parts;
}

std::string compose(const URLParts& parts, std::string_view query) {
    std::string url(parts.beforeQuery);
    url += '?';
    url += query;
    url += parts.fragment;
    return url;
}

bool staysUnencoded(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("-._~/?:@!$'()*,").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string encodedItems(const QueryParameters& parameters) {
    std::string query;
    for (const auto& [name, value] : parameters) {
        if (!query.empty()) {
            query += '&';
        }
        query += percentEncodedQueryComponent(name);
        query += '=';
        query += percentEncodedQueryComponent(value);
    }
    return query;
}

}  // namespace

std::string percentEncodedQueryComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (staysUnencoded(c)) {
            result += byte;
        } else {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 0x0F];
        }
    }
    return result;
}

std::string addingQueryParameters(std::string_view url, const QueryParameters& parameters) {
    const std::optional<URLParts> parts = decompose(url);
    if (!parts) {
        return std::string(url);
    }
    std::string query = encodedItems(parameters);
    if (parts->query) {
        std::unordered_set<std::string> replaced;
        for (const auto& parameter : parameters) {
            replaced.insert(parameter.first);
        }
        for (const std::string_view item : split(*parts->query, '&')) {
            if (item.empty()) {
                continue;  // "a=1&&b=2" holds no item between the two "&"
            }
            const std::string name = percentDecode(item.substr(0, item.find('=')));
            if (replaced.contains(name)) {
                continue;
            }
            if (!query.empty()) {
                query += '&';
            }
            query += item;  // kept as written, so its encoding does not change
        }
    }
    return compose(*parts, query);
}

std::string replacingQueryParameters(std::string_view url, const QueryParameters& parameters) {
    const std::optional<URLParts> parts = decompose(url);
    if (!parts) {
        return std::string(url);
    }
    return compose(*parts, encodedItems(parameters));
}

namespace {

// Calls `visit(name, value)` for each item of `query`, in order, that splits at "="
// into exactly two parts; the others ("flag", "x=1=2") are skipped.
template <typename Visit>
void forEachQueryEntry(std::string_view query, Visit visit) {
    // One pass over the bytes: items are short, and a search call per "&" and "="
    // would cost more than the scan.
    const char* const end = query.data() + query.size();
    const char* item = query.data();
    const char* equals = nullptr;
    int equalsCount = 0;
    for (const char* at = item;; ++at) {
        if (at == end || *at == '&') {
            if (equalsCount == 1) {
                visit(std::string_view(item, static_cast<std::size_t>(equals - item)),
                      std::string_view(equals + 1, static_cast<std::size_t>(at - equals - 1)));
            }
            if (at == end) {
                return;
            }
            item = at + 1;
            equalsCount = 0;
        } else if (*at == '=' && equalsCount++ == 0) {
            equals = at;
        }
    }
}

// The dictionary of queryParameters() from the query text alone.
std::map<std::string, std::string> parametersOfQuery(std::string_view query) {
    std::map<std::string, std::string> result;
    forEachQueryEntry(query, [&result](std::string_view name, std::string_view value) {
        result.insert_or_assign(lowercased(name), std::string(value));
    });
    return result;
}

}  // namespace

std::map<std::string, std::string> queryParameters(std::string_view url) {
    const std::optional<URLParts> parts = decompose(url);
    if (!parts || !parts->query) {
        return {};
    }
    return parametersOfQuery(*parts->query);
}

std::map<std::string, std::string> queryParameters(const URLComponents& url) { return parametersOfQuery(url.query); }

void findQueryParameters(const URLComponents::View& url, std::span<const std::string_view> lowercasedNames,
                         std::span<std::string_view> values) {
    std::fill(values.begin(), values.end(), std::string_view());
    forEachQueryEntry(url.query, [&](std::string_view name, std::string_view value) {
        const bool ascii = isAscii(name);
        const std::string lowerName = ascii ? std::string() : lowercased(name);
        for (std::size_t i = 0; i < lowercasedNames.size(); ++i) {
            if (ascii ? asciiLowercasedEquals(name, lowercasedNames[i]) : lowerName == lowercasedNames[i]) {
                values[i] = value;  // a later entry replaces an earlier one, as in the dictionary
                break;
            }
        }
    });
}

std::string appendingPathComponent(std::string_view url, std::string_view component) {
    const std::optional<URLParts> parts = decompose(url);
    if (!parts) {
        return std::string(url);
    }
    // The path ends where the query or fragment begins, so appending to the text
    // before them keeps every other part exactly as written.
    std::string result(parts->beforeQuery);
    if (result.empty() || result.back() != '/') {
        result += '/';
    }
    result += pathSegment(component);
    if (parts->query) {
        result += '?';
        result += *parts->query;
    }
    result += parts->fragment;
    return result;
}

std::optional<std::string> remoteResourceURL(std::string_view text) {
    const std::optional<URLComponents> url = URLComponents::parse(text, URLComponents::Mode::anyScheme);
    if (!url || (url->scheme != "https" && url->scheme != "http")) {
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace plimo
