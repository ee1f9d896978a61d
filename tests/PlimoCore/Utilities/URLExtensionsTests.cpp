/*
 * Checks functions that edit or read the query, path and scheme of a URL given as text. The
 * writers change only the part they are meant for and leave the rest byte for byte; text that does
 * not parse as a URL comes back unchanged, with no error raised. The readers split the query into
 * names and values, either into a dictionary or into views for a list of wanted names, and both
 * ways have to agree. Values are encoded on writing but not decoded on reading.
 */
#include "PlimoCore/Utilities/URLExtensions.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Net/URLComponents.hpp"

namespace plimo {
namespace {

using Dictionary = std::map<std::string, std::string>;

TEST(AddingQueryParameters, PutsNewItemsFirstAndDropsTheItemsTheyReplace) {
    EXPECT_EQ(addingQueryParameters("https://plimo.example/kit/1?a=1&modal=x", {{"modal", "share"}}),
              "https://plimo.example/kit/1?modal=share&a=1");
    // Every item with a replaced name goes, however often it repeats.
    EXPECT_EQ(addingQueryParameters("https://plimo.example/?modal=x&a=1&modal=y", {{"modal", "share"}}),
              "https://plimo.example/?modal=share&a=1");
    // Without a query to begin with, the "?" is added along with the item.
    EXPECT_EQ(addingQueryParameters("https://plimo.example/kit/1", {{"kit_token", "t"}}),
              "https://plimo.example/kit/1?kit_token=t");
}

TEST(AddingQueryParameters, ComparesNamesExactlyAfterDecoding) {
    // "a%20b" decodes to "a b" and is therefore replaced, while "Modal" differs from "modal" in
    // case and stays. The new items keep the order in which they were given.
    EXPECT_EQ(addingQueryParameters("https://h.example/?Modal=x&a%20b=1", {{"modal", "m"}, {"a b", "2"}}),
              "https://h.example/?modal=m&a%20b=2&Modal=x");
}

TEST(AddingQueryParameters, KeepsExistingItemsAsWrittenAndTheFragment) {
    // Items that stay are not encoded again, so "a+b" and "%2F" come through as they are. The
    // empty piece between the two "&" is dropped, and the "?" after "#" belongs to the fragment,
    // not to the query.
    EXPECT_EQ(addingQueryParameters("https://h.example/p?q=a+b&flag&&x=%2F#section?not-query", {{"v", "2"}}),
              "https://h.example/p?v=2&q=a+b&flag&x=%2F#section?not-query");
}

TEST(AddingQueryParameters, EmptyParametersOnAURLWithoutQueryGiveATrailingQuestionMark) {
    // An empty query is still a query, so the "?" appears even though no item follows it.
    EXPECT_EQ(addingQueryParameters("https://h.example/p", {}), "https://h.example/p?");
    EXPECT_EQ(addingQueryParameters("https://h.example/p?a=1", {}), "https://h.example/p?a=1");
}

TEST(ReplacingQueryParameters, HoldsExactlyTheGivenParameters) {
    // Replacing by nothing empties the query but keeps its "?". Adding to such a URL later gives
    // neither a second "?" nor a leading "&", as the publishing link below shows.
    EXPECT_EQ(replacingQueryParameters("https://h.example/p?a=1", {}), "https://h.example/p?");
    EXPECT_EQ(replacingQueryParameters("https://h.example/p?a=1&b=2#top", {{"b", "3"}}), "https://h.example/p?b=3#top");
    // The publishing link: the query dropped, then one parameter added.
    EXPECT_EQ(addingQueryParameters(replacingQueryParameters("https://h.example/k/1?x=9", {}), {{"modal", "release"}}),
              "https://h.example/k/1?modal=release");
}

TEST(QueryParameters, PercentEncodesNamesAndValues) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    const Case cases[] = {
        {"a+b", "a%2Bb"},  // a bare "+" would reach the server as a space
        {"a b", "a%20b"},
        {"path/to?x", "path/to?x"},          // "/" and "?" are harmless in a query
        {"x=1&y=2#z", "x%3D1%26y%3D2%23z"},  // would otherwise split or end the query
        {"100%", "100%25"},
        {"a;b", "a%3Bb"},
        {"me@host:80", "me@host:80"},
        {"-._~!$'()*,", "-._~!$'()*,"},
        {"Café", "Caf%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(percentEncodedQueryComponent(c.value), c.encoded);
        // The same text serves as name and as value, which shows that both sides go through the
        // same encoding.
        EXPECT_EQ(replacingQueryParameters("https://h.example/", {{c.value, c.value}}),
                  "https://h.example/?" + c.encoded + "=" + c.encoded);
    }
}

TEST(QueryParameters, ReadsPiecesOfExactlyTwoPartsWithLowerCasedNames) {
    // "flag" has one part and "x=1=2" has three, so both are left out; "Space" is stored as
    // "space".
    EXPECT_EQ(queryParameters("plimo://open?Space=12&v=3&flag&x=1=2"), (Dictionary{{"space", "12"}, {"v", "3"}}));
    EXPECT_EQ(queryParameters("https://h.example/p"), Dictionary{});
    EXPECT_EQ(queryParameters("https://h.example/p?"), Dictionary{});
    // Values stay percent-encoded; a later name wins.
    EXPECT_EQ(queryParameters("https://h.example/?a=1&A=x%20y#f=9"), (Dictionary{{"a", "x%20y"}}));
    // An empty part still counts as a part: "e=" gives an empty value and "=v" an empty name.
    EXPECT_EQ(queryParameters("https://h.example/?e=&=v"), (Dictionary{{"e", ""}, {"", "v"}}));
}

TEST(QueryParameters, ReadsAnAddressAlreadyReadIntoItsPartsAlike) {
    for (const char* url : {"plimo://open?Space=12&v=3&flag&x=1=2", "https://h.example/p", "https://h.example/p?",
                            "https://h.example/?a=1&A=x%20y#f=9", "https://h.example?e=&=v"}) {
        SCOPED_TRACE(url);
        const auto components = URLComponents::parse(url, URLComponents::Mode::anyScheme);
        // A failed parse has to end the test here, because the result is dereferenced next.
        ASSERT_TRUE(components);
        EXPECT_EQ(queryParameters(*components), queryParameters(url));
    }
}

TEST(QueryParameters, FindsByNameWhatTheDictionaryHolds) {
    // "\u212A" (Kelvin sign) lower-cases to an ASCII "k": non-ASCII names are compared lower-cased too.
    for (const char* url : {"plimo://open?Space=12&v=3&flag&x=1=2", "https://h.example/p", "https://h.example/p?",
                            "https://h.example/?a=1&A=x%20y#f=9", "https://h.example?e=&=v",
                            "plimo://open?\u212Ait=k1&KIT=k2&space=&%C3%A9=1"}) {
        SCOPED_TRACE(url);
        const auto view = URLComponents::parseView(url, URLComponents::Mode::anyScheme);
        ASSERT_TRUE(view);
        // The dictionary is the yardstick for the lookup by name. In the last address the
        // Kelvin-sign name and "KIT" both become "kit", and the later value, "k2", is the one that
        // counts.
        const Dictionary dictionary = queryParameters(url);
        std::vector<std::string_view> names = {"missing"};
        for (const auto& entry : dictionary) {
            // The names are views of the dictionary's own keys. That is why the loop takes entries
            // by reference and the dictionary has to outlive the lookup.
            names.push_back(entry.first);
        }
        // One slot for each name, in the same order. They start with a leftover value so that a
        // slot the function forgot to write would be noticed.
        std::vector<std::string_view> values(names.size(), "stale");
        findQueryParameters(*view, names, values);
        // A name that is not found gives a view whose data pointer is null.
        EXPECT_EQ(values[0].data(), nullptr);
        for (std::size_t i = 1; i < names.size(); ++i) {
            // A name that is present with an empty value, such as "e=", must still have a non-null
            // pointer; only that tells it from a missing one.
            ASSERT_NE(values[i].data(), nullptr) << names[i];
            EXPECT_EQ(values[i], dictionary.at(std::string(names[i]))) << names[i];
        }
    }
}

TEST(QueryParameters, RoundTripsWhatTheWritersEncode) {
    const std::string url = addingQueryParameters("https://h.example/", {{"token", "a+b/c=d"}});
    // Reading does not undo the encoding: "+" and "=" come back as "%2B" and "%3D", so a caller
    // who wants the plain token has to decode it.
    EXPECT_EQ(queryParameters(url), (Dictionary{{"token", "a%2Bb/c%3Dd"}}));
}

TEST(QueryParameters, UnparsableURLsComeBackUnchanged) {
    const std::string unparsable[] = {"not a url", "/relative/path?x=1", "https://",
                                      std::string("https://h\0.example/", 20)};
    for (const std::string& url : unparsable) {
        SCOPED_TRACE(url);
        EXPECT_EQ(addingQueryParameters(url, {{"a", "1"}}), url);
        EXPECT_EQ(replacingQueryParameters(url, {{"a", "1"}}), url);
        // For the reader there is no text to give back, so failure looks the same as a URL without
        // parameters.
        EXPECT_EQ(queryParameters(url), Dictionary{});
    }
}

TEST(QueryParameters, OnlyTheQueryChanges) {
    // No normalisation of the rest: case, a missing path and escapes stay as written.
    EXPECT_EQ(addingQueryParameters("HTTPS://Plimo.Example?a=1", {{"b", "2"}}), "HTTPS://Plimo.Example?b=2&a=1");
    EXPECT_EQ(addingQueryParameters("https://h.example/a%20b/../c", {{"b", "2"}}), "https://h.example/a%20b/../c?b=2");
    // Schemes other than http and https work too.
    EXPECT_EQ(addingQueryParameters("plimo://space/12", {{"v", "1"}}), "plimo://space/12?v=1");
}

TEST(AppendingPathComponent, AddsOneEncodedSegmentAndKeepsQueryAndFragment) {
    struct Case {
        const char* url;
        const char* component;
        const char* result;
    };
    // Exactly one "/" ends up between path and component, whether or not the path already had one.
    // The component is taken as plain text, so its "%" becomes "%25", and an already encoded
    // component would be encoded twice.
    const Case cases[] = {
        {"https://plimo.example", "space", "https://plimo.example/space"},
        {"https://plimo.example/", "space", "https://plimo.example/space"},
        {"https://plimo.example/space/", "abc", "https://plimo.example/space/abc"},
        {"https://plimo.example/space?x=1#top", "abc", "https://plimo.example/space/abc?x=1#top"},
        // An identifier cannot add segments, climb out of the path, or start a query or fragment.
        {"https://plimo.example/space", "a/b", "https://plimo.example/space/a%2Fb"},
        {"https://plimo.example/space", "..", "https://plimo.example/space/%2E%2E"},
        {"https://plimo.example/space", ".", "https://plimo.example/space/%2E"},
        {"https://plimo.example/space", "x?modal=1#y", "https://plimo.example/space/x%3Fmodal%3D1%23y"},
        {"https://plimo.example/space", "50% off", "https://plimo.example/space/50%25%20off"},
        {"https://plimo.example/space", "Café", "https://plimo.example/space/Caf%C3%A9"},
        {"https://plimo.example/space", "3F2504E0-4F89", "https://plimo.example/space/3F2504E0-4F89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " + " + c.component);
        EXPECT_EQ(appendingPathComponent(c.url, c.component), c.result);
    }
}

TEST(AppendingPathComponent, GivesBackWhatIsNoURL) {
    // Nothing signals the failure except that the URL is the same as before.
    EXPECT_EQ(appendingPathComponent("not a url", "x"), "not a url");
    EXPECT_EQ(appendingPathComponent("", "x"), "");
}

TEST(RemoteResourceURL, AcceptsOnlyHttpAndHttpsWithAHost) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // The scheme is compared without regard to case, and nothing is trimmed: one leading space is
    // enough to be refused. An address without a scheme of its own is refused as well.
    const Case cases[] = {
        {"https://cdn.example.com/a.png", true},
        {"HTTP://cdn.example.com/a.png?s=64", true},
        {"https://cdn.example.com:8443/a.png#x", true},
        {"file:///etc/passwd", false},
        {"file://host/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:image/png;base64,AAAA", false},
        {"ftp://cdn.example.com/a.png", false},
        {"//cdn.example.com/a.png", false},
        {"/avatars/a.png", false},
        {" https://cdn.example.com/a.png", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> url = remoteResourceURL(c.text);
        EXPECT_EQ(url.has_value(), c.accepted);
        if (url) {
            // What is accepted comes back exactly as written, including the upper-case scheme.
            EXPECT_EQ(*url, c.text);
        }
    }
}

}  // namespace
}  // namespace plimo
