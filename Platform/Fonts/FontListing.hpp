// The installed fonts as fontconfig lists them: every face, the families with the
// face that stands for each, the faces of one family in a stable order, and the
// refresh that lets fonts added or removed since start-up be seen.
//
// Any thread. Every fontconfig call here, and in the rest of Platform/Fonts, runs
// under one process-wide lock, so a refresh never pulls the configuration from
// under a listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Fonts/FontLookup.hpp"

namespace plimo {

// Every installed face, from one fontconfig listing, in fontconfig's order. A
// variable font appears once per named instance; the whole variable font itself
// only when it has no named instance. Each file and index appears once.
std::vector<FontFace> installedFaces();

// One installed family: its name (the English one of fontconfig's localised names,
// else the first) and its faces, the one closest to regular (weight 80, roman,
// normal width) first. A family's files may differ in format (Type 1 beside
// OpenType), so a reader picks the faces it can use among them.
struct InstalledFamily {
    std::string name;
    std::vector<FontFace> faces;  // never empty
};

// The installed families of `faces`, sorted by name ignoring ASCII case (then
// exactly, so the order never depends on fontconfig's).
std::vector<InstalledFamily> installedFamilies(std::vector<FontFace> faces);
// installedFamilies(installedFaces()): one listing.
std::vector<InstalledFamily> installedFamilies();

// The faces of the installed family named exactly `family` (as installedFamilies
// names it), ordered by weight, then slant, then width, then style and PostScript
// name; one per named instance of a variable font. Empty for a family fontconfig
// does not know.
std::vector<FontFace> familyMembers(std::string_view family);

// Makes fontconfig read its configuration and font folders again, so that fonts
// written or removed since the last read are found (or no longer found) by every
// later call in this process. Other programs see the change at their own next
// rescan. False when fontconfig could not reload; the previous state then stays.
bool refreshInstalledFonts();

}  // namespace plimo
