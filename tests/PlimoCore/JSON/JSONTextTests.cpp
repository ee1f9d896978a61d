/*
 * Checks the conversion between nlohmann::json objects and JSON text in both directions. Writing
 * gives compact text, replaces a document with ill-formed UTF-8 by an empty object and throws for
 * non-finite numbers. Reading gives an empty object for a well-formed top level of another kind,
 * but throws JSONError for text it cannot parse.
 */
#include "PlimoCore/JSON/JSONText.hpp"

#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/JSON/JSONError.hpp"

namespace plimo {
namespace {

TEST(JSONData, WritesCompactText) {
    // The default nlohmann object keeps its keys sorted, so "none" is written before "size"
    // whatever the order here.
    const nlohmann::json dictionary = {{"name", "Logo"}, {"size", 12.5}, {"tags", {"a", "b"}}, {"none", nullptr}};
    EXPECT_EQ(jsonData(dictionary), R"({"name":"Logo","none":null,"size":12.5,"tags":["a","b"]})");
    EXPECT_EQ(jsonData(nlohmann::json::object()), "{}");
}

TEST(JSONData, GivesEmptyObjectTextForIllFormedUTF8) {
    // The byte 0xFF never occurs in UTF-8. One bad string empties the whole result, not just its
    // own entry.
    const nlohmann::json dictionary = {{"name", "bad \xFF byte"}};
    EXPECT_EQ(jsonData(dictionary), "{}");
}

TEST(JSONData, RefusesNumbersThatJSONCannotHold) {
    // Written as null they would silently change the value sent.
    const nlohmann::json dictionary = {{"meta", {{"width", std::numeric_limits<double>::quiet_NaN()}}}};
    EXPECT_THROW((void)jsonData(dictionary), std::invalid_argument);
    const nlohmann::json infinite = {{"w", std::numeric_limits<double>::infinity()}};
    EXPECT_THROW((void)jsonData(infinite), std::invalid_argument);
}

TEST(JSONDictionary, ReadsAnObjectAndGivesEmptyForOtherTopLevels) {
    EXPECT_EQ(jsonDictionary(R"({"a": 1, "b": "0012"})"), (nlohmann::json{{"a", 1}, {"b", "0012"}}));
    EXPECT_EQ(jsonDictionary("[1, 2]"), nlohmann::json::object());
    EXPECT_EQ(jsonDictionary("\"text\""), nlohmann::json::object());
    EXPECT_EQ(jsonDictionary("null"), nlohmann::json::object());
}

TEST(JSONDictionary, ThrowsForMalformedTextAndIllFormedUTF8) {
    EXPECT_THROW((void)jsonDictionary(R"({"a": )"), JSONError);
    EXPECT_THROW((void)jsonDictionary(""), JSONError);
    // 0xC3 opens a two-byte sequence, but a quote follows it instead of a continuation byte.
    EXPECT_THROW((void)jsonDictionary("{\"a\": \"\xC3\"}"), JSONError);
    // The brackets balance, so it is the depth of nesting that is refused.
    EXPECT_THROW((void)jsonDictionary(std::string(10000, '[') + std::string(10000, ']')), JSONError);
}

TEST(JSONText, RoundTripsADictionary) {
    const nlohmann::json dictionary = {{"uuid", "A-1"}, {"count", 3}, {"nested", {{"x", true}}}};
    EXPECT_EQ(jsonDictionary(jsonData(dictionary)), dictionary);
}

}  // namespace
}  // namespace plimo
