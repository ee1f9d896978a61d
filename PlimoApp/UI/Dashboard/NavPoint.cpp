/*
 * Builds the dashboard's places and compares them by kind and by the identity of the weakly held
 * space or kit.
 */
#include "PlimoApp/UI/Dashboard/NavPoint.hpp"

#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

namespace plimo::app {
namespace {

template <typename T>
bool sameObject(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) {
    // Compares ownership, not locked pointers: after deletion, lock() would give null for two
    // different objects and make them look equal. Two empty pointers count as the same.
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

NavPoint::NavPoint(Kind kind, std::weak_ptr<Scope> scope, std::weak_ptr<ScopeKit> kit, QVariant subPoint)
    : kind_(kind), scope_(std::move(scope)), kit_(std::move(kit)), subPoint_(std::move(subPoint)) {}

NavPoint NavPoint::search(const std::shared_ptr<Scope>& scope) { return {Kind::search, scope, {}, {}}; }

NavPoint NavPoint::home(const std::shared_ptr<Scope>& scope, QVariant subPoint) {
    return {Kind::home, scope, {}, std::move(subPoint)};
}

NavPoint NavPoint::kit(const std::shared_ptr<ScopeKit>& kit, QVariant subPoint) {
    return {Kind::kit, {}, kit, std::move(subPoint)};
}

NavPoint NavPoint::createScope() { return {Kind::createScope, {}, {}, {}}; }

std::shared_ptr<Scope> NavPoint::scope() const {
    // A kit point stores no space of its own, so it asks the kit, and gives null once the kit is
    // gone.
    if (kind_ == Kind::kit) {
        const std::shared_ptr<ScopeKit> kit = kit_.lock();
        return kit ? kit->scope() : nullptr;
    }
    return scope_.lock();
}

bool NavPoint::operator==(const NavPoint& other) const {
    return kind_ == other.kind_ && sameObject(scope_, other.scope_) && sameObject(kit_, other.kit_);
}

}  // namespace plimo::app
