// The maintenance task behind "catalog.archive": packs a consistent copy of the
// user's store and the process log into a zip archive on the user's desktop, for a
// support report. A DebugAction task (see DebugAction.hpp for the contract).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "PlimoCore/Session/DebugAction.hpp"

namespace plimo {

struct ArchiveCatalog {
    // Writes "plimo_catalog_<account id>_<seconds since 2001-01-01 UTC>.zip" on the
    // desktop (userDesktopDirectory()), mode 0600, holding the store file
    // "user_<id>.sqlite" (a snapshot of the store the session has open, else of the
    // account's store file, taken by SQLite's online backup, so commits
    // still in the write-ahead log are in it and concurrent writers tear nothing) and
    // then, when there is one, the log file "log". The archive is made in a private
    // folder of the content directory and moved onto the desktop whole, so the
    // desktop never holds a partial archive; that folder goes afterwards, also on
    // failure, and whatever a killed run left there goes with the next run.
    // Reports "Archive saved to your desktop", or "Error archiving catalog: " and
    // the reason (also for an account id that may not name a file).
    static void perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger);

    // The archive's file name for `accountID` at `now`.
    static std::string archiveName(const std::string& accountID, std::chrono::system_clock::time_point now);
    // The private folder the archive is made in.
    static std::filesystem::path workingFolder();
};

}  // namespace plimo
