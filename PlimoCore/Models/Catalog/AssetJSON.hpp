// Pieces of the service's asset record and of the upload description that the
// asset's readers and writers share with their callers: the upload header's name and
// the reading of "dimensions". Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo {

// The header of a file upload whose value describes the asset (Asset::uploadMetaHeader).
inline constexpr std::string_view kAssetMetaHeader = "x-plimo-asset-meta";

// The size in a record's "dimensions": the text (a number's description, a string
// as it is) cut at each "x", the first piece the width and the second the height,
// each read as a 32-bit number with its spaces trimmed (unreadable: 0); further
// pieces are ignored. None for a value that is no text or number or holds no "x".
// A number that is not finite reads as 0.
std::optional<Size> parseAssetDimensions(const nlohmann::json& value);

}  // namespace plimo
