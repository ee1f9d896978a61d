// POST "/sk1/assets": the plug-in puts design-tool objects into a kit's shared
// draft. A push creates or updates the objects' assets and items at once; a paste
// hands an import of the objects to the application, which inserts them into a
// section of the draft.
#pragma once

#include "PlimoCore/LocalAPI/APIRequest.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class ObjectContext;
class Session;

struct UpdateAssets {
    // Body {"kit_uuid", "objects": [...], "method"?, "section_uuid"?, "item_uuid"?}.
    // Checks, in this order: a body object with a text "kit_uuid" (else 103); the
    // kit (kit-store purchases aside; else 1100 "Kit Not Found"), active (else
    // 1100 "Kit Not Found"), granting "edit_content" (else 403 "Permission
    // Denied"); its draft (else 1 "Draft unavailable"); "objects" an array of
    // objects (else 103, logged "No objects recieved").
    //
    // "method" "paste" (exactly) pastes: it needs the session's local-API delegate
    // (else 103) and "section_uuid" naming a section of this kit's draft (else 2100);
    // every object but a colour is read as a bundle and copied into a folder of the
    // application's own (the content directory's "temp"), so the plug-in may remove
    // its folders as soon as it has the answer; the copies become an import, which
    // the delegate gets later on the main thread with the section and the draft item
    // "item_uuid" when that lies in the section. Answers at once {"added": the
    // number of objects taken, "errors": [{"sketch", "error": {"code", "message"}}]
    // for those that could not be read or copied}.
    //
    // Any other method pushes (see pushSketchObjects()).
    //
    // Requires: runs on `moc`'s queue, the background context of `session`.
    static APIResponse process(const APIRequest& request, ObjectContext& moc, Session& session);
};

}  // namespace plimo
