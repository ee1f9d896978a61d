#include <QFontInfo>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "PlimoCore/Utilities/DrawingTheme.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/DateConversion.hpp"
#include "PlimoApp/Extensions/GeometryConversion.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {
namespace {

TEST(Conversion, StyledTextBecomesRichTextRunByRun) {
    StyledText text("let ", codeKeywordAttributes());
    StyledText::Attributes linked;
    linked.link = "https://plimoapp.com";
    linked.underlineStyle = StyledText::LineStyle::single;
    text.append("x\xC3\xA9", linked);
    const auto document = toTextDocument(text);
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("let x\xC3\xA9"));
    QTextBlock::iterator fragments = document->begin().begin();
    const QTextCharFormat first = fragments.fragment().charFormat();
    EXPECT_EQ(first.foreground().color(), QColor(255, 97, 97));
    EXPECT_EQ(first.font().pixelSize(), 11);
    EXPECT_TRUE(QFontInfo(first.font()).fixedPitch());
    ++fragments;
    EXPECT_EQ(fragments.fragment().charFormat().anchorHref(), QStringLiteral("https://plimoapp.com"));
    EXPECT_TRUE(fragments.fragment().charFormat().fontUnderline());
}

TEST(Conversion, ValuesRoundTripAtTheEdge) {
    EXPECT_EQ(toStdString(toQString("Ärger \xF0\x9F\x98\x80")), "Ärger \xF0\x9F\x98\x80");
    EXPECT_EQ(toRect(toQRectF({1.5, 2, 3, 4})), (Rect{1.5, 2, 3, 4}));
    EXPECT_EQ(toQColor(ColorValue(1, 0, 0, 0.5)), QColor::fromRgbF(1, 0, 0, 0.5f));
    EXPECT_NEAR(toColorValue(QColor(0, 128, 255)).green(), 128.0 / 255, 1e-4);
    const Date date{std::chrono::milliseconds(1'700'000'000'123)};
    EXPECT_EQ(toDate(toQDateTime(date)), date);
}

}  // namespace
}  // namespace plimo::app
