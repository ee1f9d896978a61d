// POST "/sk1/assets/populate": before a push, the plug-in sends the document's
// objects with their sync ids and learns, object by object, whether the kit's
// shared draft holds an item for it, and if so that item's object. Reads the store
// only (a colour may get its sync id, as sketchObjectJSON() says).
#pragma once

#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class ObjectContext;

struct SketchAssetDiff {
    // Body {"kit_uuid", "objects": [{"sync_id", "type", ...}]}. Answers {"kit",
    // "sections" (the draft's active sections, then each further section of a
    // matched item, once), "objects": [{"sync_id", "sketch": the object as sent,
    // "plimo": the item's object when the draft holds it}]}. An object without a
    // sync id (text or number) or a known type is logged and left out.
    // Errors: 103 for a body that is no object or lacks "kit_uuid" or "objects";
    // 1100 "Kit Not Found" for no kit (kit-store purchases aside) or one that is
    // not active; 403 "Permission Denied" without "view"; 1100 "Shared Draft Not
    // Found" without a draft; 403 "Draft not synced" for a draft synced once whose
    // content is not. Requires: runs on `moc`'s queue.
    static APIResponse process(const APIRequest& request, ObjectContext& moc);
};

}  // namespace plimo
