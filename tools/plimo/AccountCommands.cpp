#include "tools/plimo/AccountCommands.hpp"

#include <chrono>
#include <cstdio>
#include <memory>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tools/plimo/StoreMigration.hpp"
#include "tools/plimo/TerminalInput.hpp"

namespace plimo::cli {
namespace {

// Longer than any request's own time-out, so the request's answer decides.
constexpr std::chrono::minutes kLongestWait{4};

int failed(const std::string& message) {
    std::fprintf(stderr, "plimo: %s\n", message.c_str());
    return 1;
}

// Runs the main queue until `done` holds; false when it did not in time.
bool runMainQueueUntil(const std::function<bool()>& done) { return drainMainQueueUntil(done, kLongestWait); }

std::optional<std::string> keychainNote() {
    const std::optional<std::string> problem = keychainProblem();
    if (!problem) {
        return std::nullopt;
    }
    return "sign-ins are not kept on this machine (no Secret Service answers: " + *problem + ")";
}

void printSession(const Session& session, const SessionConfig& config) {
    const std::shared_ptr<const Config> installed = Config::current();
    const std::shared_ptr<Account> account = session.account();
    std::printf("account: %s <%s> (id %s)\n", account ? account->name().c_str() : "?",
                session.email().value_or("").c_str(), session.accountID().c_str());
    std::printf("service: %s (%s)\n", installed->service().name.c_str(), installed->service().api.c_str());
    std::printf("store: %s\n", config.dbURL().c_str());
}

std::string refusalText(ConfigError error) {
    switch (error) {
    case ConfigError::sessionExpired: return "the service ended the session; log in again";
    case ConfigError::accountDisabled: return "the service has disabled this account";
    case ConfigError::expiredAppVersion: return "the service no longer accepts this version of Plimo; update it";
    default: return "the service refused the session (" + std::string(caseName(error)) + ")";
    }
}

}  // namespace

int login(std::optional<std::string> email) {
    if (!email) {
        email = readLine("Email: ");
    }
    if (!email || isBlank(*email)) {
        return failed("no email address given");
    }
    const std::optional<std::string> password = readSecretLine("Password for " + *email + ": ");
    if (!password) {
        return failed("no password given");
    }

    std::optional<Result<SessionConfig>> answer;
    Session::login(*email, *password, [&answer](Result<SessionConfig> outcome) { answer.emplace(std::move(outcome)); });
    if (!runMainQueueUntil([&answer] { return answer.has_value(); })) {
        return failed("the service did not answer");
    }
    if (const SyncError* error = answer->error()) {
        return failed(error->message);
    }
    SessionConfig config = *answer->value();
    if (!migrateStoreIfNeeded(config)) {
        return 1;
    }
    const std::shared_ptr<Session> session = Session::setCurrent(config);
    if (!session) {
        return failed("could not open the store " + config.dbURL().string() + " (the log in " +
                      Config::current()->contentDirectory().string() + " says why)");
    }
    std::printf("Signed in.\n");
    printSession(*session, config);
    if (const std::optional<std::string> note = keychainNote()) {
        std::printf("note: %s, so this sign-in lasts for this run only\n", note->c_str());
    }
    Session::removeCurrent();
    return 0;
}

int logout() {
    Session::logOut();
    std::printf("Signed out.\n");
    return 0;
}

int status() {
    std::optional<SessionConfig> config = SessionConfig::lastUsed();
    const std::optional<std::string> note = keychainNote();
    if (!config) {
        std::printf("Signed out.\n");
        if (note) {
            std::printf("note: %s%s\n", note->c_str(),
                        InfoFile::currentUser() ? ", so the last sign-in lasted for its run only" : "");
        }
        return 0;
    }
    const std::shared_ptr<Session> session = openSession(*config);
    if (!session) {
        return 1;
    }
    const RefusalWatch watch;
    std::optional<std::optional<SyncError>> refreshed;
    session->refreshAccount([&refreshed](std::optional<SyncError> error) { refreshed.emplace(std::move(error)); });
    if (!runMainQueueUntil([&refreshed] { return refreshed.has_value(); })) {
        Session::removeCurrent();
        return failed("the service did not answer");
    }
    if (const std::optional<ConfigError>& refusal = watch.refusal()) {
        Session::removeCurrent();
        return failed(refusalText(*refusal));
    }

    std::printf("Signed in.\n");
    printSession(*session, *config);
    const std::optional<std::string> notices = session->appNotifications();
    std::printf("notices: %s\n", notices ? notices->c_str() : "none");
    if (note) {
        std::printf("note: %s\n", note->c_str());
    }
    Session::removeCurrent();
    if (refreshed->has_value()) {
        return failed("the account could not be refreshed: " + (*refreshed)->message);
    }
    return 0;
}

}  // namespace plimo::cli
