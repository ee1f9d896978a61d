// The look-up that every single-item edit action makes before it writes: its item,
// found again by object ID in the current context, and the item's asset when the
// user may edit it.
//
// Lives on the main thread with the actions.
#pragma once

#include <memory>

#include "Platform/Store/ObjectID.hpp"

namespace plimo {

class Asset;

// The asset of the item `itemID` in the current session's context for the calling
// thread. Throws std::system_error(InternalError::unknown) when there is no session, when the
// ID names no item there (also an ID of another store, or an item deleted since),
// when `requireViewable` and the item is deleted rather than active or trashed, or
// when the item has no asset; SyncErrorException(permissionDenied) when the item is
// not in a shared draft whose kit grants content edits.
std::shared_ptr<Asset> editableAsset(const ObjectID& itemID, bool requireViewable);

}  // namespace plimo
