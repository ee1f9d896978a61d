#include "PlimoApp/Extensions/StyledTextConversion.hpp"

#include <QApplication>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>

#include "Platform/Fonts/FontLookup.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

QFont toQFont(const StyledText::Font& font) {
    QFont result = QApplication::font();
    if (!font.postScriptName.empty()) {
        result.setFamily(toQString(resolvedFontFamily(font.postScriptName, toStdString(result.family()))));
    } else if (!font.family.empty()) {
        result.setFamily(toQString(font.family));
    }
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize))));
    result.setWeight(static_cast<QFont::Weight>(static_cast<int>(font.weight)));
    return result;
}

QTextCharFormat toCharFormat(const StyledText::Attributes& attributes) {
    QTextCharFormat format;
    if (attributes.font) {
        format.setFont(toQFont(*attributes.font));
    }
    if (attributes.foregroundColor) {
        format.setForeground(toQColor(*attributes.foregroundColor));
    }
    if (attributes.underlineStyle) {
        format.setFontUnderline(true);
        if (attributes.underlineColor) {
            format.setUnderlineColor(toQColor(*attributes.underlineColor));
        }
    }
    if (attributes.strikethroughStyle) {
        format.setFontStrikeOut(true);
    }
    if (attributes.link) {
        format.setAnchor(true);
        format.setAnchorHref(toQString(*attributes.link));
    }
    if (attributes.kern) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*attributes.kern);
    }
    return format;
}

std::unique_ptr<QTextDocument> toTextDocument(const StyledText& text) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    for (const StyledText::Run& run : text.runs()) {
        const auto piece = std::string_view(text.text()).substr(run.range.location, run.range.length);
        if (const auto& paragraph = run.attributes.paragraphStyle) {
            QTextBlockFormat block = cursor.blockFormat();
            block.setIndent(0);
            block.setLeftMargin(paragraph->headIndent);
            block.setTextIndent(paragraph->firstLineHeadIndent - paragraph->headIndent);
            block.setLineHeight(paragraph->lineSpacing, QTextBlockFormat::LineDistanceHeight);
            block.setBottomMargin(paragraph->paragraphSpacing);
            QList<QTextOption::Tab> tabs;
            for (const double stop : paragraph->tabStops) {
                tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
            }
            block.setTabPositions(tabs);
            if (paragraph->defaultTabInterval > 0) {
                // Qt keeps the interval per document, not per paragraph.
                QTextOption option = document->defaultTextOption();
                option.setTabStopDistance(paragraph->defaultTabInterval);
                document->setDefaultTextOption(option);
            }
            cursor.setBlockFormat(block);
        }
        cursor.insertText(toQString(piece), toCharFormat(run.attributes));
    }
    return document;
}

}  // namespace plimo::app
