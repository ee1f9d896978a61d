// The keywords of an image's IPTC block, read by a small bounds-checked parser of
// our own. Stateless; any thread; safe on any bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plimo {

// The values of dataset 2:25 (keywords), in stored order, as UTF-8. `block` is the
// IPTC data as libvips hands it over: a JPEG's APP13 payload ("Photoshop 3.0" and
// its "8BIM" resources, of which resource 0x0404 holds the IPTC records), bare
// "8BIM" resources, or bare IPTC records (TIFF). Text that is not valid UTF-8 is
// read as Latin-1. Reading stops at the first damaged record, keeping the keywords
// before it; a block with no keyword gives an empty list.
std::vector<std::string> parseIPTCKeywords(std::span<const std::uint8_t> block);

}  // namespace plimo
