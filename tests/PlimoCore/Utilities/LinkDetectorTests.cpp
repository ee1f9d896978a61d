/*
 * Checks which parts of a text are reported as links and which URL each one gets. Most tests go
 * through found, which turns the whole answer into one string, so a missing, extra or misplaced
 * link shows up in a single comparison. The cases cover web and mail links, punctuation around
 * them, schemes that must not be linked, ill-formed text and searches on several threads.
 */
#include "PlimoCore/Utilities/LinkDetector.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace plimo {
namespace {

// The links as "text -> url" lines, so a whole answer compares in one line.
std::string found(std::string_view text) {
    std::string result;
    for (const DetectedLink& link : detectLinks(text)) {
        if (!result.empty()) {
            result += " | ";
        }
        // Cuts the link out of the text by its location and length, which therefore have to be
        // byte offsets. The "Café →" case would expose character counts, since those letters take
        // several bytes in UTF-8.
        result += std::string(text.substr(link.location, link.length)) + " -> " + link.url;
    }
    return result;
}

TEST(DetectLinks, FindsWebAndMailLinks) {
    struct Case {
        std::string_view text;
        std::string_view links;
    };
    const Case cases[] = {
        {"see https://plimo.example/kits?id=1#top now",
         "https://plimo.example/kits?id=1#top -> https://plimo.example/kits?id=1#top"},
        {"HTTP://Plimo.Example", "HTTP://Plimo.Example -> HTTP://Plimo.Example"},
        {"go to www.plimo.example/docs", "www.plimo.example/docs -> http://www.plimo.example/docs"},
        {"write to team@plimo.example", "team@plimo.example -> mailto:team@plimo.example"},
        {"mailto:a.b+c@plimo.example?subject=Hi",
         "mailto:a.b+c@plimo.example?subject=Hi -> mailto:a.b+c@plimo.example?subject=Hi"},
        {"http://a.example and https://b.example",
         "http://a.example -> http://a.example | https://b.example -> https://b.example"},
        {"Café → https://bücher.example/ü", "https://bücher.example/ü -> https://bücher.example/ü"},
        {"no links here, just 1.5 and a.b", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(c.text), c.links);
    }
}

TEST(DetectLinks, LeavesTrailingPunctuationAndUnopenedBracketsOut) {
    struct Case {
        std::string_view text;
        std::string_view links;
    };
    const Case cases[] = {
        {"Read https://a.example/x.", "https://a.example/x -> https://a.example/x"},
        {"(see https://a.example/x), then", "https://a.example/x -> https://a.example/x"},
        {"https://en.example/wiki/Logo_(design)!",
         "https://en.example/wiki/Logo_(design) -> https://en.example/wiki/Logo_(design)"},
        {"\"https://a.example/q\"", "https://a.example/q -> https://a.example/q"},
        {"<https://a.example/>", "https://a.example/ -> https://a.example/"},
        {"Mail bob@a.example.", "bob@a.example -> mailto:bob@a.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(c.text), c.links);
    }
}

TEST(DetectLinks, NeverMarksOtherSchemes) {
    const std::string_view texts[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://files.example/x",
        "plimo://space/12",
        "data:text/html;base64,AAAA",
        "xhttp://a.example",
        "javascript://%0Aalert(1)//http://a.example",
        "svn+https://a.example",
        "http://",
        "https://.",
        "mailto:",
        "mailto:nobody",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(found(text), "");
    }
}

TEST(DetectLinks, EveryURLIsHttpHttpsOrMailto) {
    const std::string text =
        "javascript:https://a.example file://b mailto:x@y.example x@z.example www.c.example ftp://d";
    const std::vector<DetectedLink> links = detectLinks(text);
    // The four are the https address after "javascript:", the mailto link, the bare mail address
    // and the www host. The file and ftp texts add none.
    ASSERT_EQ(links.size(), 4u);
    for (const DetectedLink& link : links) {
        SCOPED_TRACE(link.url);
        EXPECT_TRUE(link.url.starts_with("http://") || link.url.starts_with("https://") ||
                    link.url.starts_with("mailto:"));
    }
}

// The byte 0xFF never occurs in UTF-8, and it voids the whole text, even the valid link before it.
TEST(DetectLinks, IllFormedTextHoldsNoLinks) { EXPECT_EQ(found("https://a.example \xFF"), ""); }

// Each thread reuses match data of its own across calls: threads searching at once,
// long texts after short ones, all find what one search alone finds.
TEST(DetectLinksConcurrency, ThreadsSearchingAtOnceFindWhatOneSearchFinds) {
    const std::string shortText = "mail team@plimo.example";
    std::string longText;
    for (int i = 0; i < 200; ++i) {
        longText += "see https://plimo.example/" + std::to_string(i) + ", ";
    }
    // The expected answers are computed on one thread before any other starts.
    const std::string shortLinks = found(shortText);
    const std::string longLinks = found(longText);
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Each thread writes only its own element, so the counters need no lock, and they
                // are read after the joins.
                mismatches[t] += found(shortText) != shortLinks ? 1 : 0;
                mismatches[t] += found(longText) != longLinks ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    // The loops only compare the detector with itself. This fixed count shows that the shared
    // answer is also complete.
    EXPECT_EQ(detectLinks(longText).size(), 200U);
}

}  // namespace
}  // namespace plimo
