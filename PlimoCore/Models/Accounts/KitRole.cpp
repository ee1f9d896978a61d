/*
 * Maps kit roles and permissions to their words, and works out what a role shows and grants. Two
 * constant tables serve both directions of conversion, so a word that can be written can also be
 * read back. kitRoleFor() settles the user's role from stored data, and permissions() gives the
 * default list for a role.
 */
#include "PlimoCore/Models/Accounts/KitRole.hpp"

#include "Platform/Diagnostics/Fatal.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

// These words are stored and exchanged, so changing one makes existing data unreadable:
// kitRoleFromRawValue() would give none and kitRoleFor() would fall back to a lesser role.
constexpr RawValueTable<KitRole, 5> roles({{
    {KitRole::admin, "admin"},
    {KitRole::collaborator, "collaborator"},
    {KitRole::guest, "guest"},
    {KitRole::resourceAdmin, "resource_admin"},
    {KitRole::resourceMember, "resource_member"},
}});

constexpr RawValueTable<KitPermission, 9> permissionWords({{
    {KitPermission::view, "view"},
    {KitPermission::manage, "manage"},
    {KitPermission::edit, "edit"},
    {KitPermission::delete_, "delete"},
    {KitPermission::viewAllContent, "view_all_content"},
    {KitPermission::manageShareLinks, "manage_sharelinks"},
    {KitPermission::changeMemberRole, "change_member_role"},
    {KitPermission::changeOwnStatus, "change_own_status"},
    {KitPermission::editContent, "edit_content"},
}});

}  // namespace

std::string_view rawValue(KitRole role) { return roles.rawValue(role); }

std::optional<KitRole> kitRoleFromRawValue(std::string_view rawValue) { return roles.value(rawValue); }

std::string_view name(KitRole role) {
    // The switch has no default, so a compiler that checks enum switches can point out a role
    // added later. The call after it is reached only by a value outside the enumeration.
    switch (role) {
    case KitRole::admin:
    case KitRole::resourceAdmin: return "Admin";
    case KitRole::collaborator:
    case KitRole::guest:
    case KitRole::resourceMember: return "Member";
    }
    fatal("KitRole value out of range");
}

bool isResource(KitRole role) { return role == KitRole::resourceAdmin || role == KitRole::resourceMember; }

const std::vector<KitPermission>& permissions(KitRole role) {
    using P = KitPermission;
    // Built once on first use and kept until the program ends, so the returned references stay
    // valid; the language makes that first construction thread-safe. List order matters because
    // rawValues() joins the words in the order given.
    static const std::vector<P> admin{P::manage,           P::view,
                                      P::viewAllContent,   P::edit,
                                      P::delete_,          P::manageShareLinks,
                                      P::changeMemberRole, P::changeOwnStatus,
                                      P::editContent};
    static const std::vector<P> collaborator{P::view, P::viewAllContent, P::changeOwnStatus, P::editContent};
    // Shared by guest and resourceMember; a change here affects both.
    static const std::vector<P> viewOnly{P::view, P::changeOwnStatus};
    static const std::vector<P> resourceAdmin{P::manage, P::view, P::changeOwnStatus, P::changeMemberRole};
    switch (role) {
    case KitRole::admin: return admin;
    case KitRole::collaborator: return collaborator;
    case KitRole::guest:
    case KitRole::resourceMember: return viewOnly;
    case KitRole::resourceAdmin: return resourceAdmin;
    }
    fatal("KitRole value out of range");
}

KitRole kitRoleFor(std::string_view accessRole, bool hasPurchaseRecord) {
    // The word decides first: "admin" with a purchase record gives admin. An empty or unknown word
    // gives resourceMember with a purchase record and guest without one.
    if (const std::optional<KitRole> role = kitRoleFromRawValue(accessRole)) {
        return *role;
    }
    return hasPurchaseRecord ? KitRole::resourceMember : KitRole::guest;
}

std::string_view rawValue(KitPermission permission) { return permissionWords.rawValue(permission); }

std::optional<KitPermission> kitPermissionFromRawValue(std::string_view rawValue) {
    return permissionWords.value(rawValue);
}

std::string rawValues(const std::vector<KitPermission>& permissions) { return joinedRawValues(permissions); }

}  // namespace plimo
