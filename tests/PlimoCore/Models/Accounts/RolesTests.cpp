/*
 * Pins down the words, display names and default permissions of the space and kit roles, and the
 * matching of a word against a comma-separated permission text. These words are the stored form,
 * so a changed spelling or order here means a changed format for existing rows. rawValue and the
 * FromRawValue functions are checked as inverses, and unknown words must give an empty optional.
 * The last test covers how a kit's role is chosen from its role word and its purchase state.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/ScopeRole.hpp"

namespace plimo::test {
namespace {

TEST(PermissionText, GrantsOnlyWholeWordsBetweenCommas) {
    struct Case {
        const char* text;
        const char* word;
        bool granted;
    };
    // The text is cut at commas and each piece is compared whole, so "edit,,view" yields "edit",
    // an empty piece and "view". A plain substring search would wrongly grant "view" in
    // "view_all_content".
    const Case cases[] = {
        {"", "view", false},  // nothing stored grants nothing
        {"", "", false},      // the one empty piece is no permission
        {"view", "view", true},
        {"edit,,view", "view", true},  // an empty piece disturbs nothing around it
        {"edit,,view", "edit", true},
        {"edit,,view", "", false},
        {"edit, view", "view", false},  // the space stays part of the piece
        {"edit, view", "edit", true},
        {"VIEW", "view", false},          // case matters
        {"edit_content", "edit", false},  // a word inside another is not the word
        {"view_all_content,manage_sharelinks", "view", false},
        {"view_all_content,manage_sharelinks", "manage", false},
        {"bogus,view", "view", true},  // unknown words are ignored
        {"view,", "view", true},
    };
    for (const Case& c : cases) {
        // The quotes make empty texts and stray spaces visible when a case fails.
        SCOPED_TRACE(std::string("\"") + c.text + "\" asked for \"" + c.word + "\"");
        EXPECT_EQ(permissionTextGrants(c.text, c.word), c.granted);
    }
}

TEST(ScopeRole, WordsReadBackExactly) {
    for (const ScopeRole role : {ScopeRole::owner, ScopeRole::admin, ScopeRole::member, ScopeRole::guest}) {
        EXPECT_EQ(scopeRoleFromRawValue(rawValue(role)), role);
    }
    // The guest role is stored as "limited_member", so its enumerator's name is not a word that
    // can be read back. Matching is exact, and "Owner" fails on its capital letter.
    EXPECT_EQ(rawValue(ScopeRole::guest), "limited_member");
    EXPECT_EQ(scopeRoleFromRawValue("limited_member"), ScopeRole::guest);
    EXPECT_EQ(scopeRoleFromRawValue("guest"), std::nullopt);
    EXPECT_EQ(scopeRoleFromRawValue("Owner"), std::nullopt);
    EXPECT_EQ(scopeRoleFromRawValue(""), std::nullopt);
    EXPECT_EQ(name(ScopeRole::owner), "Owner");
    EXPECT_EQ(name(ScopeRole::admin), "Admin");
    EXPECT_EQ(name(ScopeRole::member), "Member");
    EXPECT_EQ(name(ScopeRole::guest), "Limited Member");

    EXPECT_EQ(rawValue(ScopePermission::delete_), "delete");
    EXPECT_EQ(scopePermissionFromRawValue("manage_resources"), ScopePermission::manageResources);
    // The stored word has an underscore, create_kit; the hyphen makes this an unknown one.
    EXPECT_EQ(scopePermissionFromRawValue("create-kit"), std::nullopt);
}

TEST(ScopeRole, DefaultPermissionsInTheirStoredForm) {
    // Compared as whole texts, so the order of the words counts as well as their presence.
    EXPECT_EQ(rawValues(permissions(ScopeRole::owner)),
              "create_kit,edit,delete,invite_user,revoke_invitation,change_user_role,remove_user,manage_resources");
    EXPECT_EQ(rawValues(permissions(ScopeRole::admin)),
              "create_kit,invite_user,revoke_invitation,change_user_role,remove_user,remove_self");
    EXPECT_EQ(rawValues(permissions(ScopeRole::member)), "remove_self");
    EXPECT_EQ(rawValues(permissions(ScopeRole::guest)), "remove_self");
    // An owner cannot remove themselves by default, unlike the other three roles.
    EXPECT_FALSE(permissionTextGrants(rawValues(permissions(ScopeRole::owner)), "remove_self"));
    EXPECT_EQ(rawValues(std::vector<ScopePermission>{}), "");
    // Joining neither sorts nor removes duplicates; an empty list gives an empty text, which
    // grants nothing.
    EXPECT_EQ(rawValues({ScopePermission::edit, ScopePermission::edit}), "edit,edit");
}

TEST(KitRole, WordsNamesAndResourceRoles) {
    struct Case {
        KitRole role;
        const char* word;
        const char* name;
        bool resource;
    };
    // Display names are not unique: collaborator, guest and resourceMember all show as "Member". A
    // role can therefore be recovered from its word but not from its name.
    const Case cases[] = {
        {KitRole::admin, "admin", "Admin", false},
        {KitRole::collaborator, "collaborator", "Member", false},
        {KitRole::guest, "guest", "Member", false},
        {KitRole::resourceAdmin, "resource_admin", "Admin", true},
        {KitRole::resourceMember, "resource_member", "Member", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(rawValue(c.role), c.word);
        EXPECT_EQ(kitRoleFromRawValue(c.word), c.role);
        EXPECT_EQ(name(c.role), c.name);
        EXPECT_EQ(isResource(c.role), c.resource);
    }
    // "owner" is a role word for spaces but not for kits.
    EXPECT_EQ(kitRoleFromRawValue("owner"), std::nullopt);
    EXPECT_EQ(kitRoleFromRawValue("Admin"), std::nullopt);
    EXPECT_EQ(kitPermissionFromRawValue("manage_sharelinks"), KitPermission::manageShareLinks);
    // The stored word writes "sharelinks" without an underscore, although the enumerator has a
    // capital L in the middle.
    EXPECT_EQ(kitPermissionFromRawValue("manage_share_links"), std::nullopt);
}

TEST(KitRole, DefaultPermissionsKeepTheListOrder) {
    EXPECT_EQ(rawValues(permissions(KitRole::admin)),
              "manage,view,view_all_content,edit,delete,manage_sharelinks,change_member_role,change_own_status,"
              "edit_content");
    // A collaborator gets view_all_content and edit_content, which the guest below lacks; view and
    // change_own_status are common to both.
    EXPECT_EQ(rawValues(permissions(KitRole::collaborator)), "view,view_all_content,change_own_status,edit_content");
    EXPECT_EQ(rawValues(permissions(KitRole::guest)), "view,change_own_status");
    // Not the order of the enumeration, where change_member_role comes first.
    EXPECT_EQ(rawValues(permissions(KitRole::resourceAdmin)), "manage,view,change_own_status,change_member_role");
    EXPECT_EQ(rawValues(permissions(KitRole::resourceMember)), "view,change_own_status");
}

TEST(KitRole, AValidRoleWordWinsOverThePurchaseRecord) {
    struct Case {
        const char* accessRole;
        bool purchased;
        KitRole role;
    };
    // The purchase state counts only if the word is not a valid role. "collaborator" stays
    // collaborator even when purchased, while "Admin" fails on its capital and falls through: to
    // resourceMember if purchased, to guest if not. An empty word goes the same way.
    const Case cases[] = {
        {"collaborator", true, KitRole::collaborator},
        {"resource_admin", false, KitRole::resourceAdmin},
        {"Admin", true, KitRole::resourceMember},
        {"owner", true, KitRole::resourceMember},
        {"", true, KitRole::resourceMember},
        {"Admin", false, KitRole::guest},
        {"owner", false, KitRole::guest},
        {"", false, KitRole::guest},
    };
    for (const Case& c : cases) {
        // Shows the purchase state in words, because the same role text appears in both states.
        SCOPED_TRACE(std::string("\"") + c.accessRole + (c.purchased ? "\" purchased" : "\" shared"));
        EXPECT_EQ(kitRoleFor(c.accessRole, c.purchased), c.role);
    }
}

}  // namespace
}  // namespace plimo::test
