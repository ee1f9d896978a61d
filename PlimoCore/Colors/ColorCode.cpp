/*
 * Builds syntax-coloured source text that recreates a colour in Swift, Objective-C, Sass, Less or
 * Android XML. colorCodeForLanguage() first turns the record into number strings, then picks a
 * template by language family; style sheets and Android return at once, while Swift and
 * Objective-C may get a declaration wrapped round the bare expression. Templates write through a
 * CodeWriter, whose take() comes last in the chain. Identifiers come from codeName(), or
 * colorName() when that gives none, and are split, filtered and joined by identifierFrom().
 * snippetForColors() repeats the single-colour path inside a frame.
 */
#include "PlimoCore/Colors/ColorCode.hpp"

#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/Diagnostics/Fatal.hpp"

#include "PlimoCore/Colors/ColorFormat.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

namespace {

// The stored type text of a colour asset.
constexpr std::string_view kColorAssetType = "COLOR";

// Both views point at string literals, so what rawValue() and name() hand out stays valid for the
// whole run.
struct LanguageNames {
    CodeLanguage language;
    std::string_view rawValue;
    std::string_view name;
};

// Lookups go by field, so row order is free here. A new language needs a row in this table, a case
// in familyOf() and a place in allCodeLanguages(), with both array sizes raised.
constexpr std::array<LanguageNames, 7> kLanguageNames{{
    {CodeLanguage::IOSSwift, "ios_swift", "iOS Swift"},
    {CodeLanguage::IOSObjC, "ios_obj_c", "iOS Objective-C"},
    {CodeLanguage::OSXSwift, "osx_swift", "OSX Swift"},
    {CodeLanguage::OSXObjC, "osx_obj_c", "OSX Objective-C"},
    {CodeLanguage::Sass, "sass", "SASS"},
    {CodeLanguage::Less, "less", "LESS"},
    {CodeLanguage::AndroidResource, "android_resource", "Android"},
}};

const LanguageNames& namesOf(CodeLanguage language) {
    for (const LanguageNames& names : kLanguageNames) {
        if (names.language == language) {
            return names;
        }
    }
    // Reached when a value has no row in the table, such as an integer cast to the enum; there is
    // no fallback language.
    fatal("CodeLanguage value out of range");
}

// Languages in one family share a template and a way of joining identifiers. What differs inside a
// family, such as the class name or the sigil, is chosen from the language itself.
enum class Family {
    swift,
    objectiveC,
    styleSheet,
    androidResource,
};

Family familyOf(CodeLanguage language) {
    // There is no default case, which lets a compiler warn about an enumerator left out; a value
    // outside the enum drops through to fatal().
    switch (language) {
    case CodeLanguage::IOSSwift:
    case CodeLanguage::OSXSwift: return Family::swift;
    case CodeLanguage::IOSObjC:
    case CodeLanguage::OSXObjC: return Family::objectiveC;
    case CodeLanguage::Sass:
    case CodeLanguage::Less: return Family::styleSheet;
    case CodeLanguage::AndroidResource: return Family::androidResource;
    }
    fatal("CodeLanguage value out of range");
}

// Chooses UIColor over NSColor. It is false for Sass, Less and Android too, so it means something
// only once the family is known to be Swift or Objective-C, as it is at each call here.
bool isIOS(CodeLanguage language) { return language == CodeLanguage::IOSSwift || language == CodeLanguage::IOSObjC; }

// Appends pieces of code, each in one of the four code text styles.
class CodeWriter {
public:
    // Each of these returns the writer itself, so a template reads as one chain in the order of
    // the output text.
    CodeWriter& keyword(std::string_view text) { return add(text, codeKeywordAttributes()); }
    CodeWriter& label(std::string_view text) { return add(text, codeIdentifierAttributes()); }
    CodeWriter& plain(std::string_view text) { return add(text, codePunctuationAttributes()); }
    CodeWriter& value(std::string_view text) { return add(text, codeValueAttributes()); }
    CodeWriter& unstyled(std::string_view text) { return add(text, {}); }
    // Takes text that already carries its styles, such as a finished expression, and lays no
    // further style over it.
    CodeWriter& code(const StyledText& code) {
        text_.append(code);
        return *this;
    }

    // Lays `paragraph` over everything written so far.
    CodeWriter& indent(double headIndent, double firstLineHeadIndent) {
        StyledText::ParagraphStyle paragraph;
        paragraph.headIndent = headIndent;
        paragraph.firstLineHeadIndent = firstLineHeadIndent;
        // The range runs from 0 to the current length, so indent() must follow the last piece it
        // should cover. Empty text has no range to mark and is left alone.
        if (!text_.empty()) {
            text_.addAttribute(StyledText::Attribute::paragraphStyle, paragraph, {0, text_.length()});
        }
        return *this;
    }

    // Moves the text out instead of copying it, so it is the last call on a writer.
    StyledText take() { return std::move(text_); }

private:
    CodeWriter& add(std::string_view text, const StyledText::Attributes& attributes) {
        text_.append(text, attributes);
        return *this;
    }

    StyledText text_;
};

// The numbers every template writes, all from the colour's RGB components.
struct CodeNumbers {
    std::string red;  // 0...255, rounded half away from zero
    std::string green;
    std::string blue;
    std::string alpha;  // two decimals, "1.00"
    std::string hex;    // "FF0000"
    std::string argbHex;
};

// Scales the 0 to 1 components to 0 to 255. A red of 0.5 becomes 127.5 and is written "128"; an
// alpha of 0.5 is written "0.50".
CodeNumbers numbersOf(const ColorRecord& color) {
    const ColorValue value = color.color();
    const RGBComponents rgb = value.rgbComponents();
    return CodeNumbers{std::to_string(roundHalfAway(rgb.red * 255.0)),
                       std::to_string(roundHalfAway(rgb.green * 255.0)),
                       std::to_string(roundHalfAway(rgb.blue * 255.0)),
                       formatFixed(rgb.alpha, 2, 2),
                       value.rgbHex(),
                       value.argbHex()};
}

// U_GET_GC_MASK gives the character's general category as a single bit, so one AND against the
// combined letter and mark masks tests all of those categories together.
bool isIdentifierCharacter(UChar32 c) {
    // Letters of any script, with the combining marks that belong to them, and the
    // ASCII digits only.
    return (c >= '0' && c <= '9') || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Tests whole code points but copies their original UTF-8 bytes, so "Café!" keeps the five bytes
// of "Café" and loses only the "!".
std::string identifierCharacters(std::string_view part) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(part.data());
    const auto length = static_cast<std::int32_t>(part.size());
    std::string kept;
    std::int32_t index = 0;
    while (index < length) {
        const std::int32_t start = index;
        UChar32 c = 0;
        // Moves index past the whole sequence, which is why its start was saved first. Ill-formed
        // bytes make c negative, and the test below then drops them.
        U8_NEXT(bytes, index, length, c);
        if (c >= 0 && isIdentifierCharacter(c)) {
            kept.append(part.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(index - start)));
        }
    }
    return kept;
}

// The parts of a name, split at every space, "-" and "_", each reduced to its
// letters and digits; empty parts dropped.
std::vector<std::string> identifierParts(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The bound is inclusive so that an empty name or a trailing separator still gives a valid,
    // empty substr(). When no separator is left, end is clamped to the size and start becomes size
    // + 1, ending the loop. "Deep--Sky" yields "Deep", an empty part that is dropped, and "Sky".
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of(" -_", start), name.size());
        std::string part = identifierCharacters(name.substr(start, end - start));
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

// The first letter upper-cased (title case, so "ß" gives "Ss"), the rest lower-cased.
std::string capitalised(std::string_view word) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), static_cast<int32_t>(word.size())));
    // The root locale keeps the result independent of the user's language; Turkish rules, for one,
    // would turn "i" into a dotted capital.
    text.toTitle(nullptr, icu::Locale::getRoot());
    std::string result;
    text.toUTF8String(result);
    return result;
}

// From "signal_red 2" the parts are "signal", "red" and "2", giving "signal-red-2" for style
// sheets, "signal_red_2" for Android and "signalRed2" for the others. Style sheets and Android
// keep the letter case of the name.
std::string identifierFrom(std::string_view name, CodeLanguage language) {
    const std::vector<std::string> parts = identifierParts(name);
    std::string identifier;
    switch (familyOf(language)) {
    case Family::styleSheet:
    case Family::androidResource: {
        const char separator = familyOf(language) == Family::styleSheet ? '-' : '_';
        for (const std::string& part : parts) {
            // Parts are never empty, so an empty identifier can only mean that this is the first
            // part, which takes no separator.
            if (!identifier.empty()) {
                identifier += separator;
            }
            identifier += part;
        }
        return identifier;
    }
    case Family::swift:
    case Family::objectiveC:
        for (const std::string& part : parts) {
            identifier += identifier.empty() ? lowercased(part) : capitalised(part);
        }
        return identifier;
    }
    fatal("Code family out of range");
}

StyledText swiftExpression(const CodeNumbers& numbers, CodeLanguage language) {
    CodeWriter writer;
    writer.keyword(isIOS(language) ? "UIColor" : "NSColor").plain("(");
    // The numbers are held by reference, so the strings in `numbers` must outlive this array, as
    // they do here.
    const std::pair<std::string_view, const std::string&> channels[] = {
        {isIOS(language) ? "red" : "calibratedRed", numbers.red},
        {"green", numbers.green},
        {"blue", numbers.blue},
    };
    for (const auto& [label, number] : channels) {
        writer.label(label).plain(": ").value(number).plain("/").value("255.0").plain(", ");
    }
    writer.label("alpha").plain(": ").value(numbers.alpha).plain(")");
    return writer.take();
}

StyledText objectiveCExpression(const CodeNumbers& numbers, CodeLanguage language) {
    CodeWriter writer;
    writer.plain("[").keyword(isIOS(language) ? "UIColor " : "NSColor ");
    const std::pair<std::string_view, const std::string&> channels[] = {
        {"colorWithRed", numbers.red},
        {"green", numbers.green},
        {"blue", numbers.blue},
    };
    for (const auto& [label, number] : channels) {
        // The whole number gains ".0f" to become a float literal, "128" giving "128.0f". The space
        // after "255.0f" separates this argument from the next label.
        writer.label(label).plain(": ").value(number + ".0f").plain("/").value("255.0f ");
    }
    // The statement's semicolon is part of the expression, so the wrappers in
    // colorCodeForLanguage() add none.
    writer.label("alpha").plain(": ").value(numbers.alpha).plain("];");
    return writer.take();
}

StyledText styleSheetCode(const ColorRecord& color, const CodeNumbers& numbers, CodeLanguage language) {
    const std::string sigil = language == CodeLanguage::Sass ? "$" : "@";
    // componentString() appends alpha under the same isTranslucent() test, so the "rgba(" form
    // always receives four components.
    const std::string value =
        color.isTranslucent() ? "rgba(" + componentString(color, ColorFormat::RGB) + ")" : "#" + numbers.hex;
    CodeWriter writer;
    writer.keyword(sigil + variableName(color, language)).plain(": ").value(value).plain(";");
    return writer.take();
}

StyledText androidCode(const ColorRecord& color, const CodeNumbers& numbers) {
    CodeWriter writer;
    writer.plain("<color ")
        .label("name")
        .plain("=")
        .keyword("\"" + variableName(color, CodeLanguage::AndroidResource) + "\"")
        .plain(">")
        .value("#" + (color.isTranslucent() ? numbers.argbHex : numbers.hex))
        .plain("</color>");
    return writer.take();
}

// Indents of a declaration that wraps an expression.
constexpr double kMemberHeadIndent = 10.0;
constexpr double kMemberFirstLineIndent = 5.0;
constexpr double kSwiftVariableHeadIndent = 20.0;

}  // namespace

const std::array<CodeLanguage, 7>& allCodeLanguages() {
    static constexpr std::array<CodeLanguage, 7> languages{
        CodeLanguage::IOSSwift, CodeLanguage::IOSObjC, CodeLanguage::OSXSwift,        CodeLanguage::OSXObjC,
        CodeLanguage::Sass,     CodeLanguage::Less,    CodeLanguage::AndroidResource,
    };
    return languages;
}

std::string_view rawValue(CodeLanguage language) { return namesOf(language).rawValue; }

std::optional<CodeLanguage> codeLanguageFromRawValue(std::string_view rawValue) {
    for (const LanguageNames& names : kLanguageNames) {
        if (names.rawValue == rawValue) {
            return names.language;
        }
    }
    return std::nullopt;
}

std::string_view name(CodeLanguage language) { return namesOf(language).name; }

std::optional<CodeLanguage> codeLanguageWithName(std::string_view name) {
    for (const CodeLanguage language : allCodeLanguages()) {
        if (namesOf(language).name == name) {
            return language;
        }
    }
    return std::nullopt;
}

std::optional<std::string> codeName(const ColorRecord& color) {
    if (color.asset && color.asset->type == kColorAssetType) {
        const std::string_view trimmed = trimmingWhitespaceAndNewlines(color.asset->name);
        // A blank asset name gives none instead of trying color.name. variableName() then goes on
        // to colorName(), which does look at color.name.
        if (trimmed.empty()) {
            return std::nullopt;
        }
        return std::string(trimmed);
    }
    return color.name;
}

std::string variableName(const ColorRecord& color, CodeLanguage language) {
    const std::optional<std::string> code = codeName(color);
    // colorName() runs only when codeName() gave nothing, so a name is not worked out from the
    // colour needlessly.
    return identifierFrom(code ? *code : colorName(color), language);
}

StyledText colorCodeForLanguage(const ColorRecord& color, CodeLanguage language, CodeOptions options) {
    const CodeNumbers numbers = numbersOf(color);
    const Family family = familyOf(language);
    // These two families return before the options are read, so a style-sheet or Android result is
    // a full declaration whatever the options say.
    switch (family) {
    case Family::styleSheet: return styleSheetCode(color, numbers, language);
    case Family::androidResource: return androidCode(color, numbers);
    case Family::swift:
    case Family::objectiveC: break;
    }
    const StyledText expression =
        family == Family::swift ? swiftExpression(numbers, language) : objectiveCExpression(numbers, language);
    const bool function = contains(options, CodeOptions::Function);
    if (!function && !contains(options, CodeOptions::Variable)) {
        return expression;
    }
    const std::string identifier = variableName(color, language);
    CodeWriter writer;
    if (family == Family::swift) {
        writer.keyword(function ? "\tstatic let " : "\tlet ").plain(identifier).plain(" = ").code(expression);
        // The indents go on after the expression has been added, so one paragraph style covers the
        // whole declaration.
        return function ? writer.indent(kMemberHeadIndent, kMemberFirstLineIndent).take()
                        : writer.indent(kSwiftVariableHeadIndent, 0.0).take();
    }
    const std::string_view type = isIOS(language) ? "UIColor" : "NSColor";
    if (function) {
        // Builds "+ (UIColor*) signalRed {", a line with "return " and the expression, then "}" on
        // its own line.
        writer.plain("+ (")
            .label(type)
            .plain("*) " + identifier + " {\n")
            .keyword("return ")
            .code(expression)
            .plain("\n}");
    } else {
        // The type keeps its trailing space and the star brings its own: two spaces.
        writer.label(std::string(type) + " ").plain(" *" + identifier + " = ").code(expression);
    }
    return writer.indent(kMemberHeadIndent, kMemberFirstLineIndent).take();
}

StyledText snippetForColors(std::span<const ColorRecord> colors, CodeLanguage language) {
    CodeWriter writer;
    const Family family = familyOf(language);
    if (family == Family::swift) {
        writer.keyword("struct ").label("MyColors {\n");
    } else if (family == Family::objectiveC) {
        // The space after the line feed sets the first member one space in from the others.
        writer.keyword("@implementation ").label("MyColors \n ");
    }
    bool first = true;
    for (const ColorRecord& color : colors) {
        const StyledText code = colorCodeForLanguage(color, language, CodeOptions::Function);
        switch (family) {
        case Family::swift:
        case Family::objectiveC: writer.code(code).unstyled("\n"); break;
        case Family::styleSheet:
        case Family::androidResource:
            // The line feed goes before each code except the first, so the block does not end with
            // one. Swift and Objective-C members are each followed by one instead, which puts the
            // closing text on a new line.
            if (!first) {
                writer.unstyled("\n");
            }
            writer.code(code);
            break;
        }
        first = false;
    }
    if (family == Family::swift) {
        writer.plain("}");
    } else if (family == Family::objectiveC) {
        writer.keyword("@end");
    }
    return writer.take();
}

}  // namespace plimo
