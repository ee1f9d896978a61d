/*
 * Finds the current token source through one process-wide function pointer.
 */
#include "PlimoCore/Requests/AccessTokenSource.hpp"

#include <atomic>

namespace plimo {
namespace {

std::atomic<AccessTokenSource::CurrentLookup> currentLookup{nullptr};

}  // namespace

std::shared_ptr<const AccessTokenSource> AccessTokenSource::current() {
    // Loaded once, so the null test and the call use the same pointer while another thread
    // installs one.
    const CurrentLookup lookup = currentLookup.load(std::memory_order_acquire);
    return lookup != nullptr ? lookup() : nullptr;
}

void AccessTokenSource::setCurrentLookup(CurrentLookup lookup) {
    currentLookup.store(lookup, std::memory_order_release);
}

}  // namespace plimo
