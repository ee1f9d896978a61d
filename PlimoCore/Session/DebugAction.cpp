/*
 * Maps command names to the functions that carry them out, and gives those tasks shared helpers
 * for reading number parameters and wording their report lines. A caller looks a name up with
 * find() and calls the returned function with a session, parameters and a logger; nothing here
 * runs a task itself.
 */
#include "PlimoCore/Session/DebugAction.hpp"

#include <cmath>

#include "PlimoCore/Session/ArchiveCatalog.hpp"
#include "PlimoCore/Session/RecoveryMaintenanceTasks.hpp"
#include "PlimoCore/Session/SyncMaintenanceTasks.hpp"
#include "PlimoCore/Session/ValidationMaintenanceTasks.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

// The std::less<> comparator lets find() search with a string_view without building a string.
// Names stored by other code, such as the table in DataFixes::select(), must keep matching these
// keys.
const std::map<std::string, DebugAction::Perform, std::less<>>& DebugAction::commands() {
    // Never destroyed: a session still open when the program ends (one nobody ended or
    // let go) may look a command up on its background thread meanwhile.
    static const auto* const table = new std::map<std::string, Perform, std::less<>>{
        {"sync.run", &RunSync::perform},
        {"sync.reset", &SyncReset::perform},
        {"sync.fix-asset-last-sync", &SyncFixAssetLastSync::perform},
        {"sync.reset-version-updates", &SyncResetVersionedUpdates::perform},
        {"sync.refresh-download-status", &RefreshAssetDownloadStatus::perform},
        {"recovery.reset", &RecoveryReset::perform},
        {"recovery.log", &LogRecovery::perform},
        {"recovery.update-permission-denied-error", &UpdatePermissionDeniedErrorCode::perform},
        {"migrate.inactive-permission", &ValidateAccounts::perform},
        {"validate.accounts", &ValidateAccounts::perform},
        {"validate.assets", &ValidateAssets::perform},
        {"validate.data-type-download-status", &FixDataAssetDownloadStatus::perform},
        {"caches.clear", &CacheCleanup::perform},
        {"catalog.archive", &ArchiveCatalog::perform},
    };
    return *table;
}

DebugAction::Perform DebugAction::find(std::string_view name) {
    const auto& table = commands();
    const auto found = table.find(name);
    // An unknown name gives a null pointer, so callers must test the result before calling it.
    return found == table.end() ? nullptr : found->second;
}

std::optional<double> DebugAction::numberParam(const Params& params, std::string_view key) {
    // Params uses the default comparator, so the key has to become a std::string for the search.
    const auto found = params.find(std::string(key));
    if (found == params.end()) {
        return std::nullopt;
    }
    return parseDouble(trimmingWhitespaceAndNewlines(found->second));
}

std::string DebugAction::describeNumber(double number) {
    std::string text = formatShortest(number);
    // Cuts just a final ".0": "2.0" becomes "2", while "2.5" stays as it is.
    if (text.ends_with(".0")) {
        text.resize(text.size() - 2);
    }
    return text;
}

std::string DebugAction::counted(std::size_t count, std::string_view word) {
    // The plural is formed by adding "s", so `word` must be a singular that takes one.
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

}  // namespace plimo
