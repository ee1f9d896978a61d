/*
 * Holds the one keychain the process shares behind a mutex, building the Secret Service store on
 * the first request that finds none installed.
 */
#include "Platform/Keychain/Keychain.hpp"

#include <mutex>

#include "Platform/Keychain/SecretServiceKeychain.hpp"

namespace plimo {
namespace {

std::mutex sharedMutex;
std::shared_ptr<Keychain> installed;  // guarded by sharedMutex; none: the Secret Service

}  // namespace

std::shared_ptr<Keychain> Keychain::shared() {
    const std::lock_guard lock(sharedMutex);
    if (!installed) {
        installed = std::make_shared<SecretServiceKeychain>();
    }
    return installed;
}

void Keychain::setShared(std::shared_ptr<Keychain> keychain) {
    const std::lock_guard lock(sharedMutex);
    // Callers that already took the earlier store keep it alive through their own shared_ptr.
    installed = std::move(keychain);
}

}  // namespace plimo
