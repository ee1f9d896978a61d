/*
 * Builds the places the dashboard navigates to and turns each one into a web address. Each factory
 * fixes the kind and moves in only what that kind uses, so the other members stay empty and the
 * readers choose by kind. webURL() answers for the place itself and hands a kit point's sub-place
 * to kitSubPlaceURL(), whose cases all finish in withKitToken(). A missing space or kit row gives
 * the configured web root.
 */
#include "PlimoApp/Misc/NavPoint.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"

namespace plimo::app {
namespace {

// The kit row's access token replaces any "kit_token" the address holds already,
// so the address carries it once.
std::string withKitToken(const std::string& url, const ScopeKit& kit) {
    const std::optional<std::string> token = kit.accessToken();
    // Without a token the address comes back unchanged, including any "kit_token" it already
    // carries.
    return token ? addingQueryParameters(url, {{"kit_token", *token}}) : url;
}

std::string kitSubPlaceURL(const ScopeKit& kit, const KitNavPoint& sub) {
    switch (sub.kind) {
    // These places open the kit's own page; a search's version and query do not reach the address.
    case KitNavPoint::Kind::search:
    case KitNavPoint::Kind::recentlyDeleted:
    case KitNavPoint::Kind::orphanedItems: return withKitToken(kit.webURL(), kit);
    case KitNavPoint::Kind::version: {
        // A version point made without a version gives v=0.
        const std::int64_t number = sub.kitVersion ? sub.kitVersion->versionNumber() : 0;
        return withKitToken(addingQueryParameters(kit.webURL(), {{"v", std::to_string(number)}}), kit);
    }
    case KitNavPoint::Kind::section: {
        if (!sub.kitSection) {
            return withKitToken(kit.webURL(), kit);
        }
        // The id joins the path before the query is added: section "s1" at version 3 gives the
        // kit's address with "s1" appended and v=3, then the kit's token if it has one.
        const std::string url = appendingPathComponent(kit.webURL(), sub.kitSection->id());
        return withKitToken(addingQueryParameters(url, {{"v", std::to_string(sub.kitSection->versionNumber())}}), kit);
    }
    case KitNavPoint::Kind::item: {
        if (!sub.kitItem) {
            return withKitToken(kit.webURL(), kit);
        }
        // An item's address starts at the web root, not at the kit's page, so the kit travels as a
        // parameter. Item "i1" at version 2, whose asset has token "t1", in kit "k1" of space
        // "p1", gives the path a/i1/t1 with k=k1, s=p1 and v=2.
        std::string url =
            appendingPathComponent(appendingPathComponent(Config::current()->wwwURL(), "a"), sub.kitItem->id());
        if (const std::shared_ptr<Asset> asset = sub.kitItem->asset()) {
            if (const std::optional<std::string> token = asset->accessToken()) {
                url = appendingPathComponent(url, *token);
            }
        }
        // The kit row may have no space; "s" is then passed as an empty string.
        const std::shared_ptr<Scope> space = kit.scope();
        url = addingQueryParameters(url, {{"k", kit.kitID()},
                                          {"s", space ? space->id() : std::string()},
                                          {"v", std::to_string(sub.kitItem->versionNumber())}});
        return withKitToken(url, kit);
    }
    }
    return kit.webURL();
}

}  // namespace

KitNavPoint KitNavPoint::search(std::shared_ptr<KitVersion> version, std::optional<std::string> query) {
    KitNavPoint point(Kind::search);
    point.kitVersion = std::move(version);
    point.query = std::move(query);
    return point;
}

KitNavPoint KitNavPoint::version(std::shared_ptr<KitVersion> version) {
    KitNavPoint point(Kind::version);
    point.kitVersion = std::move(version);
    return point;
}

KitNavPoint KitNavPoint::section(std::shared_ptr<Section> section) {
    KitNavPoint point(Kind::section);
    point.kitSection = std::move(section);
    return point;
}

// A null item is accepted here; kitSubPlaceURL() then falls back to the kit's page.
KitNavPoint KitNavPoint::item(std::shared_ptr<Item> item) {
    KitNavPoint point(Kind::item);
    point.kitItem = std::move(item);
    return point;
}

NavPoint NavPoint::search(std::shared_ptr<Scope> scope, std::optional<SearchNavPoint> sub) {
    NavPoint point(Kind::search);
    point.scope_ = std::move(scope);
    point.search_ = std::move(sub);
    return point;
}

NavPoint NavPoint::home(std::shared_ptr<Scope> scope, std::optional<HomeNavPoint> sub) {
    NavPoint point(Kind::home);
    point.scope_ = std::move(scope);
    point.home_ = std::move(sub);
    return point;
}

NavPoint NavPoint::kit(std::shared_ptr<ScopeKit> kit, std::optional<KitNavPoint> sub) {
    NavPoint point(Kind::kit);
    point.kit_ = std::move(kit);
    point.kitSub_ = std::move(sub);
    return point;
}

NavPoint NavPoint::createScope() { return NavPoint(Kind::createScope); }

// A kit point never fills scope_, so its space is read from the kit row at each call.
std::shared_ptr<Scope> NavPoint::scope() const {
    if (kind_ == Kind::kit) {
        return kit_ ? kit_->scope() : nullptr;
    }
    return scope_;
}

// A search point ends at nullopt even when it holds a query; searchQuery() is the way to read
// that.
std::optional<SubNavPoint> NavPoint::subNavPoint() const {
    if (kind_ == Kind::home && home_) {
        return SubNavPoint(*home_);
    }
    if (kind_ == Kind::kit && kitSub_) {
        return SubNavPoint(*kitSub_);
    }
    return std::nullopt;
}

std::shared_ptr<ManagedObject> NavPoint::object() const {
    switch (kind_) {
    case Kind::search:
    case Kind::home: return scope_;
    case Kind::kit: return kit_;
    case Kind::createScope: return nullptr;
    }
    return nullptr;
}

std::string NavPoint::webURL() const {
    switch (kind_) {
    case Kind::createScope:
        return appendingPathComponent(appendingPathComponent(Config::current()->wwwURL(), "space"), "new");
    case Kind::search: return scope_ ? scope_->webURL() : Config::current()->wwwURL();
    case Kind::home:
        if (!scope_) {
            return Config::current()->wwwURL();
        }
        // The member of a members sub-place is not part of the address, and the all-kits page
        // shares the space's own address.
        return home_ && home_->kind == HomeNavPoint::Kind::members ? scope_->memberURL() : scope_->webURL();
    case Kind::kit:
        if (!kit_) {
            return Config::current()->wwwURL();
        }
        // The token is added only for a sub-place; the plain kit page uses the row's address as it
        // is.
        return kitSub_ ? kitSubPlaceURL(*kit_, *kitSub_) : kit_->webURL();
    }
    return Config::current()->wwwURL();
}

// Compares pointers, not ids: two objects for the same space differ, while two createScope points
// are equal because both hold null.
bool NavPoint::operator==(const NavPoint& other) const {
    return kind_ == other.kind_ && scope_ == other.scope_ && kit_ == other.kit_;
}

}  // namespace plimo::app
