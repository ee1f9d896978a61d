// One step of a store migration: carries a store file written with one model
// version into a new store file of the next version. The steps of the data model's
// history, and a test's own, are registered with a MigrationStepRegistry; the
// migration driver runs them one after the other, each into a working folder, and
// replaces the store with a step's result only once that result is complete.
//
// A step holds no state of its own between runs; any thread may run one, one run
// at a time per store.
#pragma once

#include <filesystem>

namespace plimo {

class MigrationManager;

class MigrationStep {
public:
    MigrationStep() = default;
    virtual ~MigrationStep() = default;
    MigrationStep(const MigrationStep&) = delete;
    MigrationStep& operator=(const MigrationStep&) = delete;

    // Writes at `destination` (in an empty folder of its own) a store of
    // manager.destinationVersion() holding what the store `source`, of
    // manager.sourceVersion(), holds; the manager's user info carries what the
    // step's policies need ("userID"). The destination file may be left in any
    // journal mode: the driver checkpoints and closes it. Throws any std::exception
    // on failure; the driver then discards everything at `destination`.
    // Requires: reads `source` only (it is the user's store itself), and leaves no
    // connection to either file open when it returns.
    virtual void migrate(const std::filesystem::path& source, const std::filesystem::path& destination,
                         MigrationManager& manager) const = 0;
};

}  // namespace plimo
