// The kind of file an installed face lives in, named by the type identifiers that
// text styles and the font panel speak ("public.truetype-ttf-font").
#pragma once

#include <string>
#include <string_view>

#include "Platform/Fonts/FontLookup.hpp"

namespace plimo {

// The two kinds of font file that can become a text style's font: one face in an
// OpenType (.otf) or TrueType (.ttf) file.
inline constexpr std::string_view kOpenTypeFontType = "public.opentype-font";
inline constexpr std::string_view kTrueTypeFontType = "public.truetype-ttf-font";

// The type of the file that holds `face`, read from the file's extension (any
// case), fontconfig's format and the face index:
//   single-face .otf with TrueType or CFF outlines   kOpenTypeFontType
//   single-face .ttf with TrueType outlines          kTrueTypeFontType
//   single-face .ttf with CFF outlines               kOpenTypeFontType
//   .ttc, .otc, or any face at a non-zero index     "public.truetype-collection-font"
//   .woff / .woff2                                   "org.w3.woff" / "org.w3.woff2"
//   Type 1 (.pfa, .pfb, .t1)                         "com.adobe.postscript-font"
//   anything else (bitmap formats among them)        "public.font"
// A face read from a file, whose format is unknown, is typed by the extension
// alone. "" for a face without a file. Any thread; the file is not opened.
std::string_view fontFileType(const FontFace& face);

// Whether fontFileType names one of the two supported kinds.
bool isSupportedFontType(std::string_view type);

}  // namespace plimo
