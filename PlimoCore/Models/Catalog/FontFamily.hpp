// A font family as a font provider lists it, with the faces it delivered along,
// and one of those faces: the values that travel between the font panel and the
// providers. Plain values; any thread.
#pragma once

#include <string>
#include <vector>

namespace plimo {

// One face of a family.
struct FontVariant {
    std::string name;      // shown to people: "Bold Italic"
    std::string fontName;  // addresses the face's font: its PostScript name

    bool operator==(const FontVariant&) const = default;
};

struct FontFamily {
    // "file" for every installed family; for a web catalogue's family the
    // catalogue's own name for where it comes from.
    static constexpr const char* kInstalledSource = "file";

    std::string name;
    std::string source;
    // The faces delivered with the family: always empty for installed families,
    // whose faces are looked up when the family is opened.
    std::vector<FontVariant> variants;

    // Equal when name and source are; the faces play no part.
    bool operator==(const FontFamily& other) const { return name == other.name && source == other.source; }
};

}  // namespace plimo
