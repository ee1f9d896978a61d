// The text form of an object ID, for data that leaves the process and comes back
// (the pasteboard's item entries): the store's lasting identity, the entity's name
// and the row key, as "plimo-object://<store>/<Entity>/p<key>". A temporary ID
// (unsaved object) is written with the opening token of its store,
// "plimo-object://<store>/<Entity>/t<token>-<n>", and is read back only by that
// same opening: another process, or the store opened again, has no such object.
// Pure functions of the store's identity; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Store/ObjectID.hpp"

namespace plimo {

class PersistentStore;

// The text form of `id`. Requires: `id` was made by `store`.
std::string uriRepresentation(const PersistentStore& store, const ObjectID& id);

// The ID that `uri` names in `store`; none for a text of another store, a temporary
// ID of another opening, an entity the store's model does not have, or a malformed
// text. Whether the row exists is not checked here.
std::optional<ObjectID> managedObjectID(const PersistentStore& store, std::string_view uri);

}  // namespace plimo
