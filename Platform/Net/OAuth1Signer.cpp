#include "Platform/Net/OAuth1Signer.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Crypto/Hmac.hpp"

namespace plimo {
namespace {

using EncodedPair = std::pair<std::string_view, std::string_view>;

// The first and the last protocol parameter in name order.
constexpr std::string_view kFirstProtocolName = "oauth_consumer_key";
constexpr std::string_view kLastProtocolName = "oauth_version";

std::string upperCase(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

}  // namespace

OAuth1Signer::OAuth1Signer(OAuth1Credentials credentials)
    : credentials_(std::move(credentials)),
      encodedConsumerKey_(percentEncode(credentials_.consumerKey)),
      encodedToken_(percentEncode(credentials_.token)),
      key_(std::make_shared<const HmacSha1Key>(signingKey(credentials_.consumerSecret, credentials_.tokenSecret))) {
    baseBeforeNonce_ = std::string(kFirstProtocolName) + "%3D";
    appendPercentEncoded(baseBeforeNonce_, encodedConsumerKey_);
    baseBeforeNonce_ += "%26oauth_nonce%3D";
    if (!credentials_.token.empty()) {
        baseAfterTimestamp_ = "%26oauth_token%3D";
        appendPercentEncoded(baseAfterTimestamp_, encodedToken_);
    }
    baseAfterTimestamp_ += "%26oauth_version%3D1.0";

    headerBeforeNonce_ = "OAuth oauth_consumer_key=\"" + encodedConsumerKey_ + "\", oauth_nonce=\"";
    headerAfterTimestamp_ = "\"";
    if (!credentials_.token.empty()) {
        headerAfterTimestamp_ += ", oauth_token=\"" + encodedToken_ + "\"";
    }
    headerAfterTimestamp_ += ", oauth_version=\"1.0\"";
}

QueryItems OAuth1Signer::protocolParameters(std::int64_t timestamp, const std::string& nonce) const {
    QueryItems parameters = {
        {"oauth_consumer_key", credentials_.consumerKey},
        {"oauth_nonce", nonce},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", std::to_string(timestamp)},
    };
    if (!credentials_.token.empty()) {
        parameters.emplace_back("oauth_token", credentials_.token);
    }
    parameters.emplace_back("oauth_version", "1.0");
    return parameters;
}

// The same steps as signatureBaseString() and signature(), in one buffer and with
// the constant protocol stretches made ahead: it runs for every request.
std::string OAuth1Signer::authorizationHeader(std::string_view method, const URLComponents& url,
                                              const QueryItems& parameters, std::int64_t timestamp,
                                              const std::string& nonce) const {
    return authorizationHeader(method, baseStringURI(url), parameters, timestamp, nonce);
}

std::string OAuth1Signer::authorizationHeader(std::string_view method, std::string_view baseStringURI,
                                              const QueryItems& parameters, std::int64_t timestamp,
                                              const std::string& nonce) const {
    // Our nonces are hex, which encoding leaves as it is: then no encoded copy.
    const bool hexNonce = std::all_of(nonce.begin(), nonce.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    const std::string escapedNonce = hexNonce ? std::string() : percentEncode(nonce);
    const std::string_view encodedNonce = hexNonce ? std::string_view(nonce) : std::string_view(escapedNonce);
    const std::string time = std::to_string(timestamp);

    // Sorted by encoded name, then by encoded value for repeated names.
    std::vector<std::pair<std::string, std::string>> encoded;
    encoded.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        encoded.emplace_back(percentEncode(key), percentEncode(value));
    }
    std::sort(encoded.begin(), encoded.end());

    // The base string is laid out in the buffer that then takes the header, so a
    // request allocates once for both: only the base string's digest is kept.
    // The header's own text around the signature and the timestamp, with both at
    // their longest (a signature whose every character is encoded), is under 192 bytes.
    const std::size_t headerBytes =
        headerBeforeNonce_.size() + encodedNonce.size() + 192 + headerAfterTimestamp_.size();
    std::string base;
    base.reserve(std::max(headerBytes, 256 + baseBeforeNonce_.size() + baseAfterTimestamp_.size()));
    appendPercentEncoded(base, upperCase(method));
    base += '&';
    appendPercentEncoded(base, baseStringURI);
    base += '&';
    bool first = true;
    const auto appendParameter = [&base, &first](std::string_view name, std::string_view value) {
        if (!first) {
            base += "%26";  // "&", encoded with the rest of the normalized parameters
        }
        first = false;
        appendPercentEncoded(base, name);
        base += "%3D";  // "="
        appendPercentEncoded(base, value);
    };
    // The protocol parameters sort as one block unless a request parameter's name
    // falls inside their range; then every parameter is sorted together.
    const auto inBlock = [](const auto& parameter) {
        return parameter.first >= kFirstProtocolName && parameter.first <= kLastProtocolName;
    };
    if (std::none_of(encoded.begin(), encoded.end(), inBlock)) {
        auto parameter = encoded.begin();
        for (; parameter != encoded.end() && parameter->first < kFirstProtocolName; ++parameter) {
            appendParameter(parameter->first, parameter->second);
        }
        base += first ? "" : "%26";
        base += baseBeforeNonce_;
        if (hexNonce) {
            base += nonce;  // encoding leaves hex as it is, a second time too
        } else {
            appendPercentEncoded(base, encodedNonce);
        }
        base += "%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D";
        base += time;
        base += baseAfterTimestamp_;
        first = false;
        for (; parameter != encoded.end(); ++parameter) {
            appendParameter(parameter->first, parameter->second);
        }
    } else {
        std::vector<EncodedPair> all(encoded.begin(), encoded.end());
        all.emplace_back(kFirstProtocolName, encodedConsumerKey_);
        all.emplace_back("oauth_nonce", encodedNonce);
        all.emplace_back("oauth_signature_method", "HMAC-SHA1");
        all.emplace_back("oauth_timestamp", time);
        if (!credentials_.token.empty()) {
            all.emplace_back("oauth_token", encodedToken_);
        }
        all.emplace_back(kLastProtocolName, "1.0");
        std::sort(all.begin(), all.end());
        for (const auto& [name, value] : all) {
            appendParameter(name, value);
        }
    }
    const HmacSha1Key::Digest digest = key_->authenticate(base);
    const std::string signed_ =
        base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));

    // The protocol parameters with the signature, in name order.
    std::string header = std::move(base);
    header.clear();
    header += headerBeforeNonce_;
    header += encodedNonce;
    header += "\", oauth_signature=\"";
    appendPercentEncoded(header, signed_);
    header += "\", oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"";
    header += time;
    header += headerAfterTimestamp_;
    return header;
}

std::string OAuth1Signer::baseStringURI(const URLComponents& url) {
    std::string uri = url.scheme + "://" + url.host;
    const bool defaultPort =
        (url.scheme == "http" && url.effectivePort() == 80) || (url.scheme == "https" && url.effectivePort() == 443);
    if (!defaultPort) {
        uri += ":" + std::to_string(url.effectivePort());
    }
    uri += url.path.empty() ? "/" : url.path;
    return uri;
}

std::string OAuth1Signer::normalizedParameters(QueryItems parameters) {
    for (auto& [key, value] : parameters) {
        key = percentEncode(key);
        value = percentEncode(value);
    }
    // Sorted by encoded name, then by encoded value for repeated names.
    std::sort(parameters.begin(), parameters.end());
    std::string result;
    for (const auto& [key, value] : parameters) {
        if (!result.empty()) {
            result += '&';
        }
        result += key + "=" + value;
    }
    return result;
}

std::string OAuth1Signer::signatureBaseString(std::string_view method, const URLComponents& url,
                                              const QueryItems& parameters) {
    return percentEncode(upperCase(method)) + "&" + percentEncode(baseStringURI(url)) + "&" +
           percentEncode(normalizedParameters(parameters));
}

std::string OAuth1Signer::signingKey(std::string_view consumerSecret, std::string_view tokenSecret) {
    return percentEncode(consumerSecret) + "&" + percentEncode(tokenSecret);
}

std::string OAuth1Signer::signature(std::string_view baseString, std::string_view key) {
    return base64Encode(hmacSha1(key, baseString));
}

}  // namespace plimo
