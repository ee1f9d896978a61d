// What the command-line front does about a store written with an older data model:
// it migrates the store before a session opens on it, as the application does,
// and after a failed migration it points at `plimo start-over`.
#pragma once

namespace plimo {
class SessionConfig;
}

namespace plimo::cli {

// Runs the migration driver when `config` needs it. True when the store can be
// opened; false after a failed migration, once the failure and the way out
// (`plimo start-over`) are printed on standard error. Requires: the main thread.
bool migrateStoreIfNeeded(SessionConfig& config);

// `plimo start-over`: for the remembered user whose store cannot be migrated, moves
// the store aside and opens a new one with the account fetched from the service.
// Returns the exit code (0 done, 1 failed). Requires: the main thread.
int runStartOver();

}  // namespace plimo::cli
