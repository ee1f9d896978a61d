// Finds installed fonts through fontconfig by PostScript name, the name under
// which styles and documents refer to a font.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plimo {

// One installed font face. The fields after `index` are known only for faces that
// fontconfig lists; a face read from a file keeps their defaults.
struct FontFace {
    std::string family;          // "DejaVu Sans Mono"
    std::string style;           // "Book"
    std::string postScriptName;  // "DejaVuSansMono"
    std::string file;            // path of the font file ("" for a face read from bytes)
    // The full name (name ID 4: English first, else the first one stated), as menus
    // show the face: "DejaVu Sans Bold". Known only for faces read from a file or bytes.
    std::string fullName;
    int faceCount = 1;  // faces in the file: more than one in a collection
    // Face index inside the file; for a named instance of a variable font the
    // instance number follows in the bits above the lowest 16, as FreeType takes it.
    int index = 0;
    std::string format;     // fontconfig's font format: "TrueType", "CFF", "Type 1", "PCF", ...
    double weight = 80;     // fontconfig's scale: 80 regular, 200 bold
    int slant = 0;          // 0 roman, 100 italic, 110 oblique
    double width = 100;     // 100 normal, 87 semi-condensed
    bool variable = false;  // the whole variable font rather than one of its instances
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
