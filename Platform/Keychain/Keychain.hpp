// The secret store of the signed-in user's credentials: a small set of items per
// service name, each holding one secret text. Items carry nothing but the service
// name as their label and their only attribute, so nothing credential-bearing is
// ever stored in the clear; the secret itself is what the store encrypts.
//
// Four operations, all synchronous: list a service's items, read one item's secret,
// set the service's secret (replacing its item), delete one item. Each reports a
// failure as a value (with an error when the store gave one), never by throwing.
// Setting may wait for the user, when the store asks first (to unlock a keyring,
// or to make the first one): a KeychainCancel ends that wait from another thread.
//
// Keychain::shared() is the process's store: the Secret Service (libsecret) unless a
// test installs another, such as MemoryKeychain. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plimo {

class KeychainCancel;

struct KeychainError {
    // Why the store did not do it: it failed; it asked the user, who said no (or it
    // could not show its prompt); or the caller cancelled the call.
    enum class Kind { failed, dismissed, cancelled };

    int code = 0;
    std::string description;
    Kind kind = Kind::failed;
};

// A value, or none with the error the store gave (which may be none too).
template <typename T>
struct KeychainResult {
    std::optional<T> value;
    std::optional<KeychainError> error;

    bool ok() const { return value.has_value(); }
};

class Keychain {
public:
    virtual ~Keychain() = default;

    // The items of `service`, identified by texts that only this store understands,
    // in a stable order (oldest first). An empty list when the service has none.
    virtual KeychainResult<std::vector<std::string>> items(const std::string& service) = 0;
    // The secret of `item` of `service`.
    virtual KeychainResult<std::string> secret(const std::string& service, const std::string& item) = 0;
    // Stores `secret` as the item of `service`, replacing the service's item if there
    // is one. `value` is true on success. A prompt of the store holds the call until
    // the user answers it, or until `cancel` (none: no way to) is cancelled.
    virtual KeychainResult<bool> setSecret(const std::string& service, const std::string& secret,
                                           KeychainCancel* cancel) = 0;
    KeychainResult<bool> setSecret(const std::string& service, const std::string& secret) {
        return setSecret(service, secret, nullptr);
    }
    // Deletes `item` of `service`. `value` is true on success.
    virtual KeychainResult<bool> remove(const std::string& service, const std::string& item) = 0;

    // The process's store; the Secret Service until setShared() installs another.
    static std::shared_ptr<Keychain> shared();
    // Installs `keychain` (nullptr: back to the Secret Service).
    static void setShared(std::shared_ptr<Keychain> keychain);
};

}  // namespace plimo
