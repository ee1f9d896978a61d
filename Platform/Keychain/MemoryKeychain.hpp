// A keychain that lives in memory only, for tests: it writes nothing anywhere, and
// each of its four operations can be told to fail, with or without an error.
//
// Items are numbered in creation order ("1", "2", ...), and listed in that order.
// addItem() makes a further item even when the service has one, as a store written
// by someone else might hold. Any thread; guarded by mutex_.
#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "Platform/Keychain/Keychain.hpp"

namespace plimo {

class MemoryKeychain : public Keychain {
public:
    enum class Operation { items, secret, setSecret, remove };

    KeychainResult<std::vector<std::string>> items(const std::string& service) override;
    KeychainResult<std::string> secret(const std::string& service, const std::string& item) override;
    using Keychain::setSecret;
    // Never waits; a call handed a cancelled `cancel` fails as cancelled.
    KeychainResult<bool> setSecret(const std::string& service, const std::string& secret,
                                   KeychainCancel* cancel) override;
    KeychainResult<bool> remove(const std::string& service, const std::string& item) override;

    // From now on `operation` fails, reporting `error` (none: a failure without one).
    void fail(Operation operation, std::optional<KeychainError> error);
    // `operation` works again.
    void heal(Operation operation);

    // Adds an item of `service` holding `secret`, beside any it has; returns its id.
    std::string addItem(const std::string& service, const std::string& secret);
    // Every secret held, of every service, in item order.
    std::vector<std::string> allSecrets() const;

private:
    struct Item {
        std::string service;
        std::string secret;
    };

    std::optional<std::optional<KeychainError>> failure(Operation operation) const;
    std::string addLocked(const std::string& service, const std::string& secret);
    // The item `item` of `service`, or items_.end().
    std::map<long, Item>::iterator find(const std::string& service, const std::string& item);

    mutable std::mutex mutex_;
    std::map<long, Item> items_;  // by number, so in creation order
    long lastNumber_ = 0;
    std::map<Operation, std::optional<KeychainError>> failing_;
};

}  // namespace plimo
