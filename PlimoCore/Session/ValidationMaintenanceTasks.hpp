// The maintenance tasks behind the commands beginning "validate.", "migrate." and
// "caches.": merge duplicate account records, rename an old asset meta key,
// re-check the download flag of colours and text styles, empty the image caches.
// Each is a DebugAction task (see DebugAction.hpp for the contract).
#pragma once

#include "PlimoCore/Session/DebugAction.hpp"

namespace plimo {

// "validate.accounts" and "migrate.inactive-permission": for every user id held by
// two or more account records, keeps one (the session's own record for its own id,
// else the first found), points every space and kit member at it and deletes the
// others. Reports "running account validation", then "No issues found" when
// nothing is duplicated, then "<n> issue(s) resolved"; "Error running validation"
// when the records cannot be counted.
struct ValidateAccounts {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "validate.assets": renames the asset meta key "sk_layer_id" to "external_id" and
// reports "<n> issue(s) resolved".
struct ValidateAssets {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "validate.data-type-download-status": re-checks colour and text-style assets marked
// not downloaded and reports "Fixed <n> asset(s)", n counting every asset examined.
struct FixDataAssetDownloadStatus {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

// "caches.clear": empties the image store's caches (memory and disk) and reports
// "Cleared image caches.".
struct CacheCleanup {
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);
};

}  // namespace plimo
