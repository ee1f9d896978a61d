// The font families installed for the user, as fontconfig lists them: those whose
// regular face is one face in an OpenType or TrueType file, outside every folder
// named "Plimo" (the fonts this application installs for text styles, which are
// not offered as new text styles). The list is fixed when the provider is made;
// faces are looked up afresh whenever a family is opened.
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
    // installedFamilies() gives them. A family without a font file is left out with
    // the error line "Unable to determine font file for family" and {"family": name};
    // one of an unsupported type or under a "Plimo" folder with the debug line
    // "Font not supported: <name> -- <type>".
    InstalledFontProvider();
    // The same over `families`, for a listing already made.
    explicit InstalledFontProvider(std::vector<InstalledFamily> families);

    // Success with every family whose lower-cased name contains the query,
    // lower-cased and trimmed of blanks and line breaks; all families for a blank
    // query. Never fails.
    void families(const std::string& query, FamiliesCompletion completion) override;
    // The faces of the installed family named family.name, in the order
    // familyMembers() gives (weight, slant, width), as (style, PostScript name);
    // faces without either name are skipped. Success with none for a family
    // fontconfig does not know. When the first face's file is no single OpenType or
    // TrueType face: SyncError unknown "This font is not supported by Plimo".
    void variants(const FontFamily& family, VariantsCompletion completion) override;

    const std::vector<FontFamily>& allFamilies() const { return families_; }

private:
    std::vector<FontFamily> families_;
};

}  // namespace plimo
