// Session::login() and Session::signUp(): the form requests that sign a user in and
// the reading of their answer into a SessionConfig.
#include <utility>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionManager.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr const char* kLoginPath = "/login/json/";
constexpr const char* kSignUpPath = "/signup/json/";

// The configuration of a login or sign-up answer, or none when the answer holds no
// account object, no usable token, or an account id that may not name a store.
std::optional<SessionConfig> configOfAnswer(const nlohmann::json& result) {
    const auto user = result.find("user");
    const auto accessToken = result.find("access_token");
    if (user == result.end() || !user->is_object() || accessToken == result.end() || !accessToken->is_object()) {
        return std::nullopt;
    }
    std::optional<AccessToken> token = AccessToken::fromJSON(*accessToken);
    if (!token) {
        return std::nullopt;
    }
    return SessionConfig::fromAccountData(*user, std::move(*token),
                                          SessionManager::sharedManager().persistentStoreCoordinator());
}

// Turns the answer to the request sent to `path` into the completion's outcome, on
// the main thread. Nothing is stored here: the token reaches the keychain and the
// user the info file only when the configuration is made current.
void completeLogin(const std::string& path, Result<nlohmann::json> outcome, Session::LoginCompletion completion) {
    runMain([path, outcome = std::move(outcome), completion = std::move(completion)] {
        if (const SyncError* error = outcome.error()) {
            completion(*error);
            return;
        }
        std::optional<SessionConfig> config = configOfAnswer(*outcome.value());
        if (!config) {
            completion(SyncError(SyncError::Code::serverError, "An error occured completing login."));
            return;
        }
        Metrics::track(path.find("login") != std::string::npos ? "Logged In" : "Created Account");
        completion(std::move(*config));
    });
}

// Sends the form to `path`; `failureLog` is logged when it cannot be built.
void sendForm(const std::string& path, const nlohmann::json& form, const char* failureLog,
              Session::LoginCompletion completion) {
    std::optional<HttpRequest> request = Request::authRequest(path, form);
    if (!request) {
        log::error(failureLog);
        completion(SyncError(SyncError::Code::unknown, "An unknown error ocurred"));
        return;
    }
    Request::send(std::move(*request), [path, completion = std::move(completion)](Result<nlohmann::json> outcome) {
        completeLogin(path, std::move(outcome), completion);
    });
}

}  // namespace

void Session::login(const std::string& email, const std::string& password, LoginCompletion completion) {
    log::debug("Logging in");
    const nlohmann::json form = {{"email", email}, {"password", password}};
    // Signed out before the request leaves, whatever its outcome: a failed login
    // must not leave the previous user's session or credentials behind.
    SessionManager::sharedManager().logout(false);
    sendForm(kLoginPath, form, "Failed to build login request", std::move(completion));
}

void Session::signUp(const std::string& email, const std::string& name, const std::string& password,
                     const std::optional<std::string>& company, Account::EmailPreferences emailPreferences,
                     LoginCompletion completion) {
    log::debug("Signing up");
    nlohmann::json form = {{"email", email},
                           {"name", name},
                           {"password", password},
                           {"newsletter_emails", emailPreferences.newsletter ? "true" : "false"},
                           {"product_emails", emailPreferences.productAnnouncements ? "true" : "false"}};
    if (std::optional<std::string> trimmed = trimmedNonEmpty(company)) {
        form["company"] = std::move(*trimmed);
    }
    sendForm(kSignUpPath, form, "Failed to build signup request", std::move(completion));
}

}  // namespace plimo
