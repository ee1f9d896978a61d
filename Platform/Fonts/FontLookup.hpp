// Finds installed fonts through fontconfig by PostScript name, the name under
// which styles and documents refer to a font.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plimo {

// One installed font face.
struct FontFace {
    std::string family;          // "DejaVu Sans Mono"
    std::string style;           // "Book"
    std::string postScriptName;  // "DejaVuSansMono"
    std::string file;            // path of the font file
    int index = 0;               // face index inside the file
};

// The installed face whose PostScript name is exactly `postScriptName`, or none.
// Never a substitute: a document that names a missing font must be able to say so.
// Any thread.
std::optional<FontFace> findFontByPostScriptName(std::string_view postScriptName);

// The face that stands for `postScriptName`: the exact face when it is installed;
// otherwise, for the few fonts that the framework's own texts name and that
// Linux does not ship ("Menlo-Regular" is fontconfig's monospace
// family), the face fontconfig picks for that family; none for every other name.
// Any thread.
std::optional<FontFace> resolveFont(std::string_view postScriptName);

// The family of resolveFont(postScriptName), or `fallbackFamily` when no face
// stands for it (a machine without fonts).
std::string resolvedFontFamily(std::string_view postScriptName, std::string_view fallbackFamily);

}  // namespace plimo
