// A place the dashboard can show: a space's search, a space's home, a kit as seen
// from a space, or the form that creates a space, each optionally narrowed to a
// place inside it (a sub-place). Every navigation in the dashboard is a NavPoint:
// the dashboard pushes a new place, and hands the sub-place of a place already
// shown to the page showing it.
//
// Two points are equal when they are the same kind of place for the same space or
// kit-row object; sub-places do not count. A point holds its objects strongly for
// as long as it lives (a history entry keeps them), though the context owns them.
// GUI thread only, like the objects of the main context it holds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "PlimoCore/Models/General/WebAccessible.hpp"

namespace plimo {
class Item;
class KitVersion;
class ManagedObject;
class Scope;
class ScopeKit;
class ScopeMember;
class Section;
}  // namespace plimo

namespace plimo::app {

// Inside a space's search: the query to run.
struct SearchNavPoint {
    std::string query;
};

// Inside a space's home: its members page, optionally on one member, or its kits page.
struct HomeNavPoint {
    enum class Kind { members, allKits };

    static HomeNavPoint members(std::shared_ptr<ScopeMember> member = nullptr) {
        return {Kind::members, std::move(member)};
    }
    static HomeNavPoint allKits() { return {Kind::allKits, nullptr}; }

    Kind kind = Kind::allKits;
    std::shared_ptr<ScopeMember> member;  // members only; may be none
};

// Inside a kit page: a search in a version, a version, a section, an item, or one
// of the kit's special lists.
struct KitNavPoint {
    enum class Kind { search, version, section, item, recentlyDeleted, orphanedItems };

    static KitNavPoint search(std::shared_ptr<KitVersion> version, std::optional<std::string> query = std::nullopt);
    static KitNavPoint version(std::shared_ptr<KitVersion> version);
    static KitNavPoint section(std::shared_ptr<Section> section);
    static KitNavPoint item(std::shared_ptr<Item> item);
    static KitNavPoint recentlyDeleted() { return KitNavPoint(Kind::recentlyDeleted); }
    static KitNavPoint orphanedItems() { return KitNavPoint(Kind::orphanedItems); }

    KitNavPoint() = default;
    explicit KitNavPoint(Kind kind) : kind(kind) {}

    Kind kind = Kind::recentlyDeleted;
    std::shared_ptr<KitVersion> kitVersion;  // search and version
    std::optional<std::string> query;        // search
    std::shared_ptr<Section> kitSection;     // section
    std::shared_ptr<Item> kitItem;           // item
};

// What a page's goTo() receives: the sub-place of one of the three kinds; each
// page acts on the kind it understands and ignores the others.
using SubNavPoint = std::variant<SearchNavPoint, HomeNavPoint, KitNavPoint>;

// What a content page adopts to show a sub-place in place, without a new page.
class SubNavPointHandler {
public:
    virtual ~SubNavPointHandler() = default;
    // True when the page now shows `target`; false leaves it to the navigator.
    virtual bool goTo(const SubNavPoint& target, bool animated) = 0;
};

// Its web address makes it a link (Link::web) to the page of the place.
class NavPoint : public WebAccessible {
public:
    enum class Kind { search, home, kit, createScope };

    static NavPoint search(std::shared_ptr<Scope> scope, std::optional<SearchNavPoint> sub = std::nullopt);
    static NavPoint home(std::shared_ptr<Scope> scope, std::optional<HomeNavPoint> sub = std::nullopt);
    static NavPoint kit(std::shared_ptr<ScopeKit> kit, std::optional<KitNavPoint> sub = std::nullopt);
    static NavPoint createScope();

    Kind kind() const { return kind_; }
    // The space of a search or home point; the kit row's space for a kit point.
    std::shared_ptr<Scope> scope() const;
    // The kit row of a kit point, else none.
    const std::shared_ptr<ScopeKit>& scopeKit() const { return kit_; }
    // The search point's query, even though it is no sub-place.
    const std::optional<SearchNavPoint>& searchQuery() const { return search_; }

    // The home point's or kit point's sub-place; none for search and createScope.
    std::optional<SubNavPoint> subNavPoint() const;
    // The space of a search or home point, the kit row of a kit point (the object
    // whose last use a visit records); none for createScope.
    std::shared_ptr<ManagedObject> object() const;
    // The web address of the place. Requires: a current configuration.
    std::string webURL() const override;

    bool operator==(const NavPoint& other) const;

private:
    explicit NavPoint(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::shared_ptr<Scope> scope_;   // search and home
    std::shared_ptr<ScopeKit> kit_;  // kit
    std::optional<SearchNavPoint> search_;
    std::optional<HomeNavPoint> home_;
    std::optional<KitNavPoint> kitSub_;
};

}  // namespace plimo::app
