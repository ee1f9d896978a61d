/*
 * Checks how a member record from the service becomes a KitMember row, and what of it reaches the
 * kit the row belongs to. A record needs its kit, space and user ids and a stored kit; then the
 * account and the member are written, or an existing member is updated. If the member is the
 * signed-in user, role and permissions also go to the ScopeKit, while status, version and
 * favourite go there by a rule on dates. The tests share one space and one kit set up by the
 * fixture, and vary a complete record key by key.
 */
#include "PlimoCore/Models/Accounts/KitMember.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Models/General/ServerDate.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class KitMemberTest : public SpaceKitFixture {
protected:
    // The kit row must exist before any member is inserted, since a new member without its kit is
    // refused.
    KitMemberTest() {
        scope = space("S1");
        kitRow = kit(scope, "K1", "view");
    }

    static json record(const std::string& userID, json extra = json::object()) {
        json member = {{"kit_uuid", "K1"},
                       {"space_id", "S1"},
                       {"role", "collaborator"},
                       {"status", "active"},
                       {"user", {{"id", userID}, {"name", "User " + userID}, {"email", userID + "@example.com"}}}};
        // The merge is shallow: an `extra` with "user" replaces the whole user object, including
        // id and e-mail, rather than adding to it.
        member.update(extra);
        return member;
    }

    // The result is dereferenced unchecked, so the text must be a date that parseServerDate
    // accepts.
    static Date at(const char* text) { return *parseServerDate(text); }

    std::shared_ptr<Scope> scope;
    std::shared_ptr<ScopeKit> kitRow;
};

TEST_F(KitMemberTest, ARecordWithoutItsIdsIsRefusedWithItsIdsLogged) {
    const json broken[] = {
        json{{"space_id", "S1"}, {"user", {{"id", "7"}, {"email", "seven@example.com"}}}},
        json{{"kit_uuid", "K1"}, {"user", {{"id", "7"}, {"email", "seven@example.com"}}}},
        json{{"kit_uuid", "K1"}, {"space_id", "S1"}, {"user", "7"}},
        json{{"kit_uuid", "K1"}, {"space_id", "S1"}, {"user", {{"id", nullptr}, {"email", "seven@example.com"}}}},
    };
    // Each record lacks one usable id: no kit, no space, a user that is text instead of an object,
    // and a user whose id is null.
    for (const json& member : broken) {
        SCOPED_TRACE(member.dump());
        EXPECT_EQ(KitMember::insertOrUpdate(member, &main()), nullptr);
    }
    EXPECT_EQ(count("KitMember"), 0U);
    const auto messages = logMessages();
    ASSERT_EQ(messages.size(), 4U);
    EXPECT_EQ(messages[0],
              "Skipping kit member insert because data is missing kit_uuid (missing), space_id S1, user.id 7");
    // The log may name ids but not personal data: the e-mail addresses carried by these records
    // must not appear in it.
    for (const std::string& message : messages) {
        EXPECT_EQ(message.find("example.com"), std::string::npos) << message;
    }
}

TEST_F(KitMemberTest, ANewMemberNeedsItsKitRowAndOnlyThenTouchesTheAccount) {
    json member = record("7");
    member["kit_uuid"] = "K-unknown";
    EXPECT_EQ(KitMember::insertOrUpdate(member, &main()), nullptr);
    // The kit is looked up before the account is written, so a refused member leaves no stray
    // account behind.
    EXPECT_EQ(count("Account"), 0U);
    EXPECT_EQ(logMessages(), std::vector<std::string>{"Attempt to insert kit member without kit"});

    const auto created = KitMember::insertOrUpdate(record("7"), &main());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->kit(), kitRow);
    EXPECT_EQ(created->account()->name(), "User 7");
    EXPECT_EQ(created->role(), "collaborator");
    // Without a "permissions" list a new member starts with an empty text, not with a default
    // right.
    EXPECT_EQ(created->permissions(), "");
    // A second record for the same user and kit returns the same object and changes it, which the
    // count of 1 below confirms.
    EXPECT_EQ(KitMember::insertOrUpdate(record("7", {{"role", "admin"}}), &main()), created);
    EXPECT_EQ(created->role(), "admin");
    EXPECT_EQ(count("KitMember"), 1U);
}

TEST_F(KitMemberTest, NumericIdsReadAsTheirText) {
    // The rows are stored under text ids, so the numbers 42 and 12 in the record have to become
    // "42" and "12" before the lookups can match.
    auto numbered = kit(space("12"), "42", "view");
    const auto member = KitMember::insertOrUpdate(
        {{"kit_uuid", 42}, {"space_id", 12}, {"role", "guest"}, {"user", {{"id", 7}}}}, &main());
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->kit(), numbered);
    EXPECT_EQ(member->account()->id(), "7");
}

TEST_F(KitMemberTest, FieldsReadLeniently) {
    const auto member = KitMember::insertOrUpdate(record("7", {{"permissions", {"view", "edit"}}}), &main());
    ASSERT_NE(member, nullptr);
    struct Case {
        json extra;
        std::string status;
        bool favorite;
        std::optional<std::int64_t> useVersion;
    };
    // Text is trimmed and parsed, so " 3 " gives 3 and true gives 1, while "three" gives no
    // version. For the favourite, "TRUE", "1" and 2 count as true, but "yes" does not. A status
    // that is missing or not text reads as revoked.
    const Case cases[] = {
        {{{"status", nullptr}}, "revoked", false, std::nullopt},
        {{{"status", 3}, {"is_favorite", "TRUE"}}, "revoked", true, std::nullopt},
        {{{"is_favorite", "1"}, {"use_version", " 3 "}}, "active", true, 3},
        {{{"is_favorite", 2}, {"use_version", true}}, "active", true, 1},
        {{{"is_favorite", true}, {"use_version", "three"}}, "active", true, std::nullopt},
        {{{"is_favorite", "yes"}, {"use_version", nullptr}}, "active", false, std::nullopt},
        {{{"is_favorite", 0}, {"use_version", 4}}, "active", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        json update = record("7", c.extra);
        // A null status in the table stands for a record without the key, so the key is removed
        // before the update.
        if (c.extra.contains("status") && c.extra["status"].is_null()) {
            update.erase("status");
        }
        // The same member runs through all cases, so a value that cannot be read has to clear the
        // earlier one: "three" follows a stored 1 and must leave none.
        member->update(update);
        EXPECT_EQ(member->status(), c.status);
        EXPECT_EQ(member->isFavorite(), c.favorite);
        EXPECT_EQ(member->useVersion(), c.useVersion);
        EXPECT_EQ(member->permissions(), "view,edit");  // no list: the stored one stays
    }
    json withoutRole = record("7");
    withoutRole.erase("role");
    // Unlike the status, a missing role keeps the stored one.
    member->update(withoutRole);
    EXPECT_EQ(member->role(), "collaborator");
}

TEST_F(KitMemberTest, RoleWordsReadAsKitRoles) {
    const auto member = KitMember::insertOrUpdate(record("7"), &main());
    // Words that name no known role, such as "owner" here, and the empty text fall back to guest.
    const std::pair<std::string, KitRole> cases[] = {{"resource_member", KitRole::resourceMember},
                                                     {"admin", KitRole::admin},
                                                     {"owner", KitRole::guest},
                                                     {"", KitRole::guest}};
    for (const auto& [word, role] : cases) {
        SCOPED_TRACE(word);
        member->setRole(word);
        EXPECT_EQ(member->_role(), role);
    }
}

TEST_F(KitMemberTest, AnotherUsersRowLeavesTheKitAlone) {
    kitRow->setAccessUpdatedAt(at("2024-01-01 12:00:00Z"));
    // Forced and revoked, this record would reach the kit if it were the user's own. That it
    // belongs to user 7 is the one thing that keeps the kit unchanged.
    KitMember::insertOrUpdate(record("7", {{"permissions", {"edit"}}, {"status", "revoked"}}), &main(), true);
    EXPECT_EQ(kitRow->accessRole(), "admin");
    EXPECT_EQ(kitRow->permissions(), "view");
    EXPECT_EQ(kitRow->accessStatus(), "active");
    EXPECT_TRUE(kitRow->accessUpdatedAt().has_value());
}

TEST_F(KitMemberTest, TheUsersOwnRowReachesTheKitByTheDateRule) {
    signedInAccount();
    struct Case {
        std::string name;
        std::optional<std::string> pending;  // the kit's accessUpdatedAt
        json extra;
        bool force;
        bool mirrored;  // status, version and favourite reach the kit
    };
    // A record counts as recent enough up to about a millisecond before the pending change:
    // .000500 against .001000 is half a millisecond older and passes, .000000 against .002000 is
    // two milliseconds older and does not. Without a date, just force or a revocation gets
    // through.
    const Case cases[] = {
        {"same moment", "2024-01-01 12:00:00.000000Z", {{"date_updated", "2024-01-01 12:00:00.000000Z"}}, false, true},
        {"a millisecond younger",
         "2024-01-01 12:00:00.001000Z",
         {{"date_updated", "2024-01-01 12:00:00.000500Z"}},
         false,
         true},
        {"two milliseconds older",
         "2024-01-01 12:00:00.002000Z",
         {{"date_updated", "2024-01-01 12:00:00.000000Z"}},
         false,
         false},
        {"no pending change", std::nullopt, {{"date_updated", "2024-01-01 12:00:00Z"}}, false, false},
        {"undated", "2024-01-01 12:00:00Z", json::object(), false, false},
        {"forced and undated", "2024-01-01 12:00:00Z", json::object(), true, true},
        {"revoked and undated", "2024-01-01 12:00:00Z", {{"status", "revoked"}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kit is shared by all cases, so every field the record may reach is put back first.
        kitRow->setAccessRole("admin");
        kitRow->setAccessStatus("active");
        kitRow->setAccessUseVersion(std::nullopt);
        kitRow->setAccessIsFavorite(false);
        kitRow->setAccessUpdatedAt(c.pending ? std::optional(at(c.pending->c_str())) : std::nullopt);
        // The session's own account id is what makes this the user's row.
        json member = record(session->accountID(), {{"is_favorite", true}, {"use_version", 2}, {"role", "guest"}});
        member.update(c.extra);
        ASSERT_NE(KitMember::insertOrUpdate(member, &main(), c.force), nullptr);

        EXPECT_EQ(kitRow->accessRole(), "guest");  // whatever the dates
        EXPECT_EQ(kitRow->accessIsFavorite(), c.mirrored);
        EXPECT_EQ(kitRow->accessUseVersion(), c.mirrored ? std::optional<std::int64_t>(2) : std::nullopt);
        // Mirroring settles the pending change and clears its date; otherwise the date stays as it
        // was.
        EXPECT_EQ(kitRow->accessUpdatedAt().has_value(), !c.mirrored && c.pending.has_value());
        // "active" is both the old and the incoming status in most cases, so the revoked one is
        // what proves that the status is copied.
        EXPECT_EQ(kitRow->accessStatus(), c.mirrored ? member.value("status", "revoked") : "active");
    }
}

TEST_F(KitMemberTest, TheUsersOwnPermissionsReachTheKitThroughThePermissionRules) {
    signedInAccount();
    auto draft = version("K1", 0, "S1", {{"lastSync", Value()}});
    kitRow->setPermissions("view,edit");
    // The list shrinks from "view,edit" to "view", so the user loses the right to edit a kit with
    // a draft that was never synced.
    KitMember::insertOrUpdate(record(session->accountID(), {{"permissions", {"view"}}}), &main());
    EXPECT_EQ(kitRow->permissions(), "view");
    EXPECT_EQ(kitRow->syncError(), 403);  // "edit" lost before the draft ever synced
    EXPECT_FALSE(draft->hasUpdates());

    // A missing status reads as revoked, and a revocation reaches the kit even though the record
    // has no date.
    json withoutStatus = record(session->accountID());
    withoutStatus.erase("status");
    KitMember::insertOrUpdate(withoutStatus, &main());
    EXPECT_EQ(kitRow->accessStatus(), "revoked");
    EXPECT_EQ(kitRow->permissions(), "view");  // no list: the kit keeps its own
}

}  // namespace
}  // namespace plimo::test
