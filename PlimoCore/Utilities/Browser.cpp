/*
 * Opens web addresses through a replaceable opener, falling back to openURI when none is
 * installed. Both functions share one mutex and one pointer, each made on first use.
 */
#include "PlimoCore/Utilities/Browser.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Desktop/Desktop.hpp"

namespace plimo {
namespace {

std::mutex& openerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Held by shared pointer so a call in flight keeps its opener while another is installed.
std::shared_ptr<const Browser::Opener>& installedOpener() {
    static std::shared_ptr<const Browser::Opener> opener;
    return opener;
}

}  // namespace

bool Browser::open(const std::string& url) {
    std::shared_ptr<const Opener> opener;
    {
        // Only the pointer is copied under the lock, so an opener may itself call open() or
        // setOpener() without deadlocking.
        const std::lock_guard lock(openerMutex());
        opener = installedOpener();
    }
    return opener ? (*opener)(url) : openURI(url);
}

Browser::Opener Browser::setOpener(Opener opener) {
    // An empty function becomes a null pointer, which open() takes as the default.
    std::shared_ptr<const Opener> next = opener ? std::make_shared<const Opener>(std::move(opener)) : nullptr;
    const std::lock_guard lock(openerMutex());
    std::shared_ptr<const Opener> previous = std::exchange(installedOpener(), std::move(next));
    return previous ? *previous : Opener();
}

}  // namespace plimo
