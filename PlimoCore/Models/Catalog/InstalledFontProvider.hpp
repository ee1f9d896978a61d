// The font families installed for the user, as fontconfig lists them: those with a
// face that is one face in an OpenType or TrueType file, outside every folder named
// "Plimo" (the fonts this application installs for text styles, which are not
// offered as new text styles). Faces of other formats beside them (Type 1 copies)
// neither hide a family nor show as its faces. The list is fixed when the provider
// is made; faces are looked up afresh whenever a family is opened.
//
// Everything runs on the calling thread, completions before the call returns; the
// application uses it on the main thread. Not for use by two threads at once.
#pragma once

#include <string>
#include <vector>

#include "PlimoCore/Models/Catalog/FontProvider.hpp"

namespace plimo {

struct FontFace;
struct InstalledFamily;

class InstalledFontProvider : public FontProvider {
public:
    // Lists the installed families once (one fontconfig listing), in the order
    // installedFamilies() gives them. A family without a usable face is left out:
    // when its regular face has no font file, with the error line "Unable to
    // determine font file for family" and {"family": name}; otherwise with the debug
    // line "Font not supported: <name> -- <type of the regular face>".
    InstalledFontProvider();
    // The same over `families`, for a listing already made.
    explicit InstalledFontProvider(std::vector<InstalledFamily> families);

    // Success with every family whose lower-cased name contains the query,
    // lower-cased and trimmed of blanks and line breaks; all families for a blank
    // query. Never fails.
    void families(const std::string& query, FamiliesCompletion completion) override;
    // The usable faces (one face of an OpenType or TrueType file) of the installed
    // family named family.name, in the order familyMembers() gives (weight, slant,
    // width), as (style, PostScript name), each once; faces without either name are
    // skipped. Success with none for a family fontconfig does not know. When no face
    // is usable: SyncError unknown "This font is not supported by Plimo".
    void variants(const FontFamily& family, VariantsCompletion completion) override;

    const std::vector<FontFamily>& allFamilies() const { return families_; }

private:
    std::vector<FontFamily> families_;
};

}  // namespace plimo
