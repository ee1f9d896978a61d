// The signed-in user's role in a kit and the permissions a kit can grant, with the
// words exchanged with the cloud service and stored in the user's store, the roles'
// display names, which roles come from the kit store (kits bought rather than
// shared), and the permission list each role gets by default (written for the
// creator of a new kit and by the store migrations).
//
// Every word reads back exactly (case-sensitive); any other text gives none.
// Constants and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// In declaration order. Raw values: "admin", "collaborator", "guest",
// "resource_admin", "resource_member".
enum class KitRole { admin, collaborator, guest, resourceAdmin, resourceMember };

// In declaration order. Raw values: "view", "manage", "edit", "delete",
// "view_all_content", "manage_sharelinks", "change_member_role",
// "change_own_status", "edit_content".
enum class KitPermission {
    view,
    manage,
    edit,
    delete_,  // "delete"
    viewAllContent,
    manageShareLinks,
    changeMemberRole,
    changeOwnStatus,
    editContent,
};

std::string_view rawValue(KitRole role);
std::optional<KitRole> kitRoleFromRawValue(std::string_view rawValue);
// "Admin" for admin and resourceAdmin, "Member" for the other three.
std::string_view name(KitRole role);
// True for the two roles of kits obtained from the kit store.
bool isResource(KitRole role);
// The role's default kit permissions, in their stored order (not the order of the
// enumeration: resourceAdmin lists changeOwnStatus before changeMemberRole).
const std::vector<KitPermission>& permissions(KitRole role);

// The user's role in a kit from the kit's stored role word and whether the kit
// carries a purchase record: the role the word names exactly; otherwise
// resourceMember for a purchased kit and guest for any other. A valid word always
// wins over the purchase record.
KitRole kitRoleFor(std::string_view accessRole, bool hasPurchaseRecord);

std::string_view rawValue(KitPermission permission);
std::optional<KitPermission> kitPermissionFromRawValue(std::string_view rawValue);
// The stored form of `permissions`: raw values joined by "," in list order, repeats
// kept; "" for an empty list.
std::string rawValues(const std::vector<KitPermission>& permissions);

}  // namespace plimo
