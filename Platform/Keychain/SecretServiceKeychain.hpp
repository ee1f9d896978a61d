// The keychain on the freedesktop.org Secret Service (gnome-keyring, KWallet), reached
// over the session bus through libsecret. Items go into the default collection with
// the service name as label and as the only attribute, "service".
//
// Without a reachable Secret Service every operation fails with the error that
// libsecret gives. Any thread; the calls are synchronous and serialised, so a call
// that waits for the user's answer to a prompt holds the others back meanwhile.
#pragma once

#include <mutex>

#include "Platform/Keychain/Keychain.hpp"

namespace plimo {

class SecretServiceKeychain : public Keychain {
public:
    KeychainResult<std::vector<std::string>> items(const std::string& service) override;
    KeychainResult<std::string> secret(const std::string& service, const std::string& item) override;
    using Keychain::setSecret;
    // Into the default keyring, made first when there is none. Making the keyring
    // and unlocking it ask the user; a "no" fails as dismissed, and a cancel
    // dismisses the prompt and fails as cancelled.
    KeychainResult<bool> setSecret(const std::string& service, const std::string& secret,
                                   KeychainCancel* cancel) override;
    KeychainResult<bool> remove(const std::string& service, const std::string& item) override;

private:
    std::mutex mutex_;  // one call at a time
};

}  // namespace plimo
