#include "PlimoCore/Logging/LogRedaction.hpp"

#include <array>
#include <cstddef>

namespace plimo {
namespace {

constexpr std::array<std::string_view, 7> kSecretKeys = {"token",           "secret",  "password", "access_token",
                                                         "oauth_signature", "api_key", "apikey"};
constexpr std::array<std::string_view, 4> kSecretSuffixes = {"_token", "_secret", "_password", "_signature"};
// Compared with their case: "accessToken" is a compound, "tokens" or "Secrets" not.
constexpr std::array<std::string_view, 4> kCamelSecretSuffixes = {"Token", "Secret", "Password", "Signature"};

char lowered(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool asciiEqualsIgnoringCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lowered(text[i]) != lowerCase[i]) {
            return false;
        }
    }
    return true;
}

bool isKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool isQuote(char c) { return c == '"' || c == '\''; }

bool endsUnquotedValue(char c) {
    constexpr std::string_view kValueEnds = " \t\n\r\f\v&,;\"')]}\\";
    return kValueEnds.find(c) != std::string_view::npos;
}

// The number of backslashes directly before position `end` (exclusive).
std::size_t backslashesBefore(std::string_view text, std::size_t end, std::size_t floor) {
    std::size_t count = 0;
    while (end > floor && text[end - 1] == '\\') {
        --end;
        ++count;
    }
    return count;
}

// A quote closes a value opened at escape depth `depth` when the backslashes before
// it make it that depth's quote: at depth 0 an even run (none, or escaped
// backslashes), at depth 1 a run of 1, 5, 9, ... (one escaping backslash, plus
// escaped backslashes that are themselves escaped).
bool closesAtDepth(std::size_t backslashes, std::size_t depth) {
    return depth == 0 ? backslashes % 2 == 0 : backslashes % 4 == 1;
}

struct KeyMatch {
    bool secret = false;
    char quote = 0;         // the quote around the key, 0 when unquoted
    std::size_t depth = 0;  // how many backslashes escape the key's quotes
};

// Reads the key that ends just before `separator` (a '=' or ':'). A ':' only counts
// after a quoted key, so prose such as "Token: expired" is left alone.
KeyMatch keyBefore(std::string_view text, std::size_t separator) {
    KeyMatch match;
    std::size_t end = separator;
    if (text[separator] == ':') {
        while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
            --end;
        }
    }
    if (end > 0 && isQuote(text[end - 1])) {
        match.quote = text[end - 1];
        --end;
        match.depth = backslashesBefore(text, end, 0);
        if (match.depth > 1) {
            return {};
        }
        end -= match.depth;
    } else if (text[separator] == ':') {
        return {};
    }
    std::size_t begin = end;
    while (begin > 0 && isKeyChar(text[begin - 1])) {
        --begin;
    }
    if (begin == end) {
        return {};
    }
    if (match.quote != 0) {
        // The opening quote must match the closing one, at the same depth.
        if (begin < 1 + match.depth || text[begin - 1] != match.quote ||
            backslashesBefore(text, begin - 1, 0) != match.depth) {
            return {};
        }
    }
    match.secret = isSecretKey(text.substr(begin, end - begin));
    return match;
}

}  // namespace

bool isSecretKey(std::string_view key) {
    for (const std::string_view secret : kSecretKeys) {
        if (asciiEqualsIgnoringCase(key, secret)) {
            return true;
        }
    }
    for (const std::string_view suffix : kSecretSuffixes) {
        if (key.size() > suffix.size() && asciiEqualsIgnoringCase(key.substr(key.size() - suffix.size()), suffix)) {
            return true;
        }
    }
    for (const std::string_view suffix : kCamelSecretSuffixes) {
        if (key.size() > suffix.size() && key.ends_with(suffix)) {
            return true;
        }
    }
    return false;
}

namespace {

// The end of the credentials of an "Authorization: Bearer ..." or "... Basic ..."
// header whose ':' is at `separator`, and in `begin` where they start; 0 when the
// text there is no such header. Other schemes carry their own key=value pairs.
std::size_t bearerCredentials(std::string_view text, std::size_t separator, std::size_t& begin) {
    constexpr std::string_view kHeader = "authorization";
    std::size_t keyEnd = separator;
    while (keyEnd > 0 && (text[keyEnd - 1] == ' ' || text[keyEnd - 1] == '\t')) {
        --keyEnd;
    }
    if (keyEnd > 0 && isQuote(text[keyEnd - 1])) {
        --keyEnd;
    }
    if (keyEnd < kHeader.size() ||
        !asciiEqualsIgnoringCase(text.substr(keyEnd - kHeader.size(), kHeader.size()), kHeader) ||
        (keyEnd > kHeader.size() && isKeyChar(text[keyEnd - kHeader.size() - 1]))) {
        return 0;
    }
    std::size_t at = separator + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    if (at < text.size() && isQuote(text[at])) {
        ++at;
    }
    std::size_t word = at;
    while (word < text.size() && isKeyChar(text[word])) {
        ++word;
    }
    const std::string_view scheme = text.substr(at, word - at);
    if (!asciiEqualsIgnoringCase(scheme, "bearer") && !asciiEqualsIgnoringCase(scheme, "basic")) {
        return 0;
    }
    begin = word;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    std::size_t end = begin;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '"' && text[end] != ',') {
        ++end;
    }
    return end;
}

// Writes `text` with its secret values redacted to `result` and answers true, or
// answers false, leaving `result` alone, when `text` holds no secret value.
bool redactInto(std::string_view text, std::string& result) {
    std::size_t copied = 0;  // text before this position is already in `result`
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '=' && c != ':') {
            ++i;
            continue;
        }
        std::size_t credentials = 0;
        if (const std::size_t end = c == ':' ? bearerCredentials(text, i, credentials) : 0; end > credentials) {
            result.append(text.substr(copied, credentials - copied));
            result.append(kRedactedValue);
            copied = end;
            i = end;
            continue;
        }
        const KeyMatch key = keyBefore(text, i);
        if (!key.secret) {
            ++i;
            continue;
        }
        std::size_t valueBegin = i + 1;
        if (c == ':') {
            while (valueBegin < text.size() && (text[valueBegin] == ' ' || text[valueBegin] == '\t')) {
                ++valueBegin;
            }
        }
        // A quoted value: its quote sits behind as many backslashes as the key's.
        std::size_t depth = 0;
        while (valueBegin + depth < text.size() && text[valueBegin + depth] == '\\' && depth < 2) {
            ++depth;
        }
        const bool quoted = depth <= 1 && valueBegin + depth < text.size() && isQuote(text[valueBegin + depth]);
        std::size_t valueEnd = valueBegin;
        if (quoted) {
            const char quote = text[valueBegin + depth];
            valueBegin += depth + 1;
            valueEnd = text.size();
            for (std::size_t j = valueBegin; j < text.size(); ++j) {
                if (text[j] == quote && closesAtDepth(backslashesBefore(text, j, valueBegin), depth)) {
                    valueEnd = j - depth;
                    break;
                }
            }
        } else {
            while (valueEnd < text.size() && !endsUnquotedValue(text[valueEnd])) {
                ++valueEnd;
            }
        }
        if (valueEnd > valueBegin) {
            result.append(text.substr(copied, valueBegin - copied));
            result.append(kRedactedValue);
            copied = valueEnd;
        }
        i = valueEnd > i ? valueEnd : i + 1;
    }
    if (copied == 0) {
        return false;
    }
    result.append(text.substr(copied));
    return true;
}

}  // namespace

std::string redactSecrets(std::string_view text) {
    std::string result;
    return redactInto(text, result) ? result : std::string(text);
}

void redactSecretsInPlace(std::string& text) {
    std::string result;
    if (redactInto(text, result)) {
        text = std::move(result);
    }
}

nlohmann::json redactSecretsInJSON(nlohmann::json value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            member = isSecretKey(key) ? nlohmann::json(kRedactedValue) : redactSecretsInJSON(std::move(member));
        }
    } else if (value.is_array()) {
        for (auto& element : value) {
            element = redactSecretsInJSON(std::move(element));
        }
    } else if (value.is_string()) {
        // A value can itself hold a query string or JSON text with secrets in it.
        redactSecretsInPlace(value.get_ref<std::string&>());
    }
    return value;
}

}  // namespace plimo
