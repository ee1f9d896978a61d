/*
 * Checks how a JSON view classifies the nlohmann::json value it refers to and how it converts that
 * value for each accessor. Text goes through parsed(), which stores the document and returns a
 * view of it; table rows then state the expected answers, and expectAnswers() compares one row
 * with one view. That helper also serves JSON::boolean(), whose answers differ from those of a
 * parsed boolean. Later tests cover saturation, non-finite numbers, payload pointers and key
 * lookup. A view made from a document needs that document to stay alive, which shapes how the
 * tests hold their values.
 */
#include "PlimoCore/JSON/JSON.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// The value of `text`, kept for the rest of the run: a view refers to its value.
JSON parsed(std::string_view text) {
    // A deque leaves its elements where they are when emplace_back() grows it, so views returned
    // by earlier calls stay valid. A vector could reallocate and leave those views dangling.
    static std::deque<nlohmann::json> documents;
    return JSON(documents.emplace_back(readJSON(text)));
}

TEST(JSON, ClassifiesUntypedValuesWithBooleansAsNumbers) {
    struct Case {
        std::string_view text;
        JSON::Kind kind;
    };
    const Case cases[] = {
        {R"([1, "a"])", JSON::Kind::array},
        {R"({"a": 1})", JSON::Kind::object},
        {"42", JSON::Kind::number},
        {"-1.5", JSON::Kind::number},
        {"18446744073709551615", JSON::Kind::number},
        {"true", JSON::Kind::number},
        {"false", JSON::Kind::number},
        {R"("text")", JSON::Kind::string},
        {"null", JSON::Kind::null},
    };
    // The text is parsed afresh for each row, and the trace names it, since all rows fail at the
    // same source line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).kind(), c.kind);
    }
    EXPECT_EQ(JSON().kind(), JSON::Kind::null);
    // Binary is a kind that nlohmann::json can hold but JSON text cannot express, so it is built
    // by hand; it is classed as null. The value is a named local because the view below refers to
    // it.
    const nlohmann::json binary = nlohmann::json::binary({1, 2, 3});
    EXPECT_EQ(JSON(binary).kind(), JSON::Kind::null);
    EXPECT_EQ(JSON::boolean(true).kind(), JSON::Kind::boolean);
}

// One row per value: what each accessor answers for it.
struct AccessorCase {
    // Input for parsed() and the label in a failure message. expectAnswers() does not read it, so
    // the boolean rows may leave it empty.
    std::string_view text;  // the value as JSON text
    // Empty for containers, null and JSON::boolean(); stringValue then has to supply a fallback.
    std::optional<std::string_view> string;
    std::string_view stringValue;
    // Numbers are true unless zero. Text is true for "1" or "true" in any letter case, and is not
    // trimmed first: " 1" gives false although its number is 1.
    bool boolValue;
    std::optional<std::string_view> number;  // its description
    double doubleValue;
    // The double narrowed to float, or 0 when it lies outside float's range: 3.4e38 still fits,
    // while 3.5e38 exceeds the maximum of about 3.4028e38 and gives 0.
    float floatValue;
    // Numbers are cut toward zero and clamped to 64 bits, so -4.7 gives -4 and 1e300 gives the
    // maximum. Text must itself be a whole 64-bit integer, so "4.5" and "1e3" give 0 even though
    // their doubleValue is 4.5 and 1000.
    std::int64_t intValue;
};

void expectAnswers(const JSON& json, const AccessorCase& c) {
    EXPECT_EQ(json.string(), c.string ? std::optional<std::string>(*c.string) : std::nullopt);
    EXPECT_EQ(json.stringValue(), c.stringValue);
    EXPECT_EQ(json.boolValue(), c.boolValue);
    // Comparing descriptions checks the value and its formatting together, and an absent number
    // has to match an absent description.
    const std::optional<Number> number = json.number();
    EXPECT_EQ(number ? std::optional(number->description()) : std::nullopt,
              c.number ? std::optional<std::string>(*c.number) : std::nullopt);
    // Equality treats -0.0 and 0.0 as the same, so the "-0.0" row does not pin the sign.
    EXPECT_EQ(json.doubleValue(), c.doubleValue);
    // numberValue() answers with a real in each row, even where number() is an integer or is
    // absent; an absent number becomes 0.
    EXPECT_EQ(json.numberValue().kind(), Number::Kind::real);
    EXPECT_EQ(json.numberValue().doubleValue(), c.doubleValue);
    EXPECT_EQ(json.floatValue(), c.floatValue);
    // The value passes through float precision before it is widened again: for 4.7 the result is
    // about 4.69999981, not 4.7.
    EXPECT_EQ(json.cgFloatValue(), static_cast<double>(c.floatValue));
    EXPECT_EQ(json.intValue(), c.intValue);
}

// Rows pair the same content as a number and as text, because the two convert by different rules.
// 18446744073709551615 as a number clamps to the 64-bit maximum, but "9223372036854775808", one
// past that maximum, fails to parse as an integer and gives 0. 16777217 is 2^24 + 1, which float
// cannot hold, so it rounds to 16777216 there while the integer stays exact.
TEST(JSON, AccessorsAnswerForgivinglyPerCase) {
    const AccessorCase cases[] = {
        // Booleans are numbers.
        {"true", "1", "1", true, "1", 1, 1, 1},
        {"false", "0", "0", false, "0", 0, 0, 0},
        // Numbers.
        {"42", "42", "42", true, "42", 42, 42, 42},
        {"4.7", "4.7", "4.7", true, "4.7", 4.7, 4.7f, 4},
        {"-4.7", "-4.7", "-4.7", true, "-4.7", -4.7, -4.7f, -4},
        {"7.0", "7", "7", true, "7", 7, 7, 7},
        {"-0.0", "0", "0", false, "0", -0.0, -0.0f, 0},
        {"0", "0", "0", false, "0", 0, 0, 0},
        // Beyond float's range a number reads as 0 there, never as an infinity.
        {"1e300", "1e+300", "1e+300", true, "1e+300", 1e300, 0, kInt64Max},
        {"-1e300", "-1e+300", "-1e+300", true, "-1e+300", -1e300, 0, kInt64Min},
        {"3.5e38", "3.5e+38", "3.5e+38", true, "3.5e+38", 3.5e38, 0, kInt64Max},
        {"3.4e38", "3.4e+38", "3.4e+38", true, "3.4e+38", 3.4e38, 3.4e38f, kInt64Max},
        {"18446744073709551615", "18446744073709551615", "18446744073709551615", true, "18446744073709551615",
         18446744073709551615.0, 18446744073709551615.0f, kInt64Max},
        // Text is trimmed and must parse whole.
        {R"(" 42 ")", " 42 ", " 42 ", false, "42", 42, 42, 42},
        {R"("1")", "1", "1", true, "1", 1, 1, 1},
        {R"(" 1")", " 1", " 1", false, "1", 1, 1, 1},
        {R"("TRUE")", "TRUE", "TRUE", true, std::nullopt, 0, 0, 0},
        {R"("tRuE")", "tRuE", "tRuE", true, std::nullopt, 0, 0, 0},
        {R"("abc")", "abc", "abc", false, std::nullopt, 0, 0, 0},
        {R"("4.5")", "4.5", "4.5", false, "4.5", 4.5, 4.5f, 0},  // 4.5 is no integer
        {R"("+7")", "+7", "+7", false, "7", 7, 7, 7},
        {R"("-12")", "-12", "-12", false, "-12", -12, -12, -12},
        {R"("1e3")", "1e3", "1e3", false, "1000", 1000, 1000, 0},
        // Texts read as plain decimal numbers only; nothing not finite gets through.
        {R"("0x10")", "0x10", "0x10", false, std::nullopt, 0, 0, 0},
        {R"("inf")", "inf", "inf", false, std::nullopt, 0, 0, 0},
        {R"("NaN")", "NaN", "NaN", false, std::nullopt, 0, 0, 0},
        {R"("1e400")", "1e400", "1e400", false, std::nullopt, 0, 0, 0},
        {R"("0x1p3")", "0x1p3", "0x1p3", false, std::nullopt, 0, 0, 0},
        {R"("\u00a0\u300042\n\u2029")", "\u00a0\u300042\n\u2029", "\u00a0\u300042\n\u2029", false, "42", 42, 42, 42},
        {R"("9223372036854775808")", "9223372036854775808", "9223372036854775808", false, "9.223372036854776e+18",
         9223372036854775808.0, 9223372036854775808.0f, 0},  // beyond 64 bits
        {R"("4,5")", "4,5", "4,5", false, std::nullopt, 0, 0, 0},
        {R"("")", "", "", false, std::nullopt, 0, 0, 0},
        {R"("16777217")", "16777217", "16777217", false, "16777217", 16777217, 16777216.0f, 16777217},
        // Containers and null.
        {R"({"a": 1})", std::nullopt, "", false, std::nullopt, 0, 0, 0},
        {"[1]", std::nullopt, "", false, std::nullopt, 0, 0, 0},
        {"null", std::nullopt, "", false, std::nullopt, 0, 0, 0},
    };
    for (const AccessorCase& c : cases) {
        SCOPED_TRACE(c.text);
        expectAnswers(parsed(c.text), c);
    }
}

// Unlike a parsed true, whose text is "1", this case has no string() and its stringValue() is
// "true". The numeric answers are the same for both.
TEST(JSON, BooleanCaseAnswersAsItsOwnKind) {
    expectAnswers(JSON::boolean(true), {"", std::nullopt, "true", true, "1", 1, 1, 1});
    expectAnswers(JSON::boolean(false), {"", std::nullopt, "false", false, "0", 0, 0, 0});
    EXPECT_EQ(JSON::boolean(true).number()->kind(), Number::Kind::integer);
}

// Each width clamps on its own: 40000 fits 32 bits and stays, but becomes 32767 in 16. Text is
// first read as a 64-bit integer and then clamped, so "-3000000000" reaches the minimum, while
// text too long for 64 bits gives 0 instead of the maximum.
TEST(JSON, NarrowIntegersSaturate) {
    struct Case {
        std::string_view text;
        std::int32_t int32;
        std::int16_t int16;
    };
    const Case cases[] = {
        {"123", 123, 123},
        {"40000", 40000, 32767},
        {"-40000", -40000, -32768},
        {"3000000000", 2147483647, 32767},
        {"-1e300", -2147483648, -32768},
        {"18446744073709551615", 2147483647, 32767},
        {R"(" 40000 ")", 40000, 32767},
        {R"("-3000000000")", -2147483648, -32768},
        {R"("99999999999999999999")", 0, 0},  // not a 64-bit integer: no parse
        {"true", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(c.text).int32Value(), c.int32);
        EXPECT_EQ(parsed(c.text).int16Value(), c.int16);
    }
}

TEST(JSON, NonFiniteNumbersGiveZeroIntegers) {
    // JSON text has no way to write NaN, so the value is built directly and kept in a local for
    // the view to refer to.
    const nlohmann::json nanValue(std::numeric_limits<double>::quiet_NaN());
    const JSON nan(nanValue);
    EXPECT_EQ(nan.intValue(), 0);
    EXPECT_EQ(nan.int16Value(), 0);
    EXPECT_EQ(nan.stringValue(), "nan");
    // NaN compares unequal to zero, and it counts as true here even though its integers are 0.
    EXPECT_TRUE(nan.boolValue());
    const JSON nanText = parsed(R"("nan")");
    EXPECT_EQ(nanText.doubleValue(), 0.0);  // texts read as plain decimal numbers only
    EXPECT_EQ(nanText.intValue(), 0);
}

// The payload accessors do not convert: asking for another kind gives a null pointer or an empty
// optional, unlike the forgiving accessors above.
TEST(JSON, PayloadsMatchTheirCaseOnly) {
    const JSON object = parsed(R"({"a": [1, 2]})");
    // ASSERT stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(object.objectPayload(), nullptr);
    EXPECT_EQ(object.objectPayload()->size(), 1u);
    EXPECT_EQ(object.arrayPayload(), nullptr);
    EXPECT_EQ(object.stringPayload(), nullptr);
    EXPECT_FALSE(object.numberPayload().has_value());

    const JSON array(object.objectPayload()->at("a"));
    ASSERT_NE(array.arrayPayload(), nullptr);
    EXPECT_EQ(array.arrayPayload()->size(), 2u);

    const JSON text = parsed(R"("x")");
    ASSERT_NE(text.stringPayload(), nullptr);
    EXPECT_EQ(*text.stringPayload(), "x");

    const JSON truth = parsed("true");
    // A parsed boolean is carried as a number payload that remembers it was a boolean;
    // booleanPayload() stays empty for it.
    ASSERT_TRUE(truth.numberPayload().has_value());
    EXPECT_TRUE(truth.numberPayload()->isBoolean());
    EXPECT_FALSE(truth.booleanPayload().has_value());
    // Passes only if the optional holds false; an empty optional does not equal false.
    EXPECT_EQ(JSON::boolean(false).booleanPayload(), false);
}

TEST(JSON, FieldReadsAKeyOrGivesNull) {
    const nlohmann::json record = readJSON(R"({"uuid": " A1 ", "count": {"items": "3"}, "none": null})");
    EXPECT_EQ(JSON::field(record, "uuid").stringValue(), " A1 ");
    // untypedValue() hands the nested value back as nlohmann::json, which field() takes, so
    // lookups can be chained. The text "3" is then converted to 3.
    EXPECT_EQ(JSON::field(JSON::field(record, "count").untypedValue(), "items").intValue(), 3);
    EXPECT_EQ(JSON::field(record, "missing").kind(), JSON::Kind::null);
    // A key stored as null and a missing key cannot be told apart by kind().
    EXPECT_EQ(JSON::field(record, "none").kind(), JSON::Kind::null);
    // The temporary document lives until the end of the full expression, long enough for the view
    // made from it to be asked its kind.
    EXPECT_EQ(JSON::field(readJSON("[1]"), "uuid").kind(), JSON::Kind::null);
    EXPECT_EQ(JSON::field(readJSON(R"("text")"), "uuid").kind(), JSON::Kind::null);
}

TEST(JSON, ViewsIntoTheDocumentWithoutCopying) {
    const nlohmann::json record = readJSON(R"({"user": {"id": "u1", "tags": ["a"]}, "n": 2})");
    const JSON view(record);
    // The intermediate view dies at the end of this statement; id stays valid because it refers
    // into record, not into that view.
    const JSON id = view["user"]["id"];
    // The text handed out is the document's own.
    EXPECT_EQ(id.stringPayload(), &record["user"]["id"].get_ref<const std::string&>());
    // These two checks compare addresses, so an equal copy would fail them.
    EXPECT_EQ(view["user"].objectValue(), &record["user"]);
    EXPECT_EQ(&view["user"]["tags"].untypedValue(), &record["user"]["tags"]);
    // A key of something that is no object, or a missing key, is null.
    EXPECT_EQ(view["n"]["id"].kind(), JSON::Kind::null);
    EXPECT_EQ(view["missing"].kind(), JSON::Kind::null);
    EXPECT_EQ(view["n"].objectValue(), nullptr);
    // A missing key still gives a value that can be read: untypedValue() returns a reference to a
    // null.
    EXPECT_TRUE(view["missing"].untypedValue().is_null());
    EXPECT_EQ(JSON::boolean(true).untypedValue(), nlohmann::json(true));
}

}  // namespace
}  // namespace plimo
