/*
 * Turns an object and a link kind into a web address, then opens that address or copies it. The
 * factories store the object behind a void pointer, and the kind records which interface it was
 * stored through. url() uses the kind to cast back and ask the object, while open() and copy()
 * both start from url() and return false when it has no address.
 */
#include "PlimoCore/Link.hpp"

#include <utility>

#include "Platform/Pasteboard/Pasteboard.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/WebAccessible.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Utilities/Browser.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"

namespace plimo {
namespace {

// A static_cast from void does no base-class adjustment, so T has to be the very type the pointer
// had when it was stored. A null object gives a null pointer, which storeURL() accepts.
template <typename T>
const T* as(const std::shared_ptr<const void>& object) {
    return static_cast<const T*>(object.get());
}

// Falls back to the plain store address when there is no kit or the kit's version in use is not
// found. With scope ID s1 and kit ID k2 the path ends in store/s1/k2.
std::string storeURL(const ScopeKit* kit) {
    std::string url = appendingPathComponent(Config::current()->wwwURL(), "store");
    if (kit == nullptr) {
        return url;
    }
    const std::shared_ptr<KitVersion> version = kit->version(kit->useVersion());
    if (!version) {
        return url;
    }
    return appendingPathComponent(appendingPathComponent(url, version->scopeID()), kit->kitID());
}

}  // namespace

// Each object is kept through the interface its kind reads, so url() casts back to exactly that type.
Link Link::web(std::shared_ptr<const WebAccessible> object) { return Link(Kind::web, std::move(object)); }
Link Link::share(std::shared_ptr<const ScopeKit> kit) { return Link(Kind::share, std::move(kit)); }
Link Link::members(std::shared_ptr<const Joinable> object) { return Link(Kind::members, std::move(object)); }
Link Link::invite(std::shared_ptr<const Joinable> object) { return Link(Kind::invite, std::move(object)); }
Link Link::settings(std::shared_ptr<const WebConfigurable> object) { return Link(Kind::settings, std::move(object)); }
Link Link::store(std::shared_ptr<const ScopeKit> kit) { return Link(Kind::store, std::move(kit)); }

std::optional<std::string> Link::url() const {
    // Handled ahead of the null check because a store link without a kit still has an address.
    if (kind_ == Kind::store) {
        return storeURL(as<ScopeKit>(object_));
    }
    if (!object_) {
        return std::nullopt;
    }
    switch (kind_) {
    case Kind::web: return as<WebAccessible>(object_)->webURL();
    case Kind::share:
        // The shareable address is the kit's page carrying its share token, which is the kit's own web address.
        return as<ScopeKit>(object_)->webURL();
    case Kind::members: return as<Joinable>(object_)->memberURL();
    case Kind::invite: return as<Joinable>(object_)->inviteURL();
    case Kind::settings: return as<WebConfigurable>(object_)->settingsURL();
    case Kind::store: break;
    }
    return std::nullopt;
}

bool Link::open() const {
    const std::optional<std::string> address = url();
    if (!address) {
        return false;
    }
    // Tracked before the browser answers: the user asked, whatever the desktop does.
    Metrics::track("Opened in Browser");
    return Browser::open(*address);
}

bool Link::copy(Pasteboard& pasteboard) const {
    const std::optional<std::string> address = url();
    if (!address) {
        return false;
    }
    // Tracked before the write, so a copy that the pasteboard refuses is counted too.
    Metrics::track("Copied Link");
    return pasteboard.setString(*address);
}

}  // namespace plimo
