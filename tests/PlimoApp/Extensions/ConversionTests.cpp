/*
 * Checks the conversions between the core's plain value types and their Qt counterparts: fonts,
 * styled text, strings, rectangles, colours and dates. The font test depends on its order, since
 * it asks for a face first without its file, then with it, then with a file that does not exist.
 */
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextBlock>
#include <fstream>

#include <gtest/gtest.h>

#include "PlimoCore/Utilities/DrawingTheme.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/DateConversion.hpp"
#include "PlimoApp/Extensions/GeometryConversion.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestFonts.hpp"

namespace plimo::app {
namespace {

TEST(Conversion, AFontNotInstalledIsTakenFromItsFile) {
    if (!test::TestFonts::use().available()) {
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    }
    test::TempDir folder;
    const std::filesystem::path file = folder / "PlimoQFntA-Bold.ttf";
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // toQFont opens it.
    std::ofstream(file, std::ios::binary) << test::TestFonts::uniqueFont("PlimoQFntA");
    StyledText::Font font = StyledText::Font::named("PlimoQFntA-Bold", 16);
    EXPECT_EQ(toQFont(font).family(), QApplication::font().family()) << "without its file the face is unknown";

    font.file = file.string();
    const QFont loaded = toQFont(font);
    EXPECT_EQ(loaded.family(), QStringLiteral("Plimo TestA"));
    EXPECT_EQ(QFontInfo(loaded).family(), QStringLiteral("Plimo TestA")) << "the face drawn is the file's";
    EXPECT_EQ(toQFont(font).family(), QStringLiteral("Plimo TestA")) << "a second use reuses the loaded file";

    // The face name changes along with the path: PlimoQFntA-Bold has been loaded by now, so only a
    // name not yet seen can show the fallback.
    font.file = (folder / "missing.ttf").string();
    font.postScriptName = "PlimoQFntB-Bold";
    EXPECT_EQ(toQFont(font).family(), QApplication::font().family()) << "a file that does not load changes nothing";
}

TEST(Conversion, StyledTextBecomesRichTextRunByRun) {
    StyledText text("let ", codeKeywordAttributes());
    StyledText::Attributes linked;
    linked.link = "https://plimoapp.com";
    linked.underlineStyle = StyledText::LineStyle::single;
    // The bytes C3 A9 are one character, é, in UTF-8, so the plain text below has six characters.
    text.append("x\xC3\xA9", linked);
    const auto document = toTextDocument(text);
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("let x\xC3\xA9"));
    // Each run with its own attributes becomes a fragment of the first block; the iterator starts
    // at the keyword run and then moves to the link.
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
    // The odd 123 ms show that the fraction of a second survives, not just whole seconds.
    const Date date{std::chrono::milliseconds(1'700'000'000'123)};
    EXPECT_EQ(toDate(toQDateTime(date)), date);
}

}  // namespace
}  // namespace plimo::app
