/*
 * Gets a local store ready before a session uses it, and replaces one that cannot be migrated. The
 * ordinary path prints any recovery note, migrates the store if needed and only then makes the
 * session current, so a failed migration stops it before any session opens. Starting over instead
 * takes the remembered user and token, has the configuration replace the store, and opens a
 * session briefly on the result. Failures go to standard error, and callers see them as false,
 * null or exit code 1.
 */
#include "tools/plimo/StoreMigration.hpp"

#include <chrono>
#include <cstdio>
#include <optional>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo::cli {

namespace {

void printRecoveryNote(const SessionConfig& config) {
    if (config.recoveryNote()) {
        std::fprintf(stderr, "plimo: %s\n", config.recoveryNote()->c_str());
    }
}

}  // namespace

bool migrateStoreIfNeeded(SessionConfig& config) {
    printRecoveryNote(config);
    if (!config.needsMigration()) {
        return true;
    }
    std::printf("Migrating the local store of this account to this version of Plimo...\n");
    // A result that tests true here means failure: the branch prints the way out and returns
    // false, so the caller must not open the store.
    if (config.performMigrationSync()) {
        std::fprintf(stderr,
                     "The local store of this account could not be migrated to this version of Plimo.\n"
                     "Run `plimo start-over` to move it aside and download everything again from the cloud;\n"
                     "changes not yet synced stay in the moved store and in its backup under \"Backups\".\n");
        return false;
    }
    return true;
}

// Null covers both a failed migration and a failed open; each has already printed its reason, so
// callers need only stop.
std::shared_ptr<Session> openSession(SessionConfig& config) {
    if (!migrateStoreIfNeeded(config)) {
        return nullptr;
    }
    SessionOpenFailure failure;
    std::shared_ptr<Session> session = Session::setCurrent(config, &failure);
    if (!session) {
        std::fprintf(stderr, "plimo: could not open the store %s: %s\n", config.dbURL().string().c_str(),
                     failure.reason.c_str());
    }
    return session;
}

// The callback writes `refusal_`, which is declared before `observing_` and so is already
// constructed when observing starts. A later refusal replaces an earlier one, while a status
// change without a ConfigError leaves it as it was.
RefusalWatch::RefusalWatch()
    : observing_(NotificationCenter::defaultCenter().addObserver(
          AppStateNotification::Name::statusDidChange, [this](const Notification& notification) {
              if (const auto* error = notification.info<ConfigError>(AppStateNotification::InfoKey::error)) {
                  refusal_ = *error;
              }
          })) {}

int runStartOver() {
    const std::optional<std::string> user = InfoFile::currentUser();
    const std::optional<AccessToken> token = user ? loadAccessToken() : std::nullopt;
    if (!token) {
        std::fprintf(stderr, "No one is signed in: log in with `plimo login` first.\n");
        return 1;
    }
    std::optional<SessionConfig> config =
        SessionConfig::forAccount(*user, *token, SessionManager::sharedManager().persistentStoreCoordinator());
    if (!config) {
        std::fprintf(stderr, "The local store of user %s cannot be read.\n", user->c_str());
        return 1;
    }
    printRecoveryNote(*config);
    // A store that needs no migration is left in place, and this counts as success (exit code 0).
    if (!config->needsMigration()) {
        std::printf("The local store of user %s opens as it is: nothing to start over.\n", user->c_str());
        return 0;
    }
    std::optional<Result<SessionConfig>> outcome;
    config->startOver([&](Result<SessionConfig> result) { outcome = std::move(result); });
    // The wait's own result is not needed: if five minutes pass without a callback, `outcome` is
    // still empty and the next test reports "no answer from the service".
    drainMainQueueUntil([&] { return outcome.has_value(); }, std::chrono::minutes(5));
    if (!outcome || !outcome->ok()) {
        std::fprintf(stderr, "Could not start over: %s\n",
                     outcome ? outcome->error()->message.c_str() : "no answer from the service");
        return 1;
    }
    // The new store learns the account now: later runs open it without a login answer.
    const std::shared_ptr<Session> session = Session::make(*outcome->value());
    if (!session) {
        std::fprintf(stderr, "The new store could not be opened.\n");
        return 1;
    }
    session->invalidate();
    std::printf("Moved the old store of user %s aside; the next session downloads everything again.\n", user->c_str());
    return 0;
}

}  // namespace plimo::cli
