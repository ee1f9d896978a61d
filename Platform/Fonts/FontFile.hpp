// Reads a font file that need not be installed (the font file of a text-style
// asset) through FreeType, so the face it holds can be named and shown.
#pragma once

#include <filesystem>
#include <optional>

#include "Platform/Fonts/FontLookup.hpp"

namespace plimo {

// The face at `index` of the font file at `file`: its family, style and PostScript
// name as the file states them, with `file` and `index`. None when the file cannot
// be read, is not a font FreeType knows, or has no face at `index`. Nothing is
// installed or registered. Any thread.
std::optional<FontFace> readFontFile(const std::filesystem::path& file, int index = 0);

}  // namespace plimo
