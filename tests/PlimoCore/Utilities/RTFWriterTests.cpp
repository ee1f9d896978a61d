// Rich text of styled texts: fonts, sizes, traits, colours and escaped text.
#include "PlimoCore/Utilities/RTFWriter.hpp"

#include <gtest/gtest.h>

namespace plimo::test {
namespace {

StyledText::Attributes styled(std::string name, double size, StyledText::FontWeight weight,
                              std::optional<StyledText::Color> color = std::nullopt) {
    StyledText::Attributes attributes;
    attributes.font = StyledText::Font::named(std::move(name), size);
    // The weight is set through the font member, so the font has to be assigned first.
    attributes.font->weight = weight;
    attributes.foregroundColor = color;
    return attributes;
}

TEST(RTFWriter, WritesFontsSizesTraitsAndColoursPerRun) {
    // RTF counts sizes in half points: 24 becomes \fs48 and 12.5 becomes \fs25. The second run
    // sets no italic flag, yet \i is expected from its font name; the last run gets \i from the
    // flag alone. The first and third runs share one font table entry, \f0.
    StyledText text("Plimo ", styled("Nowhere-Bold", 24, StyledText::FontWeight::bold, StyledText::Color{1, 0, 0, 1}));
    text.append("Text", styled("Nowhere-Italic", 12.5, StyledText::FontWeight::regular));
    text.append(" Style", styled("Nowhere-Bold", 24, StyledText::FontWeight::bold));
    StyledText::Attributes emphasis = styled("Nowhere", 12, StyledText::FontWeight::regular);
    emphasis.font->italic = true;
    text.append(" now", emphasis);
    EXPECT_EQ(rtfData(text),
              "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n"
              "{\\fonttbl{\\f0\\fnil Nowhere-Bold;}{\\f1\\fnil Nowhere-Italic;}{\\f2\\fnil Nowhere;}}\n"
              "{\\colortbl;\\red255\\green0\\blue0;}\n"
              "\\pard\\plain {\\f0\\fs48\\b\\cf1 Plimo }{\\f1\\fs25\\i Text}{\\f0\\fs48\\b  Style}"
              "{\\f2\\fs24\\i  now}\n}");
}

TEST(RTFWriter, EscapesTextAndWritesUnicodeAsSignedUnits) {
    struct Case {
        const char* text;
        const char* body;
    };
    const Case cases[] = {
        {"a\\b{c}", "a\\\\b\\{c\\}"},
        {"line\nnext\ttab", "line\\par\nnext\\tab tab"},
        {"caf\xC3\xA9", "caf\\u233?"},
        {"\xEF\xBC\xA1", "\\u-223?"},                 // U+FF21 is above 0x7FFF: written negative
        {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600 as a surrogate pair
        {"bad\xFF", "bad\\u-3?"},                     // no UTF-8: U+FFFD
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string rtf = rtfData(StyledText(c.text));
        // Text without attributes is expected in the first font at 12 points, hence \f0\fs24.
        EXPECT_NE(rtf.find(std::string("{\\f0\\fs24 ") + c.body + "}"), std::string::npos) << rtf;
    }
    EXPECT_NE(rtfData(StyledText()).find("{\\f0\\fnil Helvetica;}"), std::string::npos);
}

}  // namespace
}  // namespace plimo::test
