/*
 * Feeds member records as JSON to ScopeMember::insertOrUpdate and checks the member, account and
 * links that come out. A member is made only for a space that is already stored, so the fixture
 * saves spaces "12" and "S2" before a test starts. Tests build their input with record(), pass it
 * through read() into the main context, then compare the returned pointer, the lookups by user and
 * space, and the row counts. Reading the same user and space again updates one object in place,
 * which the pointer comparisons rely on.
 */
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "tests/support/SessionFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;

class ScopeMemberTest : public SessionFixture {
protected:
    ScopeMemberTest() {
        for (const char* id : {"12", "S2"}) {
            auto scope = main().insertNewObject<Scope>("Scope");
            scope->setId(id);
        }
        // Saving here leaves the context with no pending changes, so a later hasChanges() tells
        // only what the test's own records did.
        main().save();
    }

    // A member record of space `spaceID` for user `userID`, with `fields` added.
    static json record(const json& spaceID, const json& userID, const json& fields = json::object()) {
        json result = {{"space_id", spaceID}, {"user", {{"id", userID}, {"name", "Ann"}}}};
        // update() replaces whole top-level keys: a "user" entry in `fields` would drop the ID and
        // name set above instead of merging with them.
        result.update(fields);
        return result;
    }

    std::shared_ptr<ScopeMember> read(const json& json) { return ScopeMember::insertOrUpdate(json, &main()); }

    std::size_t count(const std::string& entity) { return main().count(FetchRequest(entity)); }
};

TEST_F(ScopeMemberTest, ARecordMakesTheMemberOfItsSpaceAndAccount) {
    const auto member = read(
        record("S2", "7", {{"role", "admin"}, {"status", "active"}, {"permissions", {"invite_user", "remove_self"}}}));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->scope()->id(), "S2");
    EXPECT_EQ(member->account()->id(), "7");
    EXPECT_EQ(member->account()->name(), "Ann");
    EXPECT_EQ(member->role(), "admin");
    // role() is the stored word and _role() the value parsed from it, so an unknown word can be
    // kept in the row and still read as a known role.
    EXPECT_EQ(member->_role(), ScopeRole::admin);
    EXPECT_EQ(member->roleLabel(), "Admin");
    EXPECT_EQ(member->status(), "active");
    EXPECT_EQ(member->permissions(), "invite_user,remove_self");
    // The to-many sides are already filled although nothing has been saved since the record was
    // read.
    EXPECT_EQ(member->scope()->members().size(), 1U);
    EXPECT_EQ(member->account()->scopes().size(), 1U);
}

TEST_F(ScopeMemberTest, NumericIDsMatchAsTheirText) {
    const auto member = read(record(12, 7));
    ASSERT_NE(member, nullptr);
    // The IDs were stored from JSON numbers and are looked up here as strings. The same pointer
    // and counts of one show that 12 and "12" name one space, and 7 and "7" one user.
    EXPECT_EQ(read(record("12", "7")), member);
    // The user ID comes first and the space ID second; both are strings, so swapping them would
    // still compile.
    EXPECT_EQ(ScopeMember::fetch("7", "12", &main()), member);
    EXPECT_EQ(count("ScopeMember"), 1U);
    EXPECT_EQ(count("Account"), 1U);
}

TEST_F(ScopeMemberTest, RolesFallBackToMemberAndStatusToActive) {
    struct Case {
        json role;
        json status;
        std::string storedRole;
        ScopeRole readRole;
        const char* label;
        JoinStatus joinStatus;
    };
    // The stored word is kept even when it is not recognised: 42 is stored as "42" and reads as
    // member. Matching is exact, so "Revoked" with a capital counts as active. A null here means
    // that the key is left out of the record.
    const Case cases[] = {
        {nullptr, nullptr, "", ScopeRole::member, "Member", JoinStatus::active},
        {"limited_member", "revoked", "limited_member", ScopeRole::guest, "Limited Member", JoinStatus::revoked},
        {"owner", "Revoked", "owner", ScopeRole::owner, "Owner", JoinStatus::active},
        {"guest", "left", "guest", ScopeRole::member, "Member", JoinStatus::active},
        {42, "", "42", ScopeRole::member, "Member", JoinStatus::active},
        {json::array(), json::object(), "", ScopeRole::member, "Member", JoinStatus::active},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role.dump() + " / " + c.status.dump());
        json fields = json::object();
        if (!c.role.is_null()) {
            fields["role"] = c.role;
        }
        if (!c.status.is_null()) {
            fields["status"] = c.status;
        }
        // All cases write to the same member, so a leftover would show: after the case that stored
        // "42", an array as role has to bring the word back to "".
        const auto member = read(record("12", "7", fields));
        EXPECT_EQ(member->role(), c.storedRole);
        EXPECT_EQ(member->_role(), c.readRole);
        EXPECT_EQ(member->roleLabel(), c.label);
        EXPECT_EQ(member->joinStatus(), c.joinStatus);
    }
}

TEST_F(ScopeMemberTest, SettingTheJoinStatusWritesItsWord) {
    const auto member = read(record("12", "7"));
    member->setJoinStatus(JoinStatus::revoked);
    EXPECT_EQ(member->status(), "revoked");
    member->setJoinStatus(JoinStatus::active);
    EXPECT_EQ(member->status(), "active");
}

TEST_F(ScopeMemberTest, PermissionsAreReplacedByEachRecord) {
    struct Case {
        json permissions;
        const char* stored;
    };
    // The order matters, because each case follows the value of the one before: the missing list
    // comes right after a filled one. A bare string is not taken as a list of one, and a single
    // non-string entry, as in ["edit", 3], empties the whole list rather than being skipped.
    const Case cases[] = {
        {json::array({"invite_user", "remove_self"}), "invite_user,remove_self"},
        {nullptr, ""},  // missing: the old list is not kept
        {json::array({"edit"}), "edit"},
        {"invite_user", ""},
        {json::array({"edit", 3}), ""},
        {json::array(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permissions.dump());
        const json fields = c.permissions.is_null() ? json::object() : json{{"permissions", c.permissions}};
        EXPECT_EQ(read(record("12", "7", fields))->permissions(), c.stored);
    }
}

TEST_F(ScopeMemberTest, AKnownMemberTakesTheLatestRecordAndKeepsItsLinks) {
    const auto member = read(record("12", "7", {{"role", "owner"}, {"permissions", {"edit"}}}));
    const auto scope = member->scope();
    const auto account = member->account();
    // Saved first, so that the second record meets a stored row and not one still pending.
    main().save();
    // This record carries no permissions, so the "edit" from the first one is expected to be gone
    // afterwards.
    json later = record("12", "7", {{"role", "member"}, {"status", "revoked"}});
    later["user"]["name"] = "Ann B.";
    later["user"]["email"] = "ann@example.com";
    EXPECT_EQ(read(later), member);
    EXPECT_EQ(member->role(), "member");
    EXPECT_EQ(member->joinStatus(), JoinStatus::revoked);
    EXPECT_EQ(member->permissions(), "");
    EXPECT_EQ(member->scope(), scope);
    EXPECT_EQ(member->account(), account);
    EXPECT_EQ(account->name(), "Ann B.");
    EXPECT_EQ(account->email(), "ann@example.com");
}

TEST_F(ScopeMemberTest, AMemberOfAnUnknownSpaceIsRefusedButItsAccountIsKept) {
    EXPECT_EQ(read(record("S9", "7")), nullptr);
    EXPECT_EQ(count("ScopeMember"), 0U);
    // The user part of the record is stored even though the space lookup fails, so a null result
    // does not mean that the context is unchanged.
    ASSERT_NE(Account::fetch("7", &main()), nullptr);
    EXPECT_EQ(Account::fetch("7", &main())->name(), "Ann");
}

TEST_F(ScopeMemberTest, RecordsWithoutUsableIDsChangeNothing) {
    // Both IDs have to be usable before anything is written. The record with user "7" but no space
    // ID leaves no account behind, unlike one whose space ID is well formed but unknown.
    const json records[] = {
        {{"space_id", "12"}},
        {{"space_id", "12"}, {"user", "7"}},
        {{"space_id", "12"}, {"user", {{"name", "Ann"}}}},
        {{"space_id", "12"}, {"user", {{"id", nullptr}}}},
        {{"user", {{"id", "7"}}}},
        {{"space_id", json::array()}, {"user", {{"id", "7"}}}},
        json::array(),
    };
    for (const json& r : records) {
        SCOPED_TRACE(r.dump());
        EXPECT_EQ(read(r), nullptr);
    }
    EXPECT_FALSE(main().hasChanges());

    Session::setCurrent(nullptr);
    // With no context passed and no current session, even a complete record gives null.
    EXPECT_EQ(ScopeMember::insertOrUpdate(record("12", "7")), nullptr);
    EXPECT_FALSE(main().hasChanges());
}

TEST_F(ScopeMemberTest, LookUpsBySpaceObjectAndBySpaceID) {
    const auto member = read(record("12", "7"));
    // Each of these neighbours shares one key with the member, the user or the space, so a lookup
    // that matched on only one of them could return the wrong row.
    read(record("S2", "7"));
    read(record("12", "8"));
    const auto scope = Scope::fetch("12", &main());
    EXPECT_EQ(ScopeMember::fetch("7", *scope, &main()), member);
    EXPECT_EQ(ScopeMember::fetch("7", "12", &main()), member);
    EXPECT_EQ(ScopeMember::fetch("9", *scope, &main()), nullptr);
    EXPECT_EQ(ScopeMember::fetch("7", "13", &main()), nullptr);
    EXPECT_EQ(count("ScopeMember"), 3U);
}

}  // namespace
}  // namespace plimo::test
