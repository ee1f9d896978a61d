/*
 * Checks a tree of JSON values of six kinds as it is decoded from text, encoded back and converted
 * to and from nlohmann::json. There are two ways through it. Decoding and encoding are strict and
 * throw JSONError on a value that JSON cannot express, with the path to it where the tests ask for
 * one. The conversions fromValue and anyValue are lenient: the first turns an unfit value into
 * null, the second passes a NaN on.
 */
#include "PlimoCore/JSON/CodableJSON.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CodableJSON, DecodesEachKindAsItIs) {
    struct Case {
        std::string_view text;
        CodableJSON::Kind kind;
    };
    const Case cases[] = {
        {R"("text")", CodableJSON::Kind::string},
        // Strings stay strings whatever they spell: a stored value never changes kind.
        {R"("True")", CodableJSON::Kind::string},
        {R"("false")", CodableJSON::Kind::string},
        {R"("12.5")", CodableJSON::Kind::string},
        {R"("0012")", CodableJSON::Kind::string},
        {R"("nan")", CodableJSON::Kind::string},
        {R"("12 5")", CodableJSON::Kind::string},
        {"12.5", CodableJSON::Kind::number},
        {"-3", CodableJSON::Kind::number},
        {R"({"a": 1})", CodableJSON::Kind::object},
        {"[1, 2]", CodableJSON::Kind::array},
        {"true", CodableJSON::Kind::boolean},
        {"null", CodableJSON::Kind::null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CodableJSON::decodeText(c.text).kind(), c.kind);
    }
    // The kind alone would not show a lost leading zero, so the text itself is compared too.
    EXPECT_EQ(std::get<std::string>(CodableJSON::decodeText(R"("0012")").payload()), "0012");
}

TEST(CodableJSON, HoldsNumbersAtDoublePrecision) {
    struct Case {
        std::string_view text;
        double value;
    };
    const Case cases[] = {
        {"16777217", 16777217.0},  // 2^24 + 1 is kept, not rounded to 32 bits
        {"0.1", 0.1},
        {"9007199254740992", 9007199254740992.0},
        {"-1.5e-7", -1.5e-7},
        {"1e308", 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison is exact, without a tolerance: the parser must reach the same nearest
        // double as the compiler does for the literal.
        EXPECT_EQ(std::get<double>(CodableJSON::decodeText(c.text).payload()), c.value);
    }
}

TEST(CodableJSON, RoundTripsThroughTextUnchanged) {
    const std::string_view texts[] = {
        R"({"a":"0012","b":"true","c":"nan","d":12,"e":0.1,"f":[true,null,-1.5e-07],"g":{}})",
        R"([16777217,9007199254740992,1e+16,0.30000000000000004,"",[]])",
        R"("caf\u00e9 \u2603")",
        "null",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(text);
        const std::string once = CodableJSON::decodeText(text).encodeText();
        EXPECT_EQ(once, writeJSON(readJSON(text)));
        // Text that has been written once must be a fixed point, so storing it repeatedly cannot
        // make it drift.
        EXPECT_EQ(CodableJSON::decodeText(once).encodeText(), once);
    }
}

TEST(CodableJSON, WritesIntegralNumbersAsIntegers) {
    struct Case {
        double value;
        std::string_view text;
    };
    // Minus zero loses its sign. 2^53, which is 9007199254740992, is still written in integer
    // form.
    const Case cases[] = {
        {12.0, "12"},    {-0.0, "0"}, {9007199254740992.0, "9007199254740992"},
        {1e16, "1e+16"},  // beyond 2^53: written as a double
        {12.5, "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CodableJSON::number(c.value).encodeText(), c.text);
    }
}

TEST(CodableJSON, DecodingFailsOnAValueOfNoJSONKind) {
    nlohmann::json value = readJSON(R"({"a": [0, 1]})");
    // Parsing text cannot yield a binary value, so it is put into the tree afterwards.
    value["a"][1] = nlohmann::json::binary({1, 2});
    try {
        (void)CodableJSON::decode(value);
        FAIL() << "a binary value was decoded";
    } catch (const JSONError& error) {
        EXPECT_STREQ(error.what(), "Invalid JSON value.");
        // The path runs from the root inwards, with array positions as text: key "a", then element
        // "1".
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"a", "1"}));
    }
    // Text that breaks off ends in the same exception type as a value of the wrong kind.
    EXPECT_THROW((void)CodableJSON::decodeText("{\"a\":"), JSONError);
}

TEST(CodableJSON, EncodingRefusesNonFiniteNumbersButAnyValueKeepsThem) {
    // A NaN can be held in the tree; it is refused only when encoded.
    const CodableJSON tree = CodableJSON::object({{"hue", CodableJSON::number(kNaN)}});
    try {
        (void)tree.encode();
        FAIL() << "a NaN was encoded";
    } catch (const JSONError& error) {
        EXPECT_EQ(error.codingPath(), std::vector<std::string>{"hue"});
    }
    EXPECT_THROW((void)tree.encodeText(), JSONError);
    EXPECT_TRUE(std::isnan(tree.anyValue()["hue"].get<double>()));
    // The same goes for text: a lone 0xFF byte is not UTF-8, and string() takes it, but encoding
    // throws.
    EXPECT_THROW((void)CodableJSON::string("\xFF").encodeText(), JSONError);
}

TEST(CodableJSON, FromValueConvertsLeniently) {
    EXPECT_EQ(CodableJSON::fromValue(nlohmann::json(false)).kind(), CodableJSON::Kind::boolean);
    EXPECT_EQ(CodableJSON::fromValue(nlohmann::json(0)).kind(), CodableJSON::Kind::number);
    EXPECT_EQ(CodableJSON::fromValue(nlohmann::json("true")).kind(), CodableJSON::Kind::string);
    // decode throws on a binary value, whereas fromValue replaces it with null.
    EXPECT_EQ(CodableJSON::fromValue(nlohmann::json::binary({1})).kind(), CodableJSON::Kind::null);
    nlohmann::json value = readJSON(R"({"a": [1, "x"]})");
    value["b"] = nlohmann::json::binary({1});
    // Only the unfit member becomes null; its neighbours keep their values.
    EXPECT_EQ(writeJSON(CodableJSON::fromValue(value).anyValue()), R"({"a":[1,"x"],"b":null})");
}

TEST(CodableJSON, AnyValueKeepsNulls) {
    const CodableJSON tree = CodableJSON::decodeText(R"({"a": null, "b": [null]})");
    const nlohmann::json value = tree.anyValue();
    // at() throws for a missing key, so a null dropped from the object would fail here rather than
    // pass as null.
    EXPECT_TRUE(value.at("a").is_null());
    EXPECT_EQ(writeJSON(value), R"({"a":null,"b":[null]})");
}

TEST(CodableJSON, IsEmptyForEmptyContainersTextAndNullOnly) {
    struct Case {
        CodableJSON value;
        bool empty;
        std::string_view name;
    };
    // Empty means that nothing is held, not that the value counts as false: zero, false and a
    // single space are not empty, and an array holding one null has an element.
    const Case cases[] = {
        {CodableJSON::string(""), true, "empty string"},
        {CodableJSON::string(" "), false, "space"},
        {CodableJSON::object({}), true, "empty object"},
        {CodableJSON::array({}), true, "empty array"},
        {CodableJSON::array({CodableJSON::null()}), false, "array of null"},
        {CodableJSON::null(), true, "null"},
        {CodableJSON(), true, "default"},
        {CodableJSON::number(0), false, "zero"},
        {CodableJSON::boolean(false), false, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.isEmpty(), c.empty);
    }
}

}  // namespace
}  // namespace plimo
