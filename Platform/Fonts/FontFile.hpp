// Reads a font file that need not be installed (the font file of a text-style
// asset, a font being imported) through FreeType, so the face it holds can be named
// and shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "Platform/Fonts/FontLookup.hpp"

namespace plimo {

// The face at `index` of the font file at `file`: its family, style, full and
// PostScript name as the file states them, the number of faces in the file, with
// `file` and `index`. None when the file cannot be read, is not a font FreeType
// knows, or has no face at `index`. Nothing is installed or registered. Any thread.
std::optional<FontFace> readFontFile(const std::filesystem::path& file, int index = 0);

// The same for font bytes in memory (TrueType, OpenType, WOFF, WOFF2, collections);
// `file` stays empty. The bytes are read only during the call.
std::optional<FontFace> readFontData(std::span<const std::uint8_t> bytes, int index = 0);

}  // namespace plimo
