#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

#include "PlimoCore/Models/Accounts/PermissionText.hpp"

namespace plimo {

bool ScopeKit::can(Permission permission) const { return permissionTextGrants(permissions(), rawValue(permission)); }

std::shared_ptr<ScopeKit> ScopeKit::fetch(const std::string& kitID, const std::string& scopeID, ObjectContext* moc) {
    const auto found = _query<ScopeKit>(equal("scope.id", scopeID) && equal("kitID", kitID), {}, 1, moc);
    return found.empty() ? nullptr : found.front();
}

}  // namespace plimo
