/*
 * Translates roles and permissions to and from their words through two constant tables, so reading
 * and writing share the same pairs and cannot drift apart. Display names and default permission
 * lists come from switches over the role instead. All of it is constant data, so no call depends
 * on an earlier one.
 */
#include "PlimoCore/Models/Accounts/ScopeRole.hpp"

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

// A new role needs a row and a larger size here, plus a case in both name() and permissions().
constexpr RawValueTable<ScopeRole, 4> roles({{
    {ScopeRole::owner, "owner"},
    {ScopeRole::admin, "admin"},
    {ScopeRole::member, "member"},
    {ScopeRole::guest, "limited_member"},
}});

constexpr RawValueTable<ScopePermission, 9> permissionWords({{
    {ScopePermission::createKit, "create_kit"},
    {ScopePermission::delete_, "delete"},
    {ScopePermission::edit, "edit"},
    {ScopePermission::inviteUser, "invite_user"},
    {ScopePermission::revokeInvitation, "revoke_invitation"},
    {ScopePermission::changeUserRole, "change_user_role"},
    {ScopePermission::removeUser, "remove_user"},
    {ScopePermission::removeSelf, "remove_self"},
    {ScopePermission::manageResources, "manage_resources"},
}});

}  // namespace

std::string_view rawValue(ScopeRole role) { return roles.rawValue(role); }

std::optional<ScopeRole> scopeRoleFromRawValue(std::string_view rawValue) { return roles.value(rawValue); }

std::string_view name(ScopeRole role) {
    switch (role) {
    case ScopeRole::owner: return "Owner";
    case ScopeRole::admin: return "Admin";
    case ScopeRole::member: return "Member";
    case ScopeRole::guest: return "Limited Member";
    }
    // Reached only when a number outside the enumerators was cast to ScopeRole. The switch has no
    // default, so a compiler can warn about a role that lacks a case.
    fatal("ScopeRole value out of range");
}

const std::vector<ScopePermission>& permissions(ScopeRole role) {
    using P = ScopePermission;
    // Built on the first call and never destroyed before program exit, so the returned reference
    // may be kept. The order shows in stored text: through rawValues() the admin list becomes
    // "create_kit,invite_user,revoke_invitation,change_user_role,remove_user,remove_self".
    static const std::vector<P> owner{P::createKit,        P::edit,           P::delete_,    P::inviteUser,
                                      P::revokeInvitation, P::changeUserRole, P::removeUser, P::manageResources};
    static const std::vector<P> admin{P::createKit,      P::inviteUser, P::revokeInvitation,
                                      P::changeUserRole, P::removeUser, P::removeSelf};
    static const std::vector<P> memberOrGuest{P::removeSelf};
    switch (role) {
    case ScopeRole::owner: return owner;
    case ScopeRole::admin: return admin;
    case ScopeRole::member:
    case ScopeRole::guest: return memberOrGuest;
    }
    fatal("ScopeRole value out of range");
}

std::string_view rawValue(ScopePermission permission) { return permissionWords.rawValue(permission); }

std::optional<ScopePermission> scopePermissionFromRawValue(std::string_view rawValue) {
    return permissionWords.value(rawValue);
}

std::string rawValues(const std::vector<ScopePermission>& permissions) { return joinedRawValues(permissions); }

}  // namespace plimo
