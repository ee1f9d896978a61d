/*
 * Pins how addresses are split into parts and how text is percent-encoded for queries, path
 * segments and forms. Parsing gives either views of the parts as written or an owning copy with
 * scheme and host in lower case. The default mode takes http and https without user info or
 * fragment; anyScheme admits those parts and other schemes too. The encoding tests also decode
 * their results where a round trip is promised.
 */
#include <string>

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
    // Parsing leaves escapes alone: %2B stays in the query, and decoding is a separate step.
    EXPECT_EQ(local->query, "token=a%2Bb");
    EXPECT_EQ(local->hostWithPort(), "127.0.0.1:9000");
    EXPECT_TRUE(local->isLoopback());

    const std::optional<URLComponents> secure = URLComponents::parse("HTTPS://API.Example.com");
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->origin(), "https://api.example.com");
    // No port was written, so the default of the scheme applies.
    EXPECT_EQ(secure->effectivePort(), 443);
    EXPECT_FALSE(secure->isLoopback());
}

TEST(URLComponents, ViewsGiveThePartsAsWrittenAndTellAbsentFromEmpty) {
    // Kept in a named string because the views refer to its characters, which have to outlive
    // them.
    const std::string text = "Plimo-Beta://@Open:8080?Space=1#";
    const auto view = URLComponents::parseView(text, URLComponents::Mode::anyScheme);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->scheme, "Plimo-Beta");
    EXPECT_EQ(view->host, "Open");
    EXPECT_EQ(view->port, 8080);
    EXPECT_EQ(view->path, "");
    EXPECT_EQ(view->query, "Space=1");
    // "@" and "#" give empty parts; the copy keeps them as given.
    EXPECT_NE(view->userInfo.data(), nullptr);
    EXPECT_NE(view->fragment.data(), nullptr);
    const auto copy = URLComponents::parse(text, URLComponents::Mode::anyScheme);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->userInfo, "");
    EXPECT_EQ(copy->fragment, "");
    EXPECT_EQ(copy->host, "open");

    const auto bare = URLComponents::parseView("https://h.example/p");
    ASSERT_TRUE(bare);
    // A null data pointer marks a part that was not written. Comparing with "" could not show
    // this, since a null view and an empty one are equal. The owning copy uses an empty optional
    // for the same purpose.
    EXPECT_EQ(bare->userInfo.data(), nullptr);
    EXPECT_EQ(bare->fragment.data(), nullptr);
    // Zero can stand for "no port given" because an address that spells out port 0 is refused.
    EXPECT_EQ(bare->port, 0);
    EXPECT_FALSE(URLComponents::parseView("https://user@h.example/"));
}

TEST(URLComponents, SecretsGoOnlyOverHttpsOrToThisMachine) {
    // Plain http passes here only because these hosts are loopback; the same scheme with
    // api.example.com fails below.
    for (const char* text : {"https://api.example.com", "http://127.0.0.1:9000", "http://localhost", "http://[::1]"}) {
        EXPECT_TRUE(URLComponents::parse(text)->isSecureOrLoopback()) << text;
    }
    EXPECT_FALSE(URLComponents::parse("http://api.example.com")->isSecureOrLoopback());
}

TEST(URLComponents, RefusesWhatIsNotAnHttpAddress) {
    for (const char* text : {"", "api.example.com", "ftp://example.com", "https://", "https://user@example.com/",
                             "https://example.com:0", "https://example.com:99999", "https://example.com:",
                             "https://exa mple.com", "https://example.com/a#frag", "plimo://open"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(URLComponents::parse(text));
    }
}

TEST(URLComponents, AnySchemeReadsLinksWithFragmentsAndUserInfo) {
    // The fragment starts at the first #, so the later ? belongs to it and does not open a second
    // query.
    const std::optional<URLComponents> link =
        URLComponents::parse("Plimo://me:pw@Space.Example:8080/kit/1?v=2#top?x", URLComponents::Mode::anyScheme);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->scheme, "plimo");
    EXPECT_EQ(link->userInfo, "me:pw");
    EXPECT_EQ(link->host, "space.example");
    EXPECT_EQ(link->port, 8080);
    EXPECT_EQ(link->path, "/kit/1");
    EXPECT_EQ(link->query, "v=2");
    EXPECT_EQ(link->fragment, "top?x");
    EXPECT_EQ(link->effectivePort(), 8080);

    const std::optional<URLComponents> bare = URLComponents::parse("plimo://open", URLComponents::Mode::anyScheme);
    ASSERT_TRUE(bare);
    // A scheme without a known default port gives 0, so callers cannot take the result as ready to
    // connect to.
    EXPECT_EQ(bare->effectivePort(), 0);
    EXPECT_FALSE(bare->fragment);
    EXPECT_FALSE(bare->userInfo);
}

TEST(URLComponents, WhatEachModeAcceptsAndRefuses) {
    struct Case {
        const char* text;
        // Expected outcome in the default mode; the next field is the outcome under
        // Mode::anyScheme.
        bool web;
        bool anyScheme;
    };
    // The default mode is the narrower one: no row passes there and fails under anyScheme. A
    // written port has to be a number from 1 to 65535, so a bare colon, 0, 65536 and 8o are
    // refused in both modes.
    const Case cases[] = {
        {"https://h.example/p?q=1", true, true},
        {"https://h.example/p#frag", false, true},
        {"https://user@h.example/", false, true},
        {"plimo://space/12?v=1", false, true},
        {"svn+ssh.x-y://h.example", false, true},
        {"https://bücher.example/ü", true, true},  // UTF-8 bytes are taken as they are
        {"http://[::1]:8080/", true, true},
        {"https://h.example#", false, true},
        // No scheme, a bad scheme, no "//", no host.
        {"//h.example/p", false, false},
        {"1http://h.example", false, false},
        {"javascript:alert(1)", false, false},
        {"mailto:a@b.example", false, false},
        {"data:text/plain,x", false, false},
        {"file:///etc/passwd", false, false},
        {"plimo://", false, false},
        {"plimo://?x=1", false, false},
        {"https://user@/p", false, false},
        // Hosts that another reader would split differently, and bad ports.
        {"https://a{b}.example", false, false},
        {"https://a%2Fb.example", false, false},
        {"https://a'b.example/", false, false},
        {"https://[::1/", false, false},
        {"https://[nothex]/", false, false},
        {"https://[::1]x/", false, false},
        {"https://[::1]:/", false, false},
        {"https://h.example:/", false, false},
        {"https://h.example:0/", false, false},
        {"https://h.example:65536/", false, false},
        {"https://h.example:8o/", false, false},
        // Spaces and control characters anywhere.
        {"https://h.example/a b", false, false},
        {"https://h.example/#a\tb", false, false},
        {"https://h.example/\x7f", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URLComponents::parse(c.text).has_value(), c.web);
        EXPECT_EQ(URLComponents::parse(c.text, URLComponents::Mode::anyScheme).has_value(), c.anyScheme);
    }
    EXPECT_FALSE(URLComponents::parse(std::string("plimo://h\0.example", 18), URLComponents::Mode::anyScheme));
}

TEST(URLComponents, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "::1", "[::1]"}) {
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    }
    // The last host begins with a loopback address but is an ordinary DNS name, so matching the
    // prefix "127." is not enough.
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
    // Only the added text is encoded; the "k=" already in the string keeps its equals sign.
    appendPercentEncoded(out, "a b");
    EXPECT_EQ(out, "k=a%20b");
    // Every byte: unreserved ones as they are, the rest as three characters.
    std::string bytes;
    // The counter is an int because a char cannot reach 256, and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        bytes += static_cast<char>(c);
    }
    const std::string encoded = percentEncode(bytes);
    // The 66 unreserved bytes are 52 letters, 10 digits and the marks - . _ ~, so the length is 66
    // + 3 * 190 = 636.
    EXPECT_EQ(encoded.size(), 66 + 3 * (256 - 66));
    EXPECT_EQ(percentDecode(encoded), bytes);
}

TEST(PercentEncoding, AnIdStaysOnePathSegment) {
    EXPECT_EQ(pathSegment("3F2A-11"), "3F2A-11");
    EXPECT_EQ(pathSegment("a/b"), "a%2Fb");
    EXPECT_EQ(pathSegment("x?y#z%"), "x%3Fy%23z%25");
    // Dots are unreserved, yet a segment of just "." or ".." has a special meaning in a path, so
    // these two are escaped whole. "..a" is an ordinary name and stays.
    EXPECT_EQ(pathSegment(".."), "%2E%2E");
    EXPECT_EQ(pathSegment("."), "%2E");
    EXPECT_EQ(pathSegment("..a"), "..a");
}

TEST(PercentEncoding, FormTextRoundTrips) {
    const QueryItems items = {{"email", "a+b@example.com"}, {"name", "Ann & Bob"}, {"empty", ""}};
    const std::string text = formEncode(items);
    EXPECT_EQ(text, "email=a%2Bb%40example.com&name=Ann%20%26%20Bob&empty=");
    EXPECT_EQ(formDecode(text), items);
    // Decoding is lenient: + reads as a space, b without = gets an empty value, an empty name is
    // kept, the gap between two ampersands is skipped, and the malformed %zz stays as text.
    EXPECT_EQ(formDecode("a=1+2&b&=x&&c=%zz"), (QueryItems{{"a", "1 2"}, {"b", ""}, {"", "x"}, {"c", "%zz"}}));
}

}  // namespace
}  // namespace plimo
