// Source code that recreates a colour, in seven target languages, as
// syntax-highlighted styled text: one colour's expression or declaration, a block
// of several colours, and the identifier a colour's name becomes in each language.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "PlimoCore/Colors/ColorRecord.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

namespace plimo {

// Stored by its raw value ("ios_swift", ...); shown by its name ("iOS Swift", ...).
enum class CodeLanguage {
    IOSSwift,
    IOSObjC,
    OSXSwift,
    OSXObjC,
    Sass,
    Less,
    AndroidResource,
};

// The seven languages in the order menus list them.
const std::array<CodeLanguage, 7>& allCodeLanguages();

std::string_view rawValue(CodeLanguage language);
// The language whose raw value is exactly `rawValue`, or none.
std::optional<CodeLanguage> codeLanguageFromRawValue(std::string_view rawValue);
// The display name: "iOS Swift", "iOS Objective-C", "OSX Swift", "OSX Objective-C",
// "SASS", "LESS", "Android".
std::string_view name(CodeLanguage language);
// The first language whose display name is exactly `name`, or none.
std::optional<CodeLanguage> codeLanguageWithName(std::string_view name);

// How the Swift and Objective-C languages wrap the colour; the style-sheet and
// resource languages ignore the options. `Min` changes nothing.
enum class CodeOptions : int {
    None = 0,
    Min = 1,
    Function = 2,  // a named member: a static constant, a class method
    Variable = 4,  // a named variable; `Function` wins when both are set
};

constexpr CodeOptions operator|(CodeOptions lhs, CodeOptions rhs) {
    return static_cast<CodeOptions>(static_cast<int>(lhs) | static_cast<int>(rhs));
}
constexpr bool contains(CodeOptions options, CodeOptions option) {
    return (static_cast<int>(options) & static_cast<int>(option)) == static_cast<int>(option);
}

// The name an identifier starts from: for a colour of a colour asset ("COLOR"),
// the asset's name trimmed of white space and line breaks, none when that is
// empty; for any other colour, its own stored name exactly as stored, or none.
std::optional<std::string> codeName(const ColorRecord& color);

// The identifier of the colour in `language`, from codeName() or else colorName().
// The name is split at every space, "-" and "_"; each part keeps only its letters
// (any script, combining marks included) and the digits 0-9; empty parts are
// dropped. Sass and Less join the parts with "-", Android with "_"; the other
// languages write camel case (the first part lower-cased, each further one
// capitalised). "Deep Sky Blue" gives "deepSkyBlue", "Deep-Sky-Blue" or
// "Deep_Sky_Blue"; a name without letters or digits gives the empty text.
//
// The colour entity keeps the thesaurus name it computes; this function does not,
// so an entity calls its own name getter first when codeName() is none.
std::string variableName(const ColorRecord& color, CodeLanguage language);

// The code of one colour in `language`, highlighted with the code text styles:
//   UIColor(red: 255/255.0, green: 0/255.0, blue: 0/255.0, alpha: 1.00)
//   [UIColor colorWithRed: 255.0f/255.0f green: 0.0f/255.0f blue: 0.0f/255.0f alpha: 1.00];
//   $Signal-Red: #FF0000;   @Signal-Red: rgba(255, 0, 0, 0.50);
//   <color name="Signal_Red">#FF0000</color>   (#80FF0000 when translucent)
// For Swift and Objective-C, `Function` makes a static constant or a class method
// and `Variable` a variable (each over a paragraph style with its indents); with
// neither the result is the bare expression.
StyledText colorCodeForLanguage(const ColorRecord& color, CodeLanguage language, CodeOptions options);

// The code of every colour, made with `Function`, in list order, in one block:
// "struct MyColors {" ... "}" for Swift, "@implementation MyColors " ... "@end" for
// Objective-C, and the codes one per line for the other languages. An empty list
// gives only the frame (or the empty text).
StyledText snippetForColors(std::span<const ColorRecord> colors, CodeLanguage language);

}  // namespace plimo
