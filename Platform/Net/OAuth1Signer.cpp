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
      key_(std::make_shared<const HmacSha1Key>(signingKey(credentials_.consumerSecret, credentials_.tokenSecret))) {}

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
// the protocol values encoded ahead: it runs for every request.
std::string OAuth1Signer::authorizationHeader(std::string_view method, const URLComponents& url,
                                              const QueryItems& parameters, std::int64_t timestamp,
                                              const std::string& nonce) const {
    const std::string encodedNonce = percentEncode(nonce);
    const std::string time = std::to_string(timestamp);

    QueryItems encoded;
    encoded.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        encoded.emplace_back(percentEncode(key), percentEncode(value));
    }
    std::vector<EncodedPair> all;
    all.reserve(encoded.size() + 6);
    for (const auto& [key, value] : encoded) {
        all.emplace_back(key, value);
    }
    all.emplace_back("oauth_consumer_key", encodedConsumerKey_);
    all.emplace_back("oauth_nonce", encodedNonce);
    all.emplace_back("oauth_signature_method", "HMAC-SHA1");
    all.emplace_back("oauth_timestamp", time);
    if (!credentials_.token.empty()) {
        all.emplace_back("oauth_token", encodedToken_);
    }
    all.emplace_back("oauth_version", "1.0");
    // Sorted by encoded name, then by encoded value for repeated names.
    std::sort(all.begin(), all.end());

    std::string base;
    base.reserve(256);
    appendPercentEncoded(base, upperCase(method));
    base += '&';
    appendPercentEncoded(base, baseStringURI(url));
    base += '&';
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) {
            base += "%26";  // "&", encoded with the rest of the normalized parameters
        }
        appendPercentEncoded(base, all[i].first);
        base += "%3D";  // "="
        appendPercentEncoded(base, all[i].second);
    }
    const HmacSha1Key::Digest digest = key_->authenticate(base);
    const std::string signed_ =
        base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));

    // The protocol parameters with the signature, in name order.
    std::string header;
    header.reserve(160 + encodedConsumerKey_.size() + encodedToken_.size() + encodedNonce.size());
    const auto add = [&header](std::string_view name, std::string_view encodedValue) {
        header += header.empty() ? "OAuth " : ", ";
        header += name;
        header += "=\"";
        header += encodedValue;
        header += '"';
    };
    add("oauth_consumer_key", encodedConsumerKey_);
    add("oauth_nonce", encodedNonce);
    add("oauth_signature", percentEncode(signed_));
    add("oauth_signature_method", "HMAC-SHA1");
    add("oauth_timestamp", time);
    if (!credentials_.token.empty()) {
        add("oauth_token", encodedToken_);
    }
    add("oauth_version", "1.0");
    return header;
}

std::string OAuth1Signer::baseStringURI(const URLComponents& url) {
    std::string uri = url.scheme + "://" + url.host;
    const bool defaultPort = (url.scheme == "http" && url.effectivePort() == 80) ||
                             (url.scheme == "https" && url.effectivePort() == 443);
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
