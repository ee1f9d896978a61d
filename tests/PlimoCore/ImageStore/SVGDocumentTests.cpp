/*
 * Checks how an SVG's text becomes a size in whole points: lengths are parsed with their units, a
 * document takes its size from its attributes, and text that is not well-formed XML gives no
 * document. An unusable size and an unusable document are kept apart, so a document may exist
 * without a size.
 */
#include <gtest/gtest.h>

#include "PlimoCore/ImageStore/SVGDocument.hpp"

#include "tests/support/ImageFixtures.hpp"

namespace plimo {
namespace {

std::optional<SVGDocument> documentOf(const std::string& text) { return SVGDocument::make(test::bytesOf(text)); }

TEST(SVGLength, ConvertsUnitsAndRoundsUp) {
    // Fractions round up: 12.5pt times 4/3 is 16.67, giving 17. An inch counts as 95, so 2in gives
    // 190. Text without a number is 0, while none is kept for values an int cannot hold;
    // 2147483520 is the largest float below 2^31.
    const struct {
        std::string_view text;
        std::optional<int> points;
    } cases[] = {
        {"12.5pt", 17},
        {"10mm", 36},
        {"2in", 190},
        {"48", 48},
        {"48px", 48},
        {"50%", 50},
        {"12PT", 16},
        {" 12pt", 16},
        {"0.2", 1},
        {"-5", -5},
        {"abc", 0},
        {"", 0},
        {"1e40", std::nullopt},
        {"1e9in", std::nullopt},
        {"2147483520", 2147483520},
        {"-1e10", std::nullopt},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(parseSVGLength(item.text), item.points) << item.text;
    }
}

TEST(SVGDocument, SizeFromWidthAndHeightOrTheViewBox) {
    // One of width and height is not enough: with only width='100' the viewBox decides both sides,
    // giving 300x200. Its four numbers must be separated by single spaces.
    const struct {
        std::string svg;
        std::optional<Size> size;
    } cases[] = {
        {"<svg width='100' height='50pt'/>", Size{100, 67}},
        {"<svg width='100' viewBox='0 0 300 200'/>", Size{300, 200}},
        {"<svg viewBox='0 0 300.5 200'/>", Size{301, 200}},
        {"<svg viewBox='0,0,300,200'/>", std::nullopt},
        {"<svg viewBox='0  0 300 200'/>", std::nullopt},
        {"<svg viewBox='0 0 300'/>", std::nullopt},
        {"<svg width='1e40' height='10'/>", std::nullopt},
        {"<svg width='5000in' height='10'/>", Size{475'000, 10}},
        {"<svg/>", std::nullopt},
    };
    for (const auto& item : cases) {
        const std::optional<SVGDocument> document = documentOf(item.svg);
        ASSERT_TRUE(document) << item.svg;
        EXPECT_EQ(document->size(), item.size) << item.svg;
    }
}

TEST(SVGDocument, OnlyWellFormedDocumentsWithARoot) {
    EXPECT_FALSE(documentOf("not xml at all"));
    EXPECT_FALSE(documentOf(""));
    EXPECT_FALSE(documentOf("<svg width='1'>"));
    EXPECT_FALSE(documentOf("<!-- only a comment -->"));
    const std::optional<SVGDocument> document = documentOf("<?xml version='1.0'?><svg a='&lt;b&gt;' c='2'><g/></svg>");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root().name, "svg");
    EXPECT_EQ(document->root().attribute("a"), "<b>");
    EXPECT_EQ(document->root().attribute("missing"), std::nullopt);
}

TEST(SVGDocument, NeverLoadsExternalEntities) {
    const std::optional<SVGDocument> document = documentOf(
        "<!DOCTYPE svg [<!ENTITY secret SYSTEM 'file:///etc/passwd'>]>"
        "<svg width='&secret;' height='10'/>");
    // Both a refusal and a document with the entity left out are accepted; what matters is that no
    // file text, such as "root", reaches the attribute.
    if (document) {
        const std::string width(document->root().attribute("width").value_or(""));
        EXPECT_EQ(width.find("root"), std::string::npos);
    }
}

}  // namespace
}  // namespace plimo
