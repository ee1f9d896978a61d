/*
 * Turns styled text into an RTF document in one pass over its runs. The font and colour tables
 * stand before the body in the output, yet their entries are known only once the runs have been
 * read, so the body is built in a string of its own while both tables fill up, and the parts are
 * joined at the end. Each run becomes one brace group, which keeps its font, size and colour from
 * reaching the next run.
 */
#include "PlimoCore/Utilities/RTFWriter.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr std::string_view kDefaultFont = "Helvetica";
constexpr double kDefaultPointSize = 12;

std::string fontName(const std::optional<StyledText::Font>& font) {
    if (!font) {
        return std::string(kDefaultFont);
    }
    // The PostScript name wins over the family, and an empty family falls back to the default, so
    // the font table never gets an empty name from here.
    if (!font->postScriptName.empty()) {
        return font->postScriptName;
    }
    return font->family.empty() ? std::string(kDefaultFont) : font->family;
}

bool isItalic(const std::optional<StyledText::Font>& font) {
    if (!font) {
        return false;
    }
    if (font->italic) {
        return true;
    }
    const std::string names = lowercased(font->postScriptName + " " + font->family);
    return names.find("italic") != std::string::npos || names.find("oblique") != std::string::npos;
}

int componentByte(double value) { return static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

// The index of `value` in `table`, adding it when new.
template <typename T>
std::size_t indexIn(std::vector<T>& table, const T& value) {
    // Entries are only appended, so an index already written into the body stays valid as the
    // table grows.
    const auto found = std::find(table.begin(), table.end(), value);
    if (found != table.end()) {
        return static_cast<std::size_t>(found - table.begin());
    }
    table.push_back(value);
    return table.size() - 1;
}

void appendUnicode(std::string& out, UChar32 character) {
    UChar units[2];
    int32_t count = 0;
    UBool failed = false;
    U16_APPEND(units, count, 2, character, failed);
    for (int32_t i = 0; i < count && !failed; ++i) {
        // RTF numbers are signed 16-bit: units from 0x8000 are written negative.
        out += "\\u" + std::to_string(static_cast<std::int16_t>(units[i])) + "?";
    }
}

// `text` as RTF body text.
void appendEscaped(std::string& out, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 character = 0;
        // Advances `i` past the character or the ill-formed bytes, which is why the loop has no
        // increment.
        U8_NEXT(bytes, i, length, character);
        if (character < 0) {
            character = 0xFFFD;
        }
        switch (character) {
        case '\\': out += "\\\\"; break;
        case '{': out += "\\{"; break;
        case '}': out += "\\}"; break;
        case '\n': out += "\\par\n"; break;
        // Dropped so that CR LF gives one paragraph break, not two; a lone CR gives none.
        case '\r': break;
        case '\t': out += "\\tab "; break;
        default:
            if (character < 0x20) {
                break;  // other control characters have no place in the text
            }
            if (character < 0x80) {
                out += static_cast<char>(character);
            } else {
                appendUnicode(out, character);
            }
        }
    }
}

}  // namespace

std::string rtfData(const StyledText& text) {
    std::vector<std::string> fonts;
    std::vector<StyledText::Color> colors;
    std::string body;
    for (const StyledText::Run& run : text.runs()) {
        const StyledText::Attributes& attributes = run.attributes;
        const std::size_t font = indexIn(fonts, fontName(attributes.font));
        const double pointSize = attributes.font ? attributes.font->pointSize : kDefaultPointSize;
        // "\fs" counts half points: 12 becomes 24, and sizes below 1 point are written as 2.
        body += "{\\f" + std::to_string(font) + "\\fs" + std::to_string(std::lround(std::max(pointSize, 1.0) * 2));
        if (attributes.font && attributes.font->weight >= StyledText::FontWeight::semibold) {
            body += "\\b";
        }
        if (isItalic(attributes.font)) {
            body += "\\i";
        }
        if (attributes.foregroundColor) {
            // Colour 0 is the reader's automatic colour, so the table counts from 1.
            body += "\\cf" + std::to_string(indexIn(colors, *attributes.foregroundColor) + 1);
        }
        // Ends the last control word; without it, text starting with a digit would run into that
        // word's number.
        body += " ";
        appendEscaped(body, std::string_view(text.text()).substr(run.range.location, run.range.length));
        body += "}";
    }
    // Text without runs still needs an entry 0, which "\deff0" names.
    if (fonts.empty()) {
        fonts.emplace_back(kDefaultFont);
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    for (std::size_t index = 0; index < fonts.size(); ++index) {
        std::string name;
        appendEscaped(name, fonts[index]);
        std::erase(name, ';');  // ends a font entry
        out += "{\\f" + std::to_string(index) + "\\fnil " + name + ";}";
    }
    // The lone ";" is the empty entry 0, so the first collected colour is number 1.
    out += "}\n{\\colortbl;";
    for (const StyledText::Color& color : colors) {
        out += "\\red" + std::to_string(componentByte(color.red)) + "\\green" +
               std::to_string(componentByte(color.green)) + "\\blue" + std::to_string(componentByte(color.blue)) + ";";
    }
    out += "}\n\\pard\\plain " + body + "\n}";
    return out;
}

}  // namespace plimo
