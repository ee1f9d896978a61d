// The maintenance tasks behind the commands beginning "sync.": start a sync, reset
// the sync state of kit versions or the global sync tokens, and repair sync
// bookkeeping. Each is a DebugAction task (see DebugAction.hpp for the contract).
#pragma once

#include <cstddef>

#include "PlimoCore/Session/DebugAction.hpp"

namespace plimo {

// "sync.run": queues a sync of the session (push and pull) and reports "Syncing...".
struct RunSync {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "sync.reset": with "kit" ("all", "current" or a kit id, optionally with a
// "version" number) resets the sync state of kit versions (tokens none, install
// status "new"); otherwise, by "type", empties one global sync token ("spaces",
// "space-members", "kits", "kit-members") or deletes them all (any other type,
// and "global" when none is given).
struct SyncReset {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "sync.fix-asset-last-sync": finds assets without a sync date that an item with a
// sync date places; "fix" dates them now, "print" lists their ids.
struct SyncFixAssetLastSync {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "sync.reset-version-updates": clears the change flags of released versions and of
// their sections and items.
struct SyncResetVersionedUpdates {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "sync.refresh-download-status": re-checks on disk every asset marked downloaded.
// The matching assets are collected once, then checked in batches of 200 with a
// save after each batch, so a kill loses at most the batch in hand and an asset
// that flips meanwhile never hides another from the check. Reports nothing.
struct RefreshAssetDownloadStatus {
    static constexpr std::size_t kBatchSize = 200;
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

}  // namespace plimo
