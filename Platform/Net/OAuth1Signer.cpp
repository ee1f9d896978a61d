#include "Platform/Net/OAuth1Signer.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Crypto/Hmac.hpp"

namespace plimo {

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

std::string OAuth1Signer::authorizationHeader(std::string_view method, const URLComponents& url,
                                              const QueryItems& parameters, std::int64_t timestamp,
                                              const std::string& nonce) const {
    QueryItems protocol = protocolParameters(timestamp, nonce);
    QueryItems all = parameters;
    all.insert(all.end(), protocol.begin(), protocol.end());
    const std::string signed_ = signature(signatureBaseString(method, url, all),
                                          signingKey(credentials_.consumerSecret, credentials_.tokenSecret));
    protocol.emplace_back("oauth_signature", signed_);
    std::sort(protocol.begin(), protocol.end());

    std::string header = "OAuth ";
    for (std::size_t i = 0; i < protocol.size(); ++i) {
        if (i > 0) {
            header += ", ";
        }
        header += percentEncode(protocol[i].first) + "=\"" + percentEncode(protocol[i].second) + "\"";
    }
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
    std::string upperMethod(method);
    std::transform(upperMethod.begin(), upperMethod.end(), upperMethod.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return percentEncode(upperMethod) + "&" + percentEncode(baseStringURI(url)) + "&" +
           percentEncode(normalizedParameters(parameters));
}

std::string OAuth1Signer::signingKey(std::string_view consumerSecret, std::string_view tokenSecret) {
    return percentEncode(consumerSecret) + "&" + percentEncode(tokenSecret);
}

std::string OAuth1Signer::signature(std::string_view baseString, std::string_view key) {
    return base64Encode(hmacSha1(key, baseString));
}

}  // namespace plimo
