// POST "/sk1/assets/fetch": the design-tool objects of a kit version (the kit
// form) or of chosen items (the item form), with the sections they lie in, for a
// pull into a document.
#pragma once

#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class ObjectContext;

struct FetchAssets {
    // The item form, when "assets" is a non-empty array of objects {"uuid" (an
    // item id), "version"}: each item found, in a version the user may open, in
    // request order (twice when asked twice); unknown ids and malformed entries are
    // skipped. Otherwise the kit form, {"kit_uuid", "version"}: the version's active,
    // downloaded items of the types sketchObjectTypeNames() lists.
    // Answers {"sections": by display order, "assets": one object per item that has
    // one}; the kit form's sections are all active sections of the version plus
    // those of delivered items. Errors: 103 for a body that is no object; 1100
    // "Error" for a kit form without a text "kit_uuid" or a numeric "version"; 1100
    // "Kit Not Found" for no such version; 403 "Kit Not Synced" for a version the
    // user may not open. Requires: runs on `moc`'s queue.
    static APIResponse process(const APIRequest& request, ObjectContext& moc);
};

}  // namespace plimo
