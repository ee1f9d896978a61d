/*
 * Builds a QTextDocument from styled text by walking its runs in order. For each run the paragraph
 * style is set on the cursor's current block, then the run's text is inserted with a character
 * format made from its attributes. Fonts are resolved on the way, loading a font file into the
 * application when the named face is not installed. Loaded files are remembered for the life of
 * the process, shared by all conversions.
 */
#include "PlimoApp/Extensions/StyledTextConversion.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>
#include <map>
#include <mutex>
#include <optional>

#include "Platform/Fonts/FontLookup.hpp"
#include "PlimoCore/Logging/Logger.hpp"

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"

namespace plimo::app {

namespace {

// The families of a font file loaded into the application, loaded once per path (a
// file that fails to load is not tried again; none then).
QStringList applicationFontFamilies(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, QStringList> loaded;
    // Held during the load as well, so two threads asking for the same path can't both add the
    // font.
    const std::lock_guard lock(guard);
    const auto found = loaded.find(path);
    if (found != loaded.end()) {
        return found->second;
    }
    const int id = QFontDatabase::addApplicationFont(toQString(path));
    QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    if (id < 0) {
        log::debug("Couldn't load the font file of a text style");
    }
    // A failure is stored as an empty list, which is what keeps the file from being tried again.
    loaded.emplace(path, families);
    return families;
}

}  // namespace

// Starts from the application's font, so a name that can't be resolved leaves that family in place
// while size, weight and slant still apply. The plain family is consulted only when no PostScript
// name is given, not when one fails to resolve.
QFont toQFont(const StyledText::Font& font) {
    QFont result = QApplication::font();
    if (!font.postScriptName.empty()) {
        std::optional<FontFace> face = resolveFont(font.postScriptName);
        QStringList fromFile;
        if (!face && !font.file.empty()) {
            // The face is not installed: the file that holds it stands in.
            fromFile = applicationFontFamilies(font.file);
        }
        if (face) {
            result.setFamily(toQString(face->family));
        } else if (!fromFile.isEmpty()) {
            result.setFamily(fromFile.front());
        }
    } else if (!font.family.empty()) {
        result.setFamily(toQString(font.family));
    }
    // QFont needs a pixel size above zero: 12.5 rounds to 13, and 0.3 would round to 0 and is
    // raised to 1.
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize))));
    result.setWeight(static_cast<QFont::Weight>(static_cast<int>(font.weight)));
    result.setItalic(font.italic);
    return result;
}

// An absent attribute leaves its property unset in the format instead of writing a default.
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
        // Makes the spacing a distance in pixels; the other spacing type would read the value as a
        // percentage.
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*attributes.kern);
    }
    return format;
}

std::unique_ptr<QTextDocument> toTextDocument(const StyledText& text) {
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    for (const StyledText::Run& run : text.runs()) {
        // Ranges count bytes of the UTF-8 text, so the cut is made before the conversion to
        // QString, whose offsets differ beyond ASCII.
        const auto piece = std::string_view(text.text()).substr(run.range.location, run.range.length);
        if (const auto& paragraph = run.attributes.paragraphStyle) {
            // Set before the run's text goes in: blocks that its line breaks open take over the
            // format of the block they split from. A run without a paragraph style leaves the
            // current block's format as it is.
            QTextBlockFormat block = cursor.blockFormat();
            block.setIndent(0);
            block.setLeftMargin(paragraph->headIndent);
            // Qt measures the first line from the left margin: a head indent of 20 with a
            // first-line indent of 0 gives margin 20 and text indent -20, a hanging indent.
            block.setTextIndent(paragraph->firstLineHeadIndent - paragraph->headIndent);
            block.setLineHeight(paragraph->lineSpacing, QTextBlockFormat::LineDistanceHeight);
            block.setBottomMargin(paragraph->paragraphSpacing);
            QList<QTextOption::Tab> tabs;
            for (const double stop : paragraph->tabStops) {
                tabs.append(QTextOption::Tab(stop, QTextOption::LeftTab));
            }
            block.setTabPositions(tabs);
            // As the setting is document-wide, the last run with a positive interval decides it
            // for all blocks.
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
