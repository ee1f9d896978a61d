// Brings a user's store written with an older data model up to the current model,
// one model version at a time, before a session opens on it.
//
// A store is compatible with a registered model version when the file's model
// version is that version's number; the chain runs from it to the newest registered
// version. Before the first step the store is checkpointed and closed, so the file
// alone holds every commit, and copied into "Backups" (one copy per source version
// and day, never overwritten). Consecutive steps that run on object graphs hand their
// graph on in memory rather than writing it and reading it back; the store is
// replaced once the run of such steps ends (or after a step of another kind),
// through a working folder beside it and only once the result is complete and on
// disk. A failing step leaves the store at the last version that succeeded before
// it (written then), and the next run resumes from there.
//
// Runs on one thread while no session has the store open; holds no state between
// runs. The shared manager's registries may be changed meanwhile from any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"

namespace plimo {

class MigrationStep;
class MigrationStepRegistry;
class SessionConfig;

class MigrationDriver {
public:
    // Over the shared manager's model versions and steps.
    MigrationDriver();
    // Over `versions` (oldest first) and `steps`, which must outlive the driver.
    MigrationDriver(std::vector<ModelVersion> versions, const MigrationStepRegistry& steps);

    // Migrates the store of `config` to the newest registered version. None on
    // success (also when there is no store file or it is current), which clears
    // needsMigration; on failure migrationFailed, whatever went wrong (logged),
    // with needsMigration unchanged. Sets migratedFrom to the source version's
    // number (none when its digits hold a dot) once a chain is found.
    std::optional<ConfigError> migrate(SessionConfig& config) const;

    // The step from `from` to `to`: the one registered for the pair, else the
    // installed inferrer's ("Using inferred mapping model..." is logged). Throws
    // std::runtime_error when neither gives one, or what the inferrer throws.
    std::shared_ptr<const MigrationStep> findMapping(const ModelVersion& from, const ModelVersion& to) const;

    // Runs the one step from `from` to `to` on the store file `store` of
    // `accountID`, then replaces the store with the result. Throws on failure,
    // leaving the store file as it was and no working folder behind.
    void migrateStore(const std::filesystem::path& store, const ModelVersion& from, const ModelVersion& to,
                      const std::string& accountID) const;
    // Runs the steps between the versions of `chain` (oldest first, the store's own
    // first) on the store file `store` of `accountID`, each step logged, graphs carried
    // from step to step where both run on graphs. Throws what a step throws, after the
    // store has been replaced with the result of the last step that succeeded (when
    // writing that fails too, the store stays as it was and the step's error is thrown).
    void migrateStore(const std::filesystem::path& store, const std::vector<ModelVersion>& chain,
                      const std::string& accountID) const;

    // Moves the store file `store` of `accountID` out of the way of a new store:
    // whole, into the backup folder of the migration from `versionDigits` made
    // today (made when missing), under the store file's name + ".failed" (" 2",
    // " 3", ... when taken). A store that can be checkpointed moves in one rename;
    // one that cannot moves with its "-wal" and "-shm" in one folder of that name.
    // Nothing when there is no store (a run killed after the move). Throws
    // std::exception on failure; a store not yet moved stays where it was.
    static void setStoreAside(const std::filesystem::path& store, const std::string& accountID,
                              const std::string& versionDigits);
    // Moves the store file `store` of `accountID`, which cannot be read (damaged,
    // not a store, or not ours to write), as setStoreAside() does but into
    // "Backups"/"user_" + id + " - unreadable - " + monthDayString(today). Returns
    // where it went; empty when there was nothing to move. Throws as setStoreAside().
    static std::filesystem::path setUnreadableStoreAside(const std::filesystem::path& store,
                                                         const std::string& accountID);

    // The folder that holds the backup of `accountID`'s store migrated from
    // `versionDigits` on `date`: "Backups"/"user_" + id + " - DM " + digits + " - "
    // + monthDayString(date) in the current Config's content directory. Throws
    // std::invalid_argument when the id may not name a file.
    static std::filesystem::path backupFolder(const std::string& accountID, std::string_view versionDigits,
                                              std::chrono::system_clock::time_point date);

private:
    // Writes with `write` a store of model version `version` into a working folder
    // beside `store`, then puts it in place of `store`. Throws on failure, leaving the
    // store file as it was and no working folder behind.
    static void replaceStore(const std::filesystem::path& store, int version,
                             const std::function<void(const std::filesystem::path&)>& write);
    // Runs `step` from `from` to `to` on the store file `store`, replacing it with the result.
    static void runStep(const std::filesystem::path& store, const MigrationStep& step, const ModelVersion& from,
                        const ModelVersion& to, const std::string& accountID);
    // Moves `store` into `folder` (made when missing) for the two functions above;
    // with `checkpointFirst` a store whose log can be closed moves as one file.
    static std::filesystem::path moveStoreAside(const std::filesystem::path& store, const std::filesystem::path& folder,
                                                bool checkpointFirst);
    // Removes the working folders that a run killed in a step left beside `store`.
    static void removeStaleWorkingFolders(const std::filesystem::path& store);
    // Copies the store into its backup folder unless today's copy exists; a
    // failure is logged and the migration goes on.
    static void saveBackup(const std::filesystem::path& store, const std::string& accountID,
                           std::string_view versionDigits);

    std::vector<ModelVersion> versions_;
    const MigrationStepRegistry& steps_;
};

// The English name of the month of `date` and its day of the month without a
// leading zero, in the local calendar: "March 5". Never follows the locale.
std::string monthDayString(std::chrono::system_clock::time_point date);

}  // namespace plimo
