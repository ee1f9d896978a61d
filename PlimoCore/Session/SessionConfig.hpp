// Describes one user's local store before a session opens on it: whose store it is,
// the access token that signs the user's requests, where the file lives, the
// coordinator (the current data model) that opens it, and whether the file must
// first be migrated to the current model.
//
// Built by the login and sign-up flow (from the service's user record), by the
// start-up path that reopens the last user, and by the developer's debug login. The
// account id names the store file, so an id that is not a safe file key yields no
// configuration. A plain value, used on the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Requests/AccessToken.hpp"
#include "PlimoCore/Session/StoreCoordinator.hpp"

namespace plimo {

// Options that the next session applies when it opens. Raw values must not change.
class SessionConfigOptions {
public:
    // The next session deletes every stored sync token and saves, so its first pull
    // starts from the beginning.
    static constexpr int resetSync = 1;

    constexpr SessionConfigOptions() = default;
    constexpr explicit SessionConfigOptions(int rawValue) : rawValue_(rawValue) {}

    constexpr int rawValue() const { return rawValue_; }
    constexpr bool contains(int option) const { return (rawValue_ & option) == option; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }
    constexpr bool operator==(const SessionConfigOptions&) const = default;

private:
    int rawValue_ = 0;
};

class SessionConfig {
public:
    // After a login or sign-up: the id is the user record's "id" (text as it is, an
    // integral number as its decimal text). A store file that cannot serve (damaged,
    // not a store, another program's, not ours to write) is moved aside first (see
    // recoveryNote()); one that could not be checked for another reason (busy, a
    // full disk) is left to the session's open, which says why. None without a
    // usable id, when the id may not name a file or an unusable store cannot move.
    static std::optional<SessionConfig> fromAccountData(const nlohmann::json& accountData, AccessToken accessToken,
                                                        StoreCoordinator coordinator);
    // Reopening a known user: as fromAccountData() without account data.
    static std::optional<SessionConfig> forAccount(std::string accountID, AccessToken accessToken,
                                                   StoreCoordinator coordinator);
    // The remembered user: the info file's current user with the keychain's token
    // and the shared manager's coordinator; none when either is missing or the
    // configuration cannot be made. Requires: an installed Config.
    static std::optional<SessionConfig> lastUsed();
    // The developer's debug login for `accountID`, with an empty token and the shared
    // manager's coordinator. Throws std::system_error of a ConfigError: accountDisabled when there
    // is no store file, catalogNotFound when the store cannot be checked,
    // malformedUserData when the id may not name a file.
    static SessionConfig debugUser(std::string accountID);

    // The store file of `accountID`: "user_" + id + ".sqlite" in the current Config's
    // content directory; none when the id may not name a file. Requires: an
    // installed Config.
    static std::optional<std::filesystem::path> dbURL(std::string_view accountID);

    // The store check: unless the store is in memory or there is no file, looks at
    // the file (PersistentStore::checkStoreFile()) and inside it
    // (PersistentStore::checkStoreContents()), reads its model version and sets
    // needsMigration when it is not the coordinator's (an empty file counts as a new
    // store). Throws StoreError when the file cannot serve or be read, after logging
    // "Session config error".
    void sharedSetup();

    // Brings the store to the current data model (see MigrationDriver) on a thread
    // of its own, working on a copy of this configuration, and hands that copy and
    // the outcome (none: success; else migrationFailed) to `completion` on the main
    // queue. `progress` is kept while the migration runs and never called: the
    // driver reports no steps between start and end. Any thread.
    using MigrationCompletion = std::function<void(SessionConfig, std::optional<ConfigError>)>;
    void performMigration(MigrationCompletion completion, std::function<void(float)> progress = {}) const;
    // The same on the calling thread, changing this configuration.
    std::optional<ConfigError> performMigrationSync();

    // Starts over from the cloud after a failed migration: fetches the user record
    // (GET "/v4/me", signed with this configuration's token by a session that has
    // no store and is never made current) into accountData, then moves the store
    // whole beside its backup (MigrationDriver::setStoreAside()) and clears
    // needsMigration, so the session opens a new store and pulls everything again;
    // unsynced changes stay in the moved store and the backup. `completion` runs on
    // the main queue with the changed copy of this configuration, or with the
    // request's SyncError (nothing moved) or an unknown one saying why the store
    // could not move. Any thread.
    using StartOverCompletion = std::function<void(Result<SessionConfig>)>;
    void startOver(StartOverCompletion completion) const;

    const std::string& accountID() const { return accountID_; }
    const std::optional<nlohmann::json>& accountData() const { return accountData_; }
    void setAccountData(std::optional<nlohmann::json> accountData) { accountData_ = std::move(accountData); }
    const AccessToken& accessToken() const { return accessToken_; }
    const StoreCoordinator& coordinator() const { return coordinator_; }

    // The store file, worked out on first use and then kept, whatever Config is
    // installed later.
    const std::filesystem::path& dbURL() const;

    bool needsMigration() const { return needsMigration_; }
    void setNeedsMigration(bool needsMigration) { needsMigration_ = needsMigration; }
    // False: the session opens a store in memory and the user is not remembered.
    bool persistent() const { return persistent_; }
    void setPersistent(bool persistent) { persistent_ = persistent; }
    // Set when the store check found the store unreadable (damaged, not a store,
    // another program's, or not ours to write) and moved it whole into "Backups", or,
    // when reopening a known user, found no store or an empty file: what happened
    // (and where the file went), for the user. The session then starts a new store
    // that the next sync fills again.
    const std::optional<std::string>& recoveryNote() const { return recoveryNote_; }

    // The model version the store was migrated from, set by the migration driver.
    std::optional<int> migratedFrom() const { return migratedFrom_; }
    void setMigratedFrom(std::optional<int> version) { migratedFrom_ = version; }

private:
    SessionConfig(std::string accountID, std::optional<nlohmann::json> accountData, AccessToken accessToken,
                  StoreCoordinator coordinator);
    static std::optional<SessionConfig> checked(SessionConfig config);
    // Moves the unreadable store aside (reason: why it could not be read) and checks
    // again; false, logged, when it cannot move.
    bool startAnewFromUnreadableStore(const std::string& reason);
    // Sets the recovery note when the store of this known user is missing or empty.
    void noteMissingStore();

    std::string accountID_;
    std::optional<nlohmann::json> accountData_;
    AccessToken accessToken_;
    StoreCoordinator coordinator_;
    bool needsMigration_ = false;
    bool persistent_ = true;
    std::optional<int> migratedFrom_;
    std::optional<std::string> recoveryNote_;
    mutable std::optional<std::filesystem::path> dbURL_;
};

}  // namespace plimo
