// File URLs of paths and back, and which texts read as URL references.
#include "PlimoCore/Utilities/FileURL.hpp"

#include <gtest/gtest.h>

namespace plimo::test {
namespace {

TEST(FileURL, PathsRoundTripThroughTheirURLs) {
    // "#", "?" and "%" have a meaning in URLs and must be escaped to survive. "/x/./y" checks that
    // the path is not normalised, since path equality compares the components as written.
    const std::filesystem::path paths[] = {"/tmp/a b/Ünï#?%.svg", "/", "/x/./y"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(filePathFromURL(fileURLString(path)), path);
    }
    EXPECT_EQ(fileURLString("/tmp/a b.png"), "file:///tmp/a%20b.png");
}

TEST(FileURL, ReadsOnlyLocalFileURLs) {
    struct Case {
        const char* text;
        std::optional<std::filesystem::path> path;
    };
    // "localhost" counts as the local machine, and a query and fragment are dropped. Another host,
    // a path without a leading slash, an escaped NUL and a text without the file scheme all give
    // no path.
    const Case cases[] = {
        {"file:///tmp/x.png", "/tmp/x.png"},
        {"file://localhost/tmp/x.png?q#f", "/tmp/x.png"},
        {"file://elsewhere/tmp/x.png", std::nullopt},
        {"file:tmp/x.png", std::nullopt},
        {"https://example.com/x.png", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"/tmp/x.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(filePathFromURL(c.text), c.path);
    }
}

TEST(FileURL, URLTextIsAnyReferenceOfURLCharacters) {
    // A bare word passes because it is a valid relative reference. A percent sign needs two hex
    // digits after it, and raw non-ASCII bytes are refused.
    const std::pair<const char*, bool> cases[] = {
        {"word", true},
        {"https://example.com/a?b=c#d", true},
        {"file:///tmp/a%20b", true},
        {"", false},
        {"two words", false},
        {"<svg/>", false},
        {"a%2", false},
        {"a%zz", false},
        {"caf\xC3\xA9", false},
        {"line\n", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isURLText(text), expected);
    }
}

}  // namespace
}  // namespace plimo::test
