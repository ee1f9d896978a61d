// What the command-line front does before a session opens on a store: it migrates
// a store written with an older data model, as the application does (after a
// failed migration it points at `plimo start-over`), opens the session, and
// watches for the service refusing it.
#pragma once

#include <memory>
#include <optional>

#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"

namespace plimo {
class Session;
class SessionConfig;
}  // namespace plimo

namespace plimo::cli {

// Prints the configuration's recovery note (an unreadable store moved aside) on
// standard error, then runs the migration driver when `config` needs it. True when the store can be
// opened; false after a failed migration, once the failure and the way out
// (`plimo start-over`) are printed on standard error. Requires: the main thread.
bool migrateStoreIfNeeded(SessionConfig& config);

// Migrates the store of `config` when needed and makes its session current. None
// after a failed migration or open, once the failure is printed on standard error.
// Requires: the main thread.
std::shared_ptr<Session> openSession(SessionConfig& config);

// Holds the last refusal of the session by the service (a status change carrying
// a ConfigError) posted while it lives. Requires: the main thread.
class RefusalWatch {
public:
    RefusalWatch();
    const std::optional<ConfigError>& refusal() const { return refusal_; }

private:
    std::optional<ConfigError> refusal_;
    ObservationToken observing_;
};

// `plimo start-over`: for the remembered user whose store cannot be migrated, moves
// the store aside and opens a new one with the account fetched from the service.
// Returns the exit code (0 done, 1 failed). Requires: the main thread.
int runStartOver();

}  // namespace plimo::cli
