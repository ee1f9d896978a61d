/*
 * Checks how a stored colour becomes an identifier, an expression, a declaration or a whole
 * snippet in each code language, and which style each piece of the text carries. The tests build
 * records with red() and withAsset(), hand them to the generator, and compare either the plain
 * text or a compact picture of its runs made by markup() and paragraphOf(). Nearly all cases use
 * the same pure red, so 255, 0, 0 and #FF0000 recur in every notation. The last test pins down the
 * four code styles that markup() tells apart.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PlimoCore/Colors/ColorCode.hpp"
#include "PlimoCore/Colors/WaddaColor.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"

namespace plimo {
namespace {

using testing::EndsWith;
using testing::StartsWith;

// Hue is in degrees and the other components in percent, so 0, 100, 100 is full red. A name of
// nullopt means the colour has no name, which the generator treats differently from a blank one.
ColorRecord red(float alpha = 100, std::optional<std::string> name = "Signal Red") {
    ColorRecord color;
    color.hue = 0;
    color.saturation = 100;
    color.brightness = 100;
    color.alpha = alpha;
    color.name = std::move(name);
    return color;
}

// Works on its own copy of the record. The type text decides whether the owner's name can stand in
// for the colour's own.
ColorRecord withAsset(ColorRecord color, std::string type, std::string name) {
    color.asset = ColorOwner{std::move(type), std::move(name)};
    return color;
}

// The text with each run tagged by its code style: k keyword, l label, p plain,
// v value, - none; paragraph styles are left out (see paragraphOf).
std::string markup(const StyledText& text) {
    std::string result;
    for (const StyledText::Run& run : text.runs()) {
        // A copy, so that the paragraph style can be cleared. With it left in, a run would equal
        // none of the four code styles below.
        StyledText::Attributes style = run.attributes;
        style.paragraphStyle.reset();
        // Stays in the result for a style that matches nothing, which makes the comparison in the
        // test fail visibly.
        char tag = '?';
        if (style.empty()) {
            tag = '-';
        } else if (style == codeKeywordAttributes()) {
            tag = 'k';
        } else if (style == codeIdentifierAttributes()) {
            tag = 'l';
        } else if (style == codePunctuationAttributes()) {
            tag = 'p';
        } else if (style == codeValueAttributes()) {
            tag = 'v';
        }
        // Run ranges are used directly as positions in the string. A keyword run over UIColor is
        // written as [k:UIColor].
        result += std::string("[") + tag + ":" + text.text().substr(run.range.location, run.range.length) + "]";
    }
    return result;
}

// The paragraph style over the whole text as "head/first", "none" when no run has
// one, "mixed" when the runs differ.
std::string paragraphOf(const StyledText& text) {
    // Empty until the first run has been seen, so a text without runs also gives "none".
    std::optional<std::string> found;
    for (const StyledText::Run& run : text.runs()) {
        std::string style = "none";
        if (run.attributes.paragraphStyle) {
            // The casts cut off fractions and keep the text short: indents of 10.0 and 5.0 give
            // "10/5".
            style = std::to_string(static_cast<int>(run.attributes.paragraphStyle->headIndent)) + "/" +
                    std::to_string(static_cast<int>(run.attributes.paragraphStyle->firstLineHeadIndent));
        }
        // A run without a paragraph style counts as "none" here, so a text styled only in part is
        // reported as "mixed".
        if (found && *found != style) {
            return "mixed";
        }
        found = style;
    }
    return found.value_or("none");
}

TEST(CodeLanguage, NamesAndRawValues) {
    EXPECT_EQ(codeLanguageWithName("iOS Swift"), CodeLanguage::IOSSwift);
    // Both lookups match exactly, including case, and each knows only its own texts: "Android" is
    // a display name, so the raw value lookup below rejects it.
    EXPECT_EQ(codeLanguageWithName("ios swift"), std::nullopt);
    EXPECT_EQ(codeLanguageWithName("ios_swift"), std::nullopt);
    EXPECT_EQ(codeLanguageFromRawValue("android_resource"), CodeLanguage::AndroidResource);
    EXPECT_EQ(codeLanguageFromRawValue("Android"), std::nullopt);

    std::vector<std::string> names;
    for (const CodeLanguage language : allCodeLanguages()) {
        names.emplace_back(name(language));
        EXPECT_EQ(codeLanguageFromRawValue(rawValue(language)), language);
    }
    // This also fixes the order of allCodeLanguages(), since the names were collected in that
    // order.
    EXPECT_EQ(names, (std::vector<std::string>{"iOS Swift", "iOS Objective-C", "OSX Swift", "OSX Objective-C", "SASS",
                                               "LESS", "Android"}));
}

TEST(ColorCode, VariableNamesFollowTheLanguage) {
    struct Case {
        const char* name;
        CodeLanguage language;
        const char* identifier;
    };
    // Swift and Objective-C join the parts in camel case, style sheets with hyphens and Android
    // with underscores, the last two keeping the letter case. "sky-blue 2" splits into sky, blue
    // and 2 and becomes skyBlue2. In "100% pure" the percent sign and the space together leave a
    // single hyphen. The ß turns into "Ss" only where it begins a later part; inside a word, as in
    // "straße", it stays.
    const Case cases[] = {
        {"Deep Sky Blue", CodeLanguage::IOSSwift, "deepSkyBlue"},
        {"Deep Sky Blue", CodeLanguage::OSXObjC, "deepSkyBlue"},
        {"Deep Sky Blue", CodeLanguage::Sass, "Deep-Sky-Blue"},
        {"Deep Sky Blue", CodeLanguage::Less, "Deep-Sky-Blue"},
        {"Deep Sky Blue", CodeLanguage::AndroidResource, "Deep_Sky_Blue"},
        {"sky-blue 2", CodeLanguage::IOSSwift, "skyBlue2"},
        {"Red (light)", CodeLanguage::IOSSwift, "redLight"},
        {"RED__light", CodeLanguage::IOSSwift, "redLight"},     // a run of separators gives empty parts
        {"été brûlant", CodeLanguage::OSXSwift, "étéBrûlant"},  // letters of any script
        {"straße groß", CodeLanguage::IOSSwift, "straßeGroß"},
        {"x ßig", CodeLanguage::IOSSwift, "xSsig"},  // title case of ß
        {"100% pure", CodeLanguage::Sass, "100-pure"},
        {"!!!", CodeLanguage::Sass, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(variableName(red(100, c.name), c.language), c.identifier);
    }
}

TEST(ColorCode, CodeNamePrefersTheNameOfAColourAsset) {
    // The thesaurus name of pure red, as a style-sheet identifier.
    std::string thesaurusIdentifier = colorName(red().color());
    std::replace(thesaurusIdentifier.begin(), thesaurusIdentifier.end(), ' ', '-');
    struct Case {
        const char* label;
        ColorRecord color;
        // What codeName() returns. With nullopt the identifier is not empty: variableName() goes
        // on to the own name and then to the thesaurus, which is how "Own name" still yields
        // Own-name.
        std::optional<std::string> codeName;
        std::string identifier;
    };
    // Blank names are handled by asset type. A colour asset skips them, but for an image asset the
    // stored "  " counts as a name and leaves the identifier empty; there only a missing name
    // leads to the thesaurus.
    const Case cases[] = {
        {"colour asset, trimmed", withAsset(red(100, "Own"), "COLOR", "  Brand Red \n"), "Brand Red", "Brand-Red"},
        {"colour asset with a blank name falls back to the own name", withAsset(red(100, "Own name"), "COLOR", "   "),
         std::nullopt, "Own-name"},
        {"and then to the thesaurus", withAsset(red(100, " "), "COLOR", ""), std::nullopt, thesaurusIdentifier},
        {"image asset: the blank own name as stored", withAsset(red(100, "  "), "PNG", "Logo"), "  ", ""},
        {"image asset without own name: the thesaurus", withAsset(red(100, std::nullopt), "PNG", "Logo"), std::nullopt,
         thesaurusIdentifier},
        {"a type text in another case is not a colour asset", withAsset(red(100, "Own"), "color", "Logo"), "Own",
         "Own"},
        {"no asset", red(100, "Plain"), "Plain", "Plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(codeName(c.color), c.codeName);
        EXPECT_EQ(variableName(c.color, CodeLanguage::Sass), c.identifier);
    }
}

TEST(ColorCode, ExpressionsOfEveryLanguage) {
    struct Case {
        CodeLanguage language;
        float alpha;
        const char* text;
    };
    // Style sheets write the hex form only at full opacity; 99 percent already switches to rgba
    // with 0.99. Android puts the opacity in front as two hex digits: half of 255 is 127.5,
    // rounded to 128, which is 80 in hex. The Objective-C expressions carry their own semicolon,
    // the Swift ones do not.
    const Case cases[] = {
        {CodeLanguage::IOSSwift, 100, "UIColor(red: 255/255.0, green: 0/255.0, blue: 0/255.0, alpha: 1.00)"},
        {CodeLanguage::OSXSwift, 50, "NSColor(calibratedRed: 255/255.0, green: 0/255.0, blue: 0/255.0, alpha: 0.50)"},
        {CodeLanguage::IOSObjC, 100,
         "[UIColor colorWithRed: 255.0f/255.0f green: 0.0f/255.0f blue: 0.0f/255.0f alpha: 1.00];"},
        {CodeLanguage::OSXObjC, 100,
         "[NSColor colorWithRed: 255.0f/255.0f green: 0.0f/255.0f blue: 0.0f/255.0f alpha: 1.00];"},
        {CodeLanguage::Sass, 100, "$Signal-Red: #FF0000;"},
        {CodeLanguage::Sass, 99, "$Signal-Red: rgba(255, 0, 0, 0.99);"},
        {CodeLanguage::Less, 50, "@Signal-Red: rgba(255, 0, 0, 0.50);"},
        {CodeLanguage::AndroidResource, 100, "<color name=\"Signal_Red\">#FF0000</color>"},
        {CodeLanguage::AndroidResource, 50, "<color name=\"Signal_Red\">#80FF0000</color>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const StyledText code = colorCodeForLanguage(red(c.alpha), c.language, CodeOptions::None);
        EXPECT_EQ(code.text(), c.text);
        EXPECT_EQ(paragraphOf(code), "none");
    }
}

TEST(ColorCode, PiecesCarryTheirCodeStyles) {
    // The divisor is a value run of its own, with the slash as punctuation between the two. These
    // comparisons catch a shifted run boundary even where the plain text stays the same.
    EXPECT_EQ(markup(colorCodeForLanguage(red(), CodeLanguage::IOSSwift, CodeOptions::None)),
              "[k:UIColor][p:(][l:red][p:: ][v:255][p:/][v:255.0][p:, ][l:green][p:: ][v:0][p:/][v:255.0][p:, ]"
              "[l:blue][p:: ][v:0][p:/][v:255.0][p:, ][l:alpha][p:: ][v:1.00][p:)]");
    // Here the space after a piece belongs to that piece's run, as in "UIColor " and "255.0f ".
    EXPECT_EQ(markup(colorCodeForLanguage(red(), CodeLanguage::IOSObjC, CodeOptions::None)),
              "[p:[][k:UIColor ][l:colorWithRed][p:: ][v:255.0f][p:/][v:255.0f ][l:green][p:: ][v:0.0f][p:/]"
              "[v:255.0f ][l:blue][p:: ][v:0.0f][p:/][v:255.0f ][l:alpha][p:: ][v:1.00][p:];]");
    // The whole rgba(...) call is one value run. The Function option changes nothing for Less, nor
    // does Variable for Android below: their plain form is already a declaration.
    EXPECT_EQ(markup(colorCodeForLanguage(red(50), CodeLanguage::Less, CodeOptions::Function)),
              "[k:@Signal-Red][p:: ][v:rgba(255, 0, 0, 0.50)][p:;]");
    EXPECT_EQ(markup(colorCodeForLanguage(red(), CodeLanguage::AndroidResource, CodeOptions::Variable)),
              "[p:<color ][l:name][p:=][k:\"Signal_Red\"][p:>][v:#FF0000][p:</color>]");
}

TEST(ColorCode, DeclarationsWrapTheExpression) {
    const std::string swift = "UIColor(red: 255/255.0, green: 0/255.0, blue: 0/255.0, alpha: 1.00)";
    // Ends with a semicolon, so the method and variable forms below add none.
    const std::string objC = "[UIColor colorWithRed: 255.0f/255.0f green: 0.0f/255.0f blue: 0.0f/255.0f alpha: 1.00];";
    struct Case {
        const char* label;
        CodeLanguage language;
        CodeOptions options;
        std::string text;
        // Head indent, then first line indent, as paragraphOf() writes them: "10/5" sets wrapped
        // lines in by 10 and the first line by 5.
        const char* paragraph;
    };
    // Options combine as flags. When Function and Variable are both set, the result is the same as
    // for Function alone, in text and in paragraph style.
    const Case cases[] = {
        {"Swift member", CodeLanguage::IOSSwift, CodeOptions::Function, "\tstatic let signalRed = " + swift, "10/5"},
        {"Swift variable", CodeLanguage::IOSSwift, CodeOptions::Variable, "\tlet signalRed = " + swift, "20/0"},
        {"Function wins", CodeLanguage::IOSSwift, CodeOptions::Function | CodeOptions::Variable,
         "\tstatic let signalRed = " + swift, "10/5"},
        {"Min is the bare expression", CodeLanguage::IOSSwift, CodeOptions::Min, swift, "none"},
        {"Objective-C method", CodeLanguage::IOSObjC, CodeOptions::Function,
         "+ (UIColor*) signalRed {\nreturn " + objC + "\n}", "10/5"},
        {"Objective-C variable", CodeLanguage::IOSObjC, CodeOptions::Variable, "UIColor  *signalRed = " + objC, "10/5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StyledText code = colorCodeForLanguage(red(), c.language, c.options);
        EXPECT_EQ(code.text(), c.text);
        EXPECT_EQ(paragraphOf(code), c.paragraph);
    }
    // The class name is an identifier in the method's return type but a keyword inside the
    // expression.
    EXPECT_THAT(markup(colorCodeForLanguage(red(), CodeLanguage::OSXObjC, CodeOptions::Function)),
                StartsWith("[p:+ (][l:NSColor][p:*) signalRed {\n][k:return ][p:[][k:NSColor ]"));
    // The expression's closing "];" and the method's closing brace have the same style and show up
    // as one run.
    EXPECT_THAT(markup(colorCodeForLanguage(red(), CodeLanguage::OSXObjC, CodeOptions::Function)),
                EndsWith("[v:1.00][p:];\n}]"));
    EXPECT_THAT(markup(colorCodeForLanguage(red(), CodeLanguage::OSXSwift, CodeOptions::Variable)),
                StartsWith("[k:\tlet ][p:signalRed = ][k:NSColor]"));
    // The same joining at the front: the declaration's punctuation runs on into the opening
    // bracket of the expression.
    EXPECT_THAT(markup(colorCodeForLanguage(red(), CodeLanguage::IOSObjC, CodeOptions::Variable)),
                StartsWith("[l:UIColor ][p: *signalRed = []"));
}

TEST(ColorCode, NameWithoutLettersOrDigitsGivesAnEmptyIdentifier) {
    // "%%" is not blank, so it is used as the name and the thesaurus is not asked. The declaration
    // is still written around the empty identifier.
    EXPECT_EQ(colorCodeForLanguage(red(100, "%%"), CodeLanguage::Sass, CodeOptions::None).text(), "$: #FF0000;");
}

TEST(ColorCode, SnippetsFrameTheMembers) {
    ColorRecord green = red(100, "Leaf");
    // At full saturation and brightness a hue of 120 is pure green, 0, 255, 0.
    green.hue = 120;
    const ColorRecord colors[] = {red(), green, red(50, "Half")};

    const StyledText swift = snippetForColors(colors, CodeLanguage::IOSSwift);
    // The opening line, three members and the closing brace. The one is added because the last
    // line has no line feed.
    EXPECT_EQ(std::count(swift.text().begin(), swift.text().end(), '\n') + 1, 5);
    EXPECT_EQ(swift.text().substr(0, 17), "struct MyColors {");
    EXPECT_EQ(swift.text().back(), '}');
    EXPECT_NE(swift.text().find("\n\tstatic let leaf = UIColor(red: 0/255.0, green: 255/255.0"), std::string::npos);

    // A span of length one, so only the red is framed.
    const StyledText objC = snippetForColors(std::span(colors, 1), CodeLanguage::OSXObjC);
    EXPECT_EQ(objC.text().substr(0, 29), "@implementation MyColors \n + ");
    EXPECT_EQ(objC.text().substr(objC.text().size() - 6), "}\n@end");

    // Style sheets get no frame, just one declaration per line and no line feed after the last.
    EXPECT_EQ(snippetForColors(colors, CodeLanguage::Sass).text(),
              "$Signal-Red: #FF0000;\n$Leaf: #00FF00;\n$Half: rgba(255, 0, 0, 0.50);");
}

TEST(ColorCode, SnippetLineFeedsBetweenMembersAreUnstyled) {
    const ColorRecord colors[] = {red(), red(100, "Other")};
    // The line feed between members is a run without attributes, shown as "-".
    EXPECT_EQ(markup(snippetForColors(colors, CodeLanguage::AndroidResource)),
              "[p:<color ][l:name][p:=][k:\"Signal_Red\"][p:>][v:#FF0000][p:</color>][-:\n]"
              "[p:<color ][l:name][p:=][k:\"Other\"][p:>][v:#FF0000][p:</color>]");
    const std::string swift = markup(snippetForColors(std::span(colors, 1), CodeLanguage::IOSSwift));
    // The line feed after the opening brace, in contrast, belongs to the styled frame. The last
    // member is followed by an unstyled one before the closing brace.
    EXPECT_THAT(swift, StartsWith("[k:struct ][l:MyColors {\n][k:\tstatic let ]"));
    EXPECT_THAT(swift, EndsWith("[p:)][-:\n][p:}]"));
}

TEST(ColorCode, EmptySnippetsAreOnlyTheFrame) {
    // The frame's own line feed comes straight before the closing part, so nothing is left over
    // from the missing members. Languages without a frame give an empty text.
    EXPECT_EQ(snippetForColors({}, CodeLanguage::OSXSwift).text(), "struct MyColors {\n}");
    EXPECT_EQ(snippetForColors({}, CodeLanguage::IOSObjC).text(), "@implementation MyColors \n @end");
    EXPECT_EQ(snippetForColors({}, CodeLanguage::Less).text(), "");
    EXPECT_EQ(snippetForColors({}, CodeLanguage::AndroidResource).text(), "");
}

TEST(DrawingTheme, CodeStylesShareOneElevenPointMonospacedFont) {
    const StyledText::Attributes* styles[] = {&codeKeywordAttributes(), &codeIdentifierAttributes(),
                                              &codePunctuationAttributes(), &codeValueAttributes()};
    for (const StyledText::Attributes* style : styles) {
        // Must stop the test on failure, since the next line dereferences the optional.
        ASSERT_TRUE(style->font.has_value());
        EXPECT_EQ(*style->font, themeCodeFont());
        EXPECT_TRUE(style->foregroundColor.has_value());
        // Clearing the two expected attributes on a copy leaves anything extra behind, which
        // empty() then reveals. markup() relies on this, because it compares whole attribute sets.
        StyledText::Attributes rest = *style;
        rest.font.reset();
        rest.foregroundColor.reset();
        EXPECT_TRUE(rest.empty()) << "a code style holds only its font and colour";
    }
    EXPECT_EQ(themeCodeFont().pointSize, 11.0);
    EXPECT_FALSE(themeCodeFont().family.empty());

    // Colour components run from 0 to 1, hence the divisions by 255.
    EXPECT_EQ(*codeKeywordAttributes().foregroundColor, (StyledText::Color{1.0, 97 / 255.0, 97 / 255.0, 1.0}));
    EXPECT_EQ(*codeIdentifierAttributes().foregroundColor,
              (StyledText::Color{43 / 255.0, 131 / 255.0, 159 / 255.0, 1.0}));
    EXPECT_EQ(*codePunctuationAttributes().foregroundColor, (StyledText::Color{0.6, 0.6, 0.6, 1.0}));
    EXPECT_EQ(*codeValueAttributes().foregroundColor, (StyledText::Color{0.0, 128 / 255.0, 0.0, 1.0}));
}

}  // namespace
}  // namespace plimo
