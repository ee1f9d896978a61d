// A push of design-tool objects into a kit's shared draft, as the upload route
// runs it: each object creates or updates its asset and item, the new items get a
// place, the store is saved and the cloud push requested.
#pragma once

#include <exception>

#include <nlohmann/json.hpp>

#include "PlimoCore/LocalAPI/APIResponse.hpp"

namespace plimo {

class KitVersion;
class ScopeKit;
class Session;

// Pushes `objects` (an array of objects) into `draft`, the draft of `kit`, object by
// object in order:
// - a "type" that names no asset type: skipped;
// - a colour ("COLOR", text "sync_id", "color" {"hue", "saturation", "brightness",
//   "alpha"}, each a fraction read leniently, clamped to 0...1, 0 when not finite):
//   the draft's item of that sync id (active before trashed) takes the colour, its
//   asset marked changed, and is answered "updated", a trashed one coming back
//   active; without one a new asset and item are made, answered "insert";
// - without "bundle_url": a rename of the active item of that sync id by its
//   path name, with "hashing_version" as its format version, answered "updated";
// - with "bundle_url": the bundle read from its folder updates or creates the
//   object's item, answered "insert" while the item was never saved, else
//   "updated"; a failure is an error entry {"code", "message"}.
// An object may name its own id in its design document ("object_id"), which its
// asset keeps: when no item of the draft holds the object's sync id, the item of its
// type holding that document object takes the sync id and is updated (a document
// closed unsaved after a push gives its objects new sync ids).
// New items without a section go, in order, after the last item of the draft's
// first active section (10 above it, then one by one), or, when the draft has no
// active section, into one new section per asset type ("Symbols", "Colors", ...)
// from 0; their files are queued for upload. Then the context is saved and a push
// requested (on the main thread); when a bundle gave an item, the alert "Added from
// sketch" is posted on the main thread. Answers {"added": [{"sketch", "action"}],
// "errors": [{"sketch", "error"}]}, and saves and requests a push once more.
// When the save fails, the context is left as it was before the push (the files it
// wrote removed), nothing is pushed, and the answer lists every object it would
// have added as an error {"code": 1, "message": why} ("There is no space left on the
// disk." for a full disk) among the other errors, in the order of "objects".
// Requires: on the queue of `draft`'s context, the background context of `session`.
APIResponse pushSketchObjects(const nlohmann::json& objects, const ScopeKit& kit, KitVersion& draft, Session& session);

// The answer's error entry for `object`, whose reading or storing threw `error`:
// {"sketch": object, "error": {"code", "message"}}, with the code of a SyncError
// (413 "The asset is too large." for a file too large to import, 1 otherwise) and
// the reason in words ("There is no space left on the disk." for a full disk).
nlohmann::json sketchErrorEntry(const nlohmann::json& object, const std::exception& error);

}  // namespace plimo
