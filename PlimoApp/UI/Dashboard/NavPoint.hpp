// A place the dashboard can show: a space's search, a space's home (its kits), a
// kit, or the form that creates a space. Two points are equal when they are the
// same kind of place for the same space or kit object; the sub-place inside it
// (a section, a member) does not count. Holds its objects weakly: the context
// owns them, and a sync may delete the row while the point sits in the history.
// GUI thread only.
#pragma once

#include <QVariant>
#include <memory>

namespace plimo {
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class NavPoint {
public:
    enum class Kind { search, home, kit, createScope };

    static NavPoint search(const std::shared_ptr<Scope>& scope);
    static NavPoint home(const std::shared_ptr<Scope>& scope, QVariant subPoint = {});
    static NavPoint kit(const std::shared_ptr<ScopeKit>& kit, QVariant subPoint = {});
    static NavPoint createScope();

    Kind kind() const { return kind_; }
    // The space of a search or home point, the kit's space for a kit point.
    std::shared_ptr<Scope> scope() const;
    std::shared_ptr<ScopeKit> scopeKit() const { return kit_.lock(); }
    // The place inside the page (invalid: none).
    const QVariant& subPoint() const { return subPoint_; }

    bool operator==(const NavPoint& other) const;

private:
    NavPoint(Kind kind, std::weak_ptr<Scope> scope, std::weak_ptr<ScopeKit> kit, QVariant subPoint);

    Kind kind_;
    std::weak_ptr<Scope> scope_;
    std::weak_ptr<ScopeKit> kit_;
    QVariant subPoint_;
};

}  // namespace plimo::app
