/*
 * Keeps secrets in a map keyed by a rising number, whose decimal text is the item id that callers
 * see. The four store operations take the mutex and then consult the table of injected failures
 * before they touch an item, so an operation told to fail changes nothing. fail() and heal() edit
 * that table, while addItem() and allSecrets() ignore it. The private helpers take no lock and
 * rely on their caller holding it.
 */
#include "Platform/Keychain/MemoryKeychain.hpp"

#include <charconv>

#include "Platform/Keychain/KeychainCancel.hpp"

namespace plimo {
namespace {

std::optional<long> numberOf(const std::string& item) {
    long number = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
    // The whole text must be one number: "12" gives 12, while "12a" stops before its end and "" or
    // a value too large for long sets an error, so these give none.
    if (error != std::errc() || end != item.data() + item.size()) {
        return std::nullopt;
    }
    return number;
}

KeychainError notFound() { return {-25300, "The specified item could not be found."}; }

}  // namespace

std::map<long, MemoryKeychain::Item>::iterator MemoryKeychain::find(const std::string& service,
                                                                    const std::string& item) {
    const auto number = numberOf(item);
    const auto found = number ? items_.find(*number) : items_.end();
    // An item of another service counts as not found, so secret() and remove() cannot reach it by
    // its id.
    return found != items_.end() && found->second.service == service ? found : items_.end();
}

// The outer optional tells whether the operation is set to fail, the inner one which error it
// reports; a failure without an error is an outer value holding an empty inner one.
std::optional<std::optional<KeychainError>> MemoryKeychain::failure(Operation operation) const {
    const auto found = failing_.find(operation);
    if (found == failing_.end()) {
        return std::nullopt;
    }
    return found->second;
}

KeychainResult<std::vector<std::string>> MemoryKeychain::items(const std::string& service) {
    const std::lock_guard lock(mutex_);
    if (const auto failed = failure(Operation::items)) {
        return {std::nullopt, *failed};
    }
    std::vector<std::string> listed;
    for (const auto& [number, item] : items_) {
        if (item.service == service) {
            listed.push_back(std::to_string(number));
        }
    }
    return {std::move(listed), std::nullopt};
}

KeychainResult<std::string> MemoryKeychain::secret(const std::string& service, const std::string& item) {
    const std::lock_guard lock(mutex_);
    if (const auto failed = failure(Operation::secret)) {
        return {std::nullopt, *failed};
    }
    const auto found = find(service, item);
    if (found == items_.end()) {
        return {std::nullopt, notFound()};
    }
    return {found->second.secret, std::nullopt};
}

KeychainResult<bool> MemoryKeychain::setSecret(const std::string& service, const std::string& secret,
                                               KeychainCancel* cancel) {
    const std::lock_guard lock(mutex_);
    // Comes before the injected failure, so a cancelled call reports cancelled even while
    // setSecret is told to fail.
    if (cancel != nullptr && cancel->isCancelled()) {
        return {std::nullopt, KeychainError{0, "Cancelled", KeychainError::Kind::cancelled}};
    }
    if (const auto failed = failure(Operation::setSecret)) {
        return {std::nullopt, *failed};
    }
    for (auto& [number, item] : items_) {
        if (item.service == service) {
            item.secret = secret;  // replaces the first item, as the Secret Service does
            return {true, std::nullopt};
        }
    }
    addLocked(service, secret);
    return {true, std::nullopt};
}

KeychainResult<bool> MemoryKeychain::remove(const std::string& service, const std::string& item) {
    const std::lock_guard lock(mutex_);
    if (const auto failed = failure(Operation::remove)) {
        return {std::nullopt, *failed};
    }
    const auto found = find(service, item);
    if (found == items_.end()) {
        return {std::nullopt, notFound()};
    }
    items_.erase(found);
    return {true, std::nullopt};
}

void MemoryKeychain::fail(Operation operation, std::optional<KeychainError> error) {
    const std::lock_guard lock(mutex_);
    failing_[operation] = std::move(error);
}

void MemoryKeychain::heal(Operation operation) {
    const std::lock_guard lock(mutex_);
    failing_.erase(operation);
}

std::string MemoryKeychain::addItem(const std::string& service, const std::string& secret) {
    const std::lock_guard lock(mutex_);
    return addLocked(service, secret);
}

std::string MemoryKeychain::addLocked(const std::string& service, const std::string& secret) {
    // The number only rises, so a removed item's id is not given out again: with 1 and 2 added and
    // 2 removed, the next is 3.
    items_[++lastNumber_] = Item{service, secret};
    return std::to_string(lastNumber_);
}

std::vector<std::string> MemoryKeychain::allSecrets() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> secrets;
    for (const auto& [number, item] : items_) {
        secrets.push_back(item.secret);
    }
    return secrets;
}

}  // namespace plimo
