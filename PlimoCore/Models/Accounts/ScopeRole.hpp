// The signed-in user's role in a space and the permissions a space can grant, with
// the words exchanged with the cloud service and stored in the user's store, the
// roles' display names and the permission list each role gets by default (written
// for the creator of a new space and by the store migrations).
//
// Every word reads back exactly (case-sensitive); any other text gives none. The
// guest role travels as "limited_member". Constants and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// In declaration order. Raw values: "owner", "admin", "member", "limited_member".
enum class ScopeRole { owner, admin, member, guest };

// In declaration order. Raw values: "create_kit", "delete", "edit", "invite_user",
// "revoke_invitation", "change_user_role", "remove_user", "remove_self",
// "manage_resources".
enum class ScopePermission {
    createKit,
    delete_,  // "delete"
    edit,
    inviteUser,
    revokeInvitation,
    changeUserRole,
    removeUser,
    removeSelf,
    manageResources,
};

std::string_view rawValue(ScopeRole role);
std::optional<ScopeRole> scopeRoleFromRawValue(std::string_view rawValue);
// "Owner", "Admin", "Member", "Limited Member".
std::string_view name(ScopeRole role);
// The role's default space permissions, in their stored order. Only the owner's list
// holds edit, delete and manageResources, and it lacks removeSelf.
const std::vector<ScopePermission>& permissions(ScopeRole role);

std::string_view rawValue(ScopePermission permission);
std::optional<ScopePermission> scopePermissionFromRawValue(std::string_view rawValue);
// The stored form of `permissions`: raw values joined by "," in list order, repeats
// kept; "" for an empty list.
std::string rawValues(const std::vector<ScopePermission>& permissions);

}  // namespace plimo
