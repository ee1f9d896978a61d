// SessionConfig's migration entry points: the driver run on a thread of its own,
// and the fresh start from the cloud after a failed migration.
#include <exception>

#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

namespace plimo {
namespace {

// Migrations and moves of stores: file work, kept off the main thread and off the
// transport's delivery queue.
void runOnStoreQueue(std::function<void()> block) {
    static NoDestructor<std::shared_ptr<DispatchQueue>> queue(
        DispatchQueue::make("StoreMigration", DispatchQueue::Kind::concurrent));
    (*queue)->async(std::move(block));
}

// The user record of a "/v4/me" answer when it names `accountID`.
std::optional<nlohmann::json> userRecord(const nlohmann::json& result, const std::string& accountID) {
    const auto user = result.find("user");
    if (user == result.end() || !user->is_object()) {
        return std::nullopt;
    }
    const auto id = user->find("id");
    if (id == user->end()) {
        return std::nullopt;
    }
    const std::string text = id->is_string() ? id->get<std::string>() : id->dump();
    if (text != accountID) {
        return std::nullopt;  // another account's record would open this store under it
    }
    return *user;
}

// The digits that name the backup folder of the failed migration: the version it
// started from when this process ran it, else the store's version now.
std::string versionDigits(const SessionConfig& config) {
    if (config.migratedFrom()) {
        return std::to_string(*config.migratedFrom());
    }
    try {
        return std::to_string(PersistentStore::modelVersionOfFile(config.dbURL()).value_or(0));
    } catch (const std::exception&) {
        return "0";  // a store that cannot be read still moves
    }
}

}  // namespace

std::optional<ConfigError> SessionConfig::performMigrationSync() { return MigrationDriver().migrate(*this); }

void SessionConfig::performMigration(MigrationCompletion completion, std::function<void(float)> progress) const {
    runOnStoreQueue([config = *this, completion = std::move(completion), progress = std::move(progress)]() mutable {
        const std::optional<ConfigError> error = config.performMigrationSync();
        DispatchQueue::main().async(
            [config = std::move(config), error, completion = std::move(completion)] { completion(config, error); });
    });
}

void SessionConfig::startOver(StartOverCompletion completion) const {
    const auto finish = [completion](Result<SessionConfig> result) {
        DispatchQueue::main().async([completion, result = std::move(result)] { completion(result); });
    };
    auto signer = std::make_shared<Session>(accountID_, std::nullopt);
    signer->setAccessToken(accessToken_);
    Request::executeSecureRequest(
        signer, HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt,
        [config = *this, finish](Result<nlohmann::json> answer) mutable {
            if (const SyncError* error = answer.error()) {
                finish(*error);
                return;
            }
            std::optional<nlohmann::json> user = userRecord(*answer.value(), config.accountID());
            if (!user) {
                finish(SyncError(SyncError::Code::serverError, "The service answered without this account's record"));
                return;
            }
            config.setAccountData(std::move(user));
            runOnStoreQueue([config = std::move(config), finish]() mutable {
                try {
                    MigrationDriver::setStoreAside(config.dbURL(), config.accountID(), versionDigits(config));
                } catch (const std::exception& error) {
                    log::error(std::string("Cannot move the store aside: ") + error.what());
                    finish(SyncError(SyncError::Code::unknown,
                                     std::string("The store could not be moved aside: ") + error.what()));
                    return;
                }
                config.setNeedsMigration(false);
                finish(std::move(config));
            });
        });
}

}  // namespace plimo
