/*
 * Checks OAuth 1.0a request signing with HMAC-SHA1 from two sides. Fixed vectors pin the static
 * steps: parameter normalization, base string URI, signature base string, signing key and
 * signature. A further test chains those steps into an expected Authorization header and compares
 * it with the one a signer builds, so the steps act as the reference for authorizationHeader and
 * have to be right themselves for that comparison to count. Timestamps and nonces are constants
 * passed in by the tests, which makes the signatures repeatable.
 */
#include "Platform/Net/OAuth1Signer.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace plimo {
namespace {

// A failed parse is recorded with the offending text, but the caller still gets empty components
// and runs on. ASSERT_TRUE would not compile here, since it returns nothing from a function that
// must return a value.
URLComponents url(const char* text) {
    std::optional<URLComponents> parsed = URLComponents::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(URLComponents{});
}

// Takes the first list by value, so the caller's own list stays unchanged. Duplicates are kept and
// nothing is sorted, because ordering is the signer's job.
QueryItems concatenated(QueryItems first, const QueryItems& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The worked example of the signature base string in RFC 5849, section 3.4.1.1:
// query and form parameters with encoded and repeated names, no oauth_version.
TEST(OAuth1Signer, BaseStringOfTheRFCExample) {
    // The form text is decoded first because normalization encodes it afresh: 2+q becomes "2 q"
    // and comes out as 2%20q. Raw text would have its percent signs encoded a second time. The
    // bare c2 becomes a name with an empty value and is signed all the same.
    const QueryItems parameters =
        concatenated(concatenated(formDecode("b5=%3D%253D&a3=a&c%40=&a2=r%20b"), formDecode("c2&a3=2+q")),
                     {{"oauth_consumer_key", "9djdj82h48djs9d2"},
                      {"oauth_token", "kkg2d1bg8f75shh5"},
                      {"oauth_signature_method", "HMAC-SHA1"},
                      {"oauth_timestamp", "137131201"},
                      {"oauth_nonce", "7d8f3e4a"}});
    // Equal names are ordered by value, so the a3 holding "2 q" precedes the a3 holding "a",
    // although it came later in the input.
    EXPECT_EQ(OAuth1Signer::normalizedParameters(parameters),
              "a2=r%20b&a3=2%20q&a3=a&b5=%3D%253D&c%40=&c2=&oauth_consumer_key=9djdj82h48djs9d2&oauth_nonce=7d8f3e4a&"
              "oauth_signature_method=HMAC-SHA1&oauth_timestamp=137131201&oauth_token=kkg2d1bg8f75shh5");
    // The normalized text is encoded once more as the last part, so r%20b turns into r%2520b and
    // its own = and & become %3D and %26. Only the two ampersands that join method, URI and
    // parameters stay bare.
    EXPECT_EQ(
        OAuth1Signer::signatureBaseString("POST", url("http://example.com/request"), parameters),
        "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%2540%"
        "3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_method%3DHMAC-"
        "SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
}

TEST(OAuth1Signer, SignaturesOfPublishedExamples) {
    struct Case {
        const char* name;
        const char* method;
        const char* address;
        QueryItems parameters;
        const char* consumerSecret;
        // Empty for a request made without a token; the signing key then still ends in the & that
        // separates the two secrets.
        const char* tokenSecret;
        const char* signature;
    };
    // The parameters hold the complete signed set, oauth_ entries included, because
    // signatureBaseString adds none of its own. Signatures are plain Base64 here, without the
    // percent-encoding that a header needs.
    const Case cases[] = {
        {"RFC 5849 1.2, protected resource",
         "GET",
         "http://photos.example.net/photos",
         {{"file", "vacation.jpg"},
          {"size", "original"},
          {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
          {"oauth_token", "nnpp935s01sl7vtp"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "137131202"},
          {"oauth_nonce", "chapoH"}},
         "kd24iq12o263ja94",
         "pfsferu6ol9j7j98",
         "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
        {"RFC 5849 1.2, temporary credentials",
         "POST",
         "https://photos.example.net/initiate",
         {{"oauth_consumer_key", "dpf43f3p2l4k3l03"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "137131200"},
          {"oauth_nonce", "wIjqoS"},
          {"oauth_callback", "http://printer.example.com/ready"}},
         "kd24iq12o263ja94",
         "",
         "74KNZJeDHnMBp0EMJ9ZHt/XKycU="},
        {"callback holding a query, no token secret",
         "POST",
         "https://api.twitter.com/oauth/request_token",
         {{"oauth_callback", "http://localhost:3005/the_dance/process_callback?service_provider_id=11"},
          {"oauth_consumer_key", "GDdmIQH6jhtmLUypg82g"},
          {"oauth_nonce", "QP70eNmVz8jvdPevU3oJD2AfF7R7odC2XJcn4XlZJqk"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "1272323042"},
          {"oauth_version", "1.0"}},
         "MCD8BKwGdgPHvAuvgvz4EQpqDAtx89grbuNMRd7Eh98",
         "",
         "8wUi7m5HFQy76nowoCThusfgB+Q="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OAuth1Signer::signature(OAuth1Signer::signatureBaseString(c.method, url(c.address), c.parameters),
                                          OAuth1Signer::signingKey(c.consumerSecret, c.tokenSecret)),
                  c.signature);
    }
}

// The caller passes only file and size: the signer supplies the oauth_ entries, oauth_version
// among them, and signs them together with the request's parameters, which the header itself does
// not list. Inside the quotes the signature is percent-encoded, so its start tR3+Ty81 reads
// tR3%2BTy81.
TEST(OAuth1Signer, AuthorizationHeaderOfTheCommunityExample) {
    const OAuth1Signer signer({.consumerKey = "dpf43f3p2l4k3l03",
                               .consumerSecret = "kd24iq12o263ja94",
                               .token = "nnpp935s01sl7vtp",
                               .tokenSecret = "pfsferu6ol9j7j98"});
    const std::string header =
        signer.authorizationHeader("GET", url("http://photos.example.net/photos"),
                                   {{"file", "vacation.jpg"}, {"size", "original"}}, 1191242096, "kllo9940pd9333jh");
    EXPECT_EQ(header,
              "OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", oauth_nonce=\"kllo9940pd9333jh\", "
              "oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D\", oauth_signature_method=\"HMAC-SHA1\", "
              "oauth_timestamp=\"1191242096\", oauth_token=\"nnpp935s01sl7vtp\", oauth_version=\"1.0\"");
}

// The header is built in one pass for speed; it must carry exactly the signature
// that the documented steps give, whatever the parameters hold.
TEST(OAuth1Signer, HeaderCarriesTheSignatureOfTheSteps) {
    struct Case {
        const char* name;
        const char* method;
        const char* address;
        // What a caller would pass to authorizationHeader. The signer adds its protocol parameters
        // to these, even where a request parameter already has the same name.
        QueryItems parameters;
        OAuth1Credentials credentials;
        std::string nonce;
    };
    const OAuth1Credentials plain{.consumerKey = "ck", .consumerSecret = "cs", .token = "tk", .tokenSecret = "ts"};
    // The rows stress ordering and encoding. Among the repeated names, "%" sorts first because its
    // encoded form %25 precedes b and z. In the row about the protocol range, A comes ahead of all
    // oauth_ names and z behind them, oauth_p falls between oauth_nonce and
    // oauth_signature_method, and oauth_consumer_key and oauth_version each occur twice, so their
    // values decide the order.
    const Case cases[] = {
        {"no parameters", "GET", "http://127.0.0.1:9000/v4/me", {}, plain, "0123456789abcdef0123456789abcdef"},
        {"reserved characters, in names too",
         "GET",
         "https://api.example.com/v4/sync/kits",
         {{"query", "Ann & Bob = 100%"}, {"to ken", "a+b/c="}, {"t", "☃"}, {"empty", ""}},
         plain,
         "n"},
        {"repeated names sort by value",
         "GET",
         "https://api.example.com/search",
         {{"a", "z"}, {"a", "b"}, {"a", "%"}, {"oauth_zzz", "1"}, {"b", "1"}},
         plain,
         "n"},
        {"names inside the protocol parameters' range",
         "GET",
         "https://api.example.com/search",
         {{"oauth_p", "1"}, {"oauth_consumer_key", "x"}, {"oauth_version", "2"}, {"z", "1"}, {"A", "1"}},
         plain,
         "n"},
        {"lower-case method, default port, encoded path",
         "delete",
         "HTTPS://API.Example.COM:443/v4/items/a%2Fb",
         {},
         plain,
         "n"},
        {"no token, secrets that need encoding",
         "POST",
         "http://localhost:8080/login/json/",
         {{"x", "y"}},
         {.consumerKey = "key with space", .consumerSecret = "s+/&=", .token = "", .tokenSecret = ""},
         "n"},
        {"a token and a nonce that need encoding",
         "GET",
         "https://api.example.com/v4/me",
         {},
         {.consumerKey = "ck", .consumerSecret = "cs", .token = "t+/=", .tokenSecret = "s e&c"},
         "a b/c"},
    };
    constexpr std::int64_t kTimestamp = 1767225600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OAuth1Signer signer(c.credentials);
        const URLComponents address = url(c.address);
        const std::string header = signer.authorizationHeader(c.method, address, c.parameters, kTimestamp, c.nonce);

        // The expected signature comes from the static steps, with the protocol parameters
        // appended to the request's own. authorizationHeader above received the request's
        // parameters alone, since it adds the others itself and a joined list would have them
        // signed twice.
        const std::string expected = OAuth1Signer::signature(
            OAuth1Signer::signatureBaseString(
                c.method, address, concatenated(c.parameters, signer.protocolParameters(kTimestamp, c.nonce))),
            OAuth1Signer::signingKey(c.credentials.consumerSecret, c.credentials.tokenSecret));
        // The protocol parameters are listed in name order, so sorting the
        // expected list gives the header's order.
        QueryItems ordered =
            concatenated(signer.protocolParameters(kTimestamp, c.nonce), {{"oauth_signature", expected}});
        // Moves oauth_signature from the end to its place between oauth_nonce and
        // oauth_signature_method; a name that is a prefix of another sorts before it.
        std::sort(ordered.begin(), ordered.end());
        std::string expectedHeader = "OAuth ";
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            // Only values are encoded, as the protocol names consist of letters and underscores.
            // The nonce "a b/c" is therefore written as oauth_nonce="a%20b%2Fc".
            expectedHeader += (i > 0 ? ", " : "") + ordered[i].first + "=\"" + percentEncode(ordered[i].second) + "\"";
        }
        EXPECT_EQ(header, expectedHeader);
        // A copy of the signer shares its key and signs alike.
        const OAuth1Signer copy = signer;
        EXPECT_EQ(copy.authorizationHeader(c.method, address, c.parameters, kTimestamp, c.nonce), header);
    }
}

// The URI is put together from the parsed parts: scheme and host in lower case, the path with its
// case and escapes as written, no query, and "/" for an empty path. Port 80 is dropped for http
// and 443 for https, while 8080 and 9000 stay.
TEST(OAuth1Signer, BaseURIKeepsOnlyNonDefaultPorts) {
    struct Case {
        const char* address;
        const char* expected;
    };
    const Case cases[] = {
        {"HTTP://EXAMPLE.COM:80/r%20v/X?id=123", "http://example.com/r%20v/X"},
        {"https://www.example.net:8080/?q=1", "https://www.example.net:8080/"},
        {"https://api.example.com:443/v4/me", "https://api.example.com/v4/me"},
        {"http://127.0.0.1:9000/v4/me", "http://127.0.0.1:9000/v4/me"},
        {"http://127.0.0.1", "http://127.0.0.1/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(OAuth1Signer::baseStringURI(url(c.address)), c.expected);
    }
}

// Each secret is encoded before the & joins the two, so an & inside a secret arrives as %26 and
// cannot be mistaken for the separator.
TEST(OAuth1Signer, KeyAndValuesEncodeReservedCharacters) {
    // Tokens issued as Base64 hold "+", "/" and "="; a space must never become "+".
    EXPECT_EQ(OAuth1Signer::signingKey("a+b/c=", "d e&f"), "a%2Bb%2Fc%3D&d%20e%26f");
    // The snowman is three bytes in UTF-8, and each byte gets its own escape.
    EXPECT_EQ(OAuth1Signer::normalizedParameters({{"q", "Ladies + Gentlemen"}, {"t", "☃"}}),
              "q=Ladies%20%2B%20Gentlemen&t=%E2%98%83");
}

}  // namespace
}  // namespace plimo
