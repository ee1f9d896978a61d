// OAuth 1.0 request signing with HMAC-SHA1 (RFC 5849).
//
// The signature covers the method, the base address (scheme and host in lower
// case, the port only when it is not the scheme's default, the path as sent) and
// the sorted, encoded parameters: the query or form parameters of the request plus
// the protocol's own "oauth_" parameters. A JSON body is not a parameter and is not
// signed. A value type (copies share the prepared key); any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Net/URLComponents.hpp"

namespace plimo {

struct OAuth1Credentials {
    std::string consumerKey;
    std::string consumerSecret;
    std::string token;  // empty: no token (its parameter is then left out)
    std::string tokenSecret;

    bool operator==(const OAuth1Credentials&) const = default;
};

class HmacSha1Key;

class OAuth1Signer {
public:
    // Prepares the signing key once; signing many requests with one signer is
    // cheaper than making a signer per request.
    explicit OAuth1Signer(OAuth1Credentials credentials);

    const OAuth1Credentials& credentials() const { return credentials_; }

    // The value of the Authorization header for a request of `method` to `url`
    // whose query or form parameters (decoded) are `parameters`:
    // OAuth oauth_consumer_key="…", oauth_nonce="…", oauth_signature="…",
    // oauth_signature_method="HMAC-SHA1", oauth_timestamp="…", oauth_token="…",
    // oauth_version="1.0" — every value percent-encoded.
    std::string authorizationHeader(std::string_view method, const URLComponents& url, const QueryItems& parameters,
                                    std::int64_t timestamp, const std::string& nonce) const;
    // The same, for an address whose base string URI (see baseStringURI()) the
    // caller has made already, as a client sending many requests to one service can.
    std::string authorizationHeader(std::string_view method, std::string_view baseStringURI,
                                    const QueryItems& parameters, std::int64_t timestamp,
                                    const std::string& nonce) const;

    // The protocol parameters that authorizationHeader() signs, without the signature.
    QueryItems protocolParameters(std::int64_t timestamp, const std::string& nonce) const;

    // The steps of the signature, for tests and for servers that check one.
    static std::string baseStringURI(const URLComponents& url);
    static std::string normalizedParameters(QueryItems parameters);
    static std::string signatureBaseString(std::string_view method, const URLComponents& url,
                                           const QueryItems& parameters);
    static std::string signingKey(std::string_view consumerSecret, std::string_view tokenSecret);
    // Base64 of the HMAC-SHA1 of `baseString` under `key`.
    static std::string signature(std::string_view baseString, std::string_view key);

private:
    OAuth1Credentials credentials_;
    // Percent-encoded once, as every signature and header needs them.
    std::string encodedConsumerKey_;
    std::string encodedToken_;
    // The constant stretches of the protocol parameters, made once: in the base
    // string (encoded a second time) around the nonce and after the timestamp, and
    // in the header before the nonce and after the timestamp.
    std::string baseBeforeNonce_;
    std::string baseAfterTimestamp_;
    std::string headerBeforeNonce_;
    std::string headerAfterTimestamp_;
    std::shared_ptr<const HmacSha1Key> key_;
};

}  // namespace plimo
