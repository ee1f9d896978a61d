/*
 * Keeps the sign-in's token and secret as one JSON text in the keychain and reads, probes and
 * deletes it there. The functions find the same items because each takes its service name from
 * keychainServiceName(), which depends on the current Config. Failures come back as results and,
 * except in the probe, are logged.
 */
#include "PlimoCore/Session/Credentials.hpp"

#include <atomic>

#include <nlohmann/json.hpp>

#include "Platform/Keychain/Keychain.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
namespace {

// A failed result may carry no error, hence the "nil" text.
std::string described(const std::optional<KeychainError>& error) { return error ? error->description : "nil"; }

}  // namespace

std::string keychainServiceName() {
    // The service's name is part of the key, so sign-ins to differently named services do not
    // replace each other.
    return Config::appName() + " Authentication (" + Config::current()->service().name + ")";
}

AccessTokenSave saveAccessToken(const AccessToken& token, KeychainCancel* cancel) {
    const nlohmann::json stored = {{"token", token.token}, {"secret", token.secret}};
    const KeychainResult<bool> result = Keychain::shared()->setSecret(keychainServiceName(), stored.dump(), cancel);
    if (result.ok()) {
        log::info("Saved access token");
        return AccessTokenSave::saved;
    }
    // Tested before the error line below, so a cancelled save is logged as information, not as an
    // error.
    if (result.error && result.error->kind == KeychainError::Kind::cancelled) {
        log::info("Saving the access token was cancelled");
        return AccessTokenSave::cancelled;
    }
    log::error("Error saving access token : " + described(result.error));
    if (result.error && result.error->kind == KeychainError::Kind::dismissed) {
        return AccessTokenSave::dismissed;  // the user was asked: their answer is the explanation
    }
    // Once per process: the reason matters more than its repetition.
    static std::atomic<bool> explained = false;
    // exchange() returns the old value, so when several threads fail at once just the first sees
    // false and logs the explanation.
    if (!explained.exchange(true)) {
        log::warning(
            "No keychain keeps the sign-in (is a Secret Service running on the session bus?): it lasts for "
            "this "
            "run only, and the next start asks for a login again");
    }
    return AccessTokenSave::failed;
}

std::optional<AccessToken> loadAccessToken() {
    const std::string service = keychainServiceName();
    const auto keychain = Keychain::shared();
    const KeychainResult<std::vector<std::string>> items = keychain->items(service);
    // A keychain that fails to answer and one without items end alike here; keychainProblem()
    // tells them apart. The ok() test must come first, as the value is read after it.
    if (!items.ok() || items.value->empty()) {
        log::debug("No accounts found in keychain");
        return std::nullopt;
    }
    const KeychainResult<std::string> secret = keychain->secret(service, items.value->front());
    if (!secret.ok()) {
        if (secret.error) {
            log::error("Error loading access token [" + std::to_string(secret.error->code) + "] " +
                       secret.error->description);
        }
        return std::nullopt;
    }
    // With exceptions turned off, invalid JSON gives a discarded value. That is not an object, so
    // it ends as no token, like JSON of another shape.
    const nlohmann::json stored = nlohmann::json::parse(*secret.value, nullptr, false);
    std::optional<AccessToken> token = stored.is_object() ? AccessToken::fromJSON(stored) : std::nullopt;
    if (!token) {
        log::error("The keychain item of the sign-in holds no access token");
    }
    return token;
}

std::optional<std::string> keychainProblem() {
    const KeychainResult<std::vector<std::string>> items = Keychain::shared()->items(keychainServiceName());
    // An empty list counts as an answer: the question is whether the keychain responds, not
    // whether someone is signed in.
    if (items.ok()) {
        return std::nullopt;
    }
    return items.error ? items.error->description : std::string("no answer");
}

void deleteCredentials() {
    const std::string service = keychainServiceName();
    const auto keychain = Keychain::shared();
    const KeychainResult<std::vector<std::string>> items = keychain->items(service);
    if (!items.ok()) {
        log::error("Error loading keychain accounts: " +
                   (items.error ? std::to_string(items.error->code) : std::string("nil")));
        return;
    }
    for (const std::string& item : *items.value) {
        // A failed removal does not stop the loop, so one stubborn item cannot keep the others in
        // place.
        if (keychain->remove(service, item).ok()) {
            log::debug("Deleted credentials");
        } else {
            log::error("Error deleting credentials");
        }
    }
}

}  // namespace plimo
