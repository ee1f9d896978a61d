#include <gtest/gtest.h>

#include "Platform/Net/PercentEncoding.hpp"
#include "Platform/Net/URLComponents.hpp"

namespace plimo {
namespace {

TEST(URLComponents, ParsesTheAddressesThatTheClientBuilds) {
    const std::optional<URLComponents> local = URLComponents::parse("http://127.0.0.1:9000/v4/me?token=a%2Bb");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->scheme, "http");
    EXPECT_EQ(local->host, "127.0.0.1");
    EXPECT_EQ(local->port, 9000);
    EXPECT_EQ(local->path, "/v4/me");
    EXPECT_EQ(local->query, "token=a%2Bb");
    EXPECT_EQ(local->hostWithPort(), "127.0.0.1:9000");
    EXPECT_TRUE(local->isLoopback());

    const std::optional<URLComponents> secure = URLComponents::parse("HTTPS://API.Example.com");
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->origin(), "https://api.example.com");
    EXPECT_EQ(secure->effectivePort(), 443);
    EXPECT_FALSE(secure->isLoopback());
}

TEST(URLComponents, RefusesWhatIsNotAnHttpAddress) {
    for (const char* text : {"", "api.example.com", "ftp://example.com", "https://", "https://user@example.com/",
                             "https://example.com:0", "https://example.com:99999", "https://example.com:",
                             "https://exa mple.com", "https://example.com/a#frag", "plimo://open"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URLComponents::parse(text));
    }
}

TEST(URLComponents, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1", "[::1]"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    for (const char* host : {"128.0.0.1", "example.com", "10.0.0.1", "[::2]", "127.0.0.1.example.com"}) {
        EXPECT_FALSE(isLoopbackHost(host)) << host;
    }
}

TEST(PercentEncoding, LeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(percentEncode("Ladies + Gentlemen"), "Ladies%20%2B%20Gentlemen");
    EXPECT_EQ(percentEncode("An encoded string!"), "An%20encoded%20string%21");
    EXPECT_EQ(percentEncode("Dogs, Cats & Mice"), "Dogs%2C%20Cats%20%26%20Mice");
    EXPECT_EQ(percentEncode("☃"), "%E2%98%83");
    EXPECT_EQ(percentEncode("a-b.c_d~e"), "a-b.c_d~e");
    std::string out = "k=";
    appendPercentEncoded(out, "a b");
    EXPECT_EQ(out, "k=a%20b");
    // Every byte: unreserved ones as they are, the rest as three characters.
    std::string bytes;
    for (int c = 0; c < 256; ++c) {
        bytes += static_cast<char>(c);
    }
    const std::string encoded = percentEncode(bytes);
    EXPECT_EQ(encoded.size(), 66 + 3 * (256 - 66));
    EXPECT_EQ(percentDecode(encoded), bytes);
}

TEST(PercentEncoding, AnIdStaysOnePathSegment) {
    EXPECT_EQ(pathSegment("3F2A-11"), "3F2A-11");
    EXPECT_EQ(pathSegment("a/b"), "a%2Fb");
    EXPECT_EQ(pathSegment("x?y#z%"), "x%3Fy%23z%25");
    EXPECT_EQ(pathSegment(".."), "%2E%2E");
    EXPECT_EQ(pathSegment("."), "%2E");
    EXPECT_EQ(pathSegment("..a"), "..a");
}

TEST(PercentEncoding, FormTextRoundTrips) {
    const QueryItems items = {{"email", "a+b@example.com"}, {"name", "Ann & Bob"}, {"empty", ""}};
    const std::string text = formEncode(items);
    EXPECT_EQ(text, "email=a%2Bb%40example.com&name=Ann%20%26%20Bob&empty=");
    EXPECT_EQ(formDecode(text), items);
    EXPECT_EQ(formDecode("a=1+2&b&=x&&c=%zz"), (QueryItems{{"a", "1 2"}, {"b", ""}, {"", "x"}, {"c", "%zz"}}));
}

}  // namespace
}  // namespace plimo
