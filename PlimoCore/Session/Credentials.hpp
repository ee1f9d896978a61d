// The signed-in user's credentials in the keychain (Keychain::shared()): one item
// per service environment, named by keychainServiceName(), whose secret is the JSON
// object {"token": ..., "secret": ...}. Neither the token, nor the secret, nor the
// user's id is ever an attribute or the label of the item, or written anywhere else.
//
// Without a reachable keychain the sign-in lasts for this run only: saving fails,
// one log line says why, and the next start finds no token. Any thread (the
// keychain's calls are synchronous); a save may wait for the user's answer to a
// keyring prompt, so the application saves off its GUI thread (AccessTokenKeeper.hpp).
#pragma once

#include <optional>
#include <string>

#include "PlimoCore/Requests/AccessToken.hpp"

namespace plimo {

class KeychainCancel;

// Config::appName() + " Authentication (" + the service's name + ")", such as
// "Plimo Authentication (production)". Requires: an installed Config.
std::string keychainServiceName();

// How saving a sign-in's token ended: stored; the keychain asked the user (to
// unlock or make a keyring) and was told no, or could not show its prompt; the
// caller cancelled it; or the keychain failed otherwise.
enum class AccessTokenSave { saved, dismissed, cancelled, failed };

// Stores `token` as the service's item, replacing an earlier one. Logs "Saved access
// token" (info) or "Error saving access token : " with the keychain's description
// (error); nothing else happens on failure. The keychain may hold the call while it
// asks the user; `cancel` (none: no way to) ends that wait from another thread.
AccessTokenSave saveAccessToken(const AccessToken& token, KeychainCancel* cancel = nullptr);

// The token of the service's first listed item; none (logged) when there is no item,
// the item cannot be read or does not hold a token.
std::optional<AccessToken> loadAccessToken();

// None while the keychain answers for the service; otherwise why it does not (its
// error's description, or "no answer"), as when no Secret Service runs on the
// session bus and sign-ins last for one run only.
std::optional<std::string> keychainProblem();

// Deletes every item of the service; failures are logged and the other items are
// still deleted.
void deleteCredentials();

}  // namespace plimo
