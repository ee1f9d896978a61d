// GET "/v1/asset/<asset id>" with the query "preview" (a thumbnail image) or
// "type" (a file-cut name such as "SKETCH" or "PNG"): the path of a file that holds
// what was asked for, which the plug-in then reads.
#pragma once

#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class ObjectContext;

struct AssetFileFetch {
    // {"url": file path}. Preview mode ("preview" is "true" in any case, or "1")
    // answers the thumbnail file, which the image store may finish a moment later.
    // File mode writes the asked cut (an exact cut name; any other text: the asset
    // type's default cut) to the asset's temporary file. Errors: 103 for a path of
    // other than three parts; 3100 "Asset not found" for an asset that is missing,
    // not downloaded or in no version the user may open; 3100 "File cut
    // unavailable" without a usable cut; 1 when writing the cut fails.
    // Requires: runs on `moc`'s queue.
    static APIResponse process(const APIRequest& request, ObjectContext& moc);
};

}  // namespace plimo
