#include "PlimoCore/Session/SessionConfig.hpp"

#include <cmath>
#include <system_error>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/SessionManager.hpp"
#include "PlimoCore/Utilities/FileKey.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// The user record's "id" as text: a string as it is, an integral number as its
// decimal text; none for anything else.
std::optional<std::string> accountIDOf(const nlohmann::json& accountData) {
    if (!accountData.is_object()) {
        return std::nullopt;
    }
    const auto id = accountData.find("id");
    if (id == accountData.end()) {
        return std::nullopt;
    }
    if (id->is_string()) {
        return id->get<std::string>();
    }
    if (id->is_number_integer() || id->is_number_unsigned()) {
        return id->dump();
    }
    if (id->is_number_float()) {
        const double value = id->get<double>();
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
            return std::to_string(static_cast<long long>(value));
        }
    }
    return std::nullopt;
}

}  // namespace

SessionConfig::SessionConfig(std::string accountID, std::optional<nlohmann::json> accountData, AccessToken accessToken,
                             StoreCoordinator coordinator)
    : accountID_(std::move(accountID)),
      accountData_(std::move(accountData)),
      accessToken_(std::move(accessToken)),
      coordinator_(std::move(coordinator)) {}

std::optional<fs::path> SessionConfig::dbURL(std::string_view accountID) {
    if (!isSafeFileKey(accountID)) {
        return std::nullopt;
    }
    return Config::current()->contentDirectory() / ("user_" + std::string(accountID) + ".sqlite");
}

const fs::path& SessionConfig::dbURL() const {
    if (!dbURL_) {
        const std::optional<fs::path> url = dbURL(accountID_);
        if (!url) {
            fatal("SessionConfig made for an account id that may not name a file");
        }
        dbURL_ = *url;
    }
    return *dbURL_;
}

void SessionConfig::sharedSetup() {
    if (!persistent_) {
        return;
    }
    std::optional<int> version;
    try {
        PersistentStore::checkStoreFile(dbURL());
        // Damage behind a sound header would otherwise first show when the session
        // opens, where nothing can set the store aside any more.
        PersistentStore::checkStoreContents(dbURL());
        PersistentStore::clearDamageMarker(dbURL());
        version = PersistentStore::modelVersionOfFile(dbURL());
    } catch (const StoreError& error) {
        log::error("Session config error", nlohmann::json{{"error", error.what()}});
        throw;
    }
    if (!version) {
        return;  // no file: a new store
    }
    needsMigration_ = *version != 0 && *version != coordinator_.modelVersion;
}

std::optional<SessionConfig> SessionConfig::checked(SessionConfig config) {
    if (!isSafeFileKey(config.accountID_)) {
        log::error("Session config refused: the account id cannot name a store file");
        return std::nullopt;
    }
    try {
        config.sharedSetup();
    } catch (const StoreError& error) {
        // Only a file that cannot serve is moved: a busy store, or a disk that is
        // full or failing, leaves the file as it is, and the session's open says why.
        if (error.code() == StoreError::Code::cannotOpen && !config.startAnewFromUnreadableStore(error.what())) {
            return std::nullopt;
        }
    } catch (const std::system_error&) {
        return std::nullopt;  // no content directory; Config has logged why
    }
    if (!config.accountData_ && config.persistent_ && !config.recoveryNote_) {
        config.noteMissingStore();
    }
    return config;
}

void SessionConfig::noteMissingStore() {
    // A known user's store exists from the first sign-in on: without one the
    // library was deleted or emptied behind our back.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(dbURL(), error);
    if (!error && size > 0) {
        return;
    }
    recoveryNote_ = "The local store of this account " +
                    std::string(error ? "was missing (" + dbURL().string() + ")" : "was empty") +
                    ". A new one was started; the next sync downloads everything again.";
    log::warning(*recoveryNote_);
}

bool SessionConfig::startAnewFromUnreadableStore(const std::string& reason) {
    // A store that cannot be read would lock its user out for good (no session, so
    // no sync, no login and no start over): its file is kept, out of the way, and
    // the service's copy fills a new one.
    fs::path movedTo;
    try {
        movedTo = MigrationDriver::setUnreadableStoreAside(dbURL(), accountID_);
        sharedSetup();
    } catch (const std::exception& error) {
        log::error("Cannot set the unreadable store aside", nlohmann::json{{"error", error.what()}});
        return false;
    }
    recoveryNote_ = "The local store of this account could not be read (" + reason + "). It was moved to \"" +
                    movedTo.string() + "\" and a new one was started; the next sync downloads everything again.";
    log::warning(*recoveryNote_);
    return true;
}

std::optional<SessionConfig> SessionConfig::fromAccountData(const nlohmann::json& accountData, AccessToken accessToken,
                                                            StoreCoordinator coordinator) {
    std::optional<std::string> id = accountIDOf(accountData);
    if (!id) {
        return std::nullopt;
    }
    return checked(SessionConfig(std::move(*id), accountData, std::move(accessToken), std::move(coordinator)));
}

std::optional<SessionConfig> SessionConfig::forAccount(std::string accountID, AccessToken accessToken,
                                                       StoreCoordinator coordinator) {
    return checked(SessionConfig(std::move(accountID), std::nullopt, std::move(accessToken), std::move(coordinator)));
}

std::optional<SessionConfig> SessionConfig::lastUsed() {
    // The manager first: making it reads the info file.
    const StoreCoordinator& coordinator = SessionManager::sharedManager().persistentStoreCoordinator();
    std::optional<std::string> user = InfoFile::currentUser();
    if (!user) {
        return std::nullopt;
    }
    std::optional<AccessToken> token = loadAccessToken();
    if (!token) {
        return std::nullopt;
    }
    return forAccount(std::move(*user), std::move(*token), coordinator);
}

SessionConfig SessionConfig::debugUser(std::string accountID) {
    if (!isSafeFileKey(accountID)) {
        throw std::system_error(make_error_code(ConfigError::malformedUserData));
    }
    SessionConfig config(std::move(accountID), std::nullopt, AccessToken{},
                         SessionManager::sharedManager().persistentStoreCoordinator());
    try {
        std::error_code error;
        if (!fs::exists(config.dbURL(), error)) {
            throw std::system_error(make_error_code(ConfigError::accountDisabled));
        }
        config.sharedSetup();
    } catch (const StoreError&) {
        throw std::system_error(make_error_code(ConfigError::catalogNotFound));
    }
    return config;
}

}  // namespace plimo
