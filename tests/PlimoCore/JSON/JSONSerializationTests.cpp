/*
 * Checks reading JSON text into nlohmann::json and writing it back. Reading is strict about
 * syntax, UTF-8, number range and nesting depth, and writing refuses values that have no JSON
 * text; both report a JSONError. A second writer replaces such values instead of throwing.
 */
#include "PlimoCore/JSON/JSONSerialization.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/JSON/JSONError.hpp"

namespace plimo {
namespace {

using namespace std::string_view_literals;

// Gives balanced arrays, one inside the other: nested(2) is "[[]]".
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(ReadJSON, ReadsOneValueOfAnyKind) {
    EXPECT_EQ(readJSON(R"({"a": [1, 2.5, "x", null, true]})"),
              nlohmann::json::parse(R"({"a": [1, 2.5, "x", null, true]})"));
    EXPECT_EQ(readJSON("  42 "), nlohmann::json(42));
    EXPECT_EQ(readJSON(R"("caf\u00e9")"), nlohmann::json("café"));
    // The escape becomes a real zero byte. The sv literal carries its length of 3, while a plain C
    // string would end after "a".
    EXPECT_EQ(readJSON(R"("a\u0000b")").get<std::string>(), "a\0b"sv);
}

TEST(ReadJSON, RefusesMalformedText) {
    const std::string_view texts[] = {
        "",
        "{",
        "[1,]",
        "{'a': 1}",
        R"({"a" 1})",
        "[1] x",
        "// note\n1",
        "\"\xFF\"",          // not UTF-8
        "\"\xED\xA0\x80\"",  // an encoded surrogate
        R"("\ud800")",       // a lone surrogate escape
        "1e400",             // beyond the double range
        "NaN",
        "01",
        "\"tab\there\"",
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        EXPECT_THROW((void)readJSON(text), JSONError);
    }
}

TEST(ReadJSON, RefusesNestingBeyondTheLimit) {
    // The limit is inclusive: exactly kMaxJSONDepth levels pass, and one more is refused.
    EXPECT_NO_THROW((void)readJSON(nested(kMaxJSONDepth)));
    EXPECT_THROW((void)readJSON(nested(kMaxJSONDepth + 1)), JSONError);
    EXPECT_THROW((void)readJSON(std::string(100000, '{')), JSONError);
    // Brackets inside strings, escaped quotes included, do not nest.
    const std::string brackets(1000, '[');
    // The text opens a string and starts it with an escaped quote. A scan that took this quote for
    // the end of the string would count the 1000 brackets as nesting.
    EXPECT_NO_THROW((void)readJSON("[\"\\\"" + brackets + "\"]"));
}

TEST(WriteJSON, WritesCompactText) {
    const nlohmann::json value = readJSON(R"({ "b": [1, 2.5, "x"], "a": null, "c": false })");
    // Members come out sorted by key, not in the order they were read, because nlohmann::json
    // keeps objects in a sorted map by default.
    EXPECT_EQ(writeJSON(value), R"({"a":null,"b":[1,2.5,"x"],"c":false})");
    EXPECT_EQ(writeJSON(nlohmann::json("line\nbreak")), R"("line\nbreak")");
}

TEST(WriteJSON, RefusesValuesThatHaveNoJSONText) {
    nlohmann::json value = readJSON(R"({"ok": 1, "list": [0, 1]})");
    value["list"][1] = std::numeric_limits<double>::quiet_NaN();
    try {
        (void)writeJSON(value);
        FAIL() << "a NaN was written";
    } catch (const JSONError& error) {
        // The path names the exact element, key "list" and then position "1", not just the failing
        // document.
        EXPECT_EQ(error.codingPath(), (std::vector<std::string>{"list", "1"}));
    }
    EXPECT_THROW((void)writeJSON(nlohmann::json(std::numeric_limits<double>::infinity())), JSONError);
    EXPECT_THROW((void)writeJSON(nlohmann::json("\xFF")), JSONError);
    EXPECT_THROW((void)writeJSON(nlohmann::json::binary({1, 2})), JSONError);
}

TEST(WriteJSONReplacingInvalid, WritesWhatWriteJSONRefuses) {
    nlohmann::json value = readJSON(R"({"a": [1, 2], "b": "x"})");
    value["a"][1] = std::numeric_limits<double>::quiet_NaN();
    value["b"] = "bad \xFF byte";
    // The NaN becomes null, and the stray byte becomes U+FFFD, which is EF BF BD in UTF-8. The
    // text around it stays.
    EXPECT_EQ(writeJSONReplacingInvalid(value), "{\"a\":[1,null],\"b\":\"bad \xEF\xBF\xBD byte\"}");
}

}  // namespace
}  // namespace plimo
