/*
 * Checks which kits the ScopeKit lookups return and in what order a kit lists its members. Tests
 * store a few rows in the fixture's main context, among them near misses that fail a single
 * condition such as space, status or access, and compare the result with the expected rows or
 * names. Lookups called without a context depend on the current session instead.
 */
#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

class ScopeKitQueriesTest : public SpaceKitFixture {
protected:
    // Joining the names in the order returned lets one string check both which kits were found and
    // how they were sorted.
    static std::string names(const std::vector<std::shared_ptr<ScopeKit>>& kits) {
        std::vector<std::string> list;
        for (const auto& kit : kits) {
            list.push_back(kit->name());
        }
        return joined(list, ", ");
    }

    // The list is static because it is returned by reference and must outlive the call.
    static const std::vector<SortDescriptor>& byName() {
        static const std::vector<SortDescriptor> sort{{"name", true}};
        return sort;
    }
};

TEST_F(ScopeKitQueriesTest, LookUpsByKitAndSpace) {
    auto first = space("S1");
    auto second = space("S2");
    // A kit id is not unique by itself: K1 is owned in S1 and purchased in S2, so a lookup needs
    // the space as well.
    auto owned = kit(first, "K1", "view");
    auto bought = kit(second, "K1", "view");
    bought->setPurchase(Purchase{dateFromMicroseconds(0), "a", "b", std::nullopt, "c"});
    auto storeOnly = kit(second, "K2", "view");
    storeOnly->setPurchase(bought->purchase());

    EXPECT_EQ(ScopeKit::fetch("K1", "S2", &main()), bought);
    EXPECT_EQ(ScopeKit::fetch("K2", "S1", &main()), nullptr);
    // The kit id comes from the version and the space from the second argument, so an S1 version
    // finds the copy in S2.
    EXPECT_EQ(ScopeKit::fetch(*version("K1", 0, "S1"), *second, &main()), bought);
    // fetchOwner passes over purchased rows. K1 gives the S1 row, and K2, which exists only as a
    // purchase, gives null.
    EXPECT_EQ(ScopeKit::fetchOwner("K1", &main()), owned);
    EXPECT_EQ(ScopeKit::fetchOwner("K2", &main()), nullptr);
    EXPECT_EQ(ScopeKit::query(equal("kitID", "K1"), {}, 0, &main()).size(), 2U);
}

TEST_F(ScopeKitQueriesTest, PermissionListsMatchWholeWords) {
    auto first = space("S1");
    auto second = space("S2");
    kit(first, "A", "view,edit", {{"name", "A edit"}});
    // These words contain "view" and "edit" as parts of longer names, so a plain substring search
    // would wrongly return this kit for both.
    kit(first, "B", "view_all_content,edit_content", {{"name", "B content only"}});
    kit(first, "C", "edit", {{"name", "C revoked"}, {"accessStatus", "revoked"}});
    kit(first, "D", "edit", {{"name", "D deleted"}, {"status", "deleted"}});
    kit(second, "E", "edit,view", {{"name", "E other space"}});

    EXPECT_EQ(names(ScopeKit::with(KitPermission::edit, *first, byName())), "A edit");
    // Without a space argument the search covers all spaces, but revoked and deleted kits stay
    // out.
    EXPECT_EQ(names(ScopeKit::with(KitPermission::edit, byName())), "A edit, E other space");
    EXPECT_EQ(names(ScopeKit::with(KitPermission::view, byName())), "A edit, E other space");
    EXPECT_EQ(names(ScopeKit::with(KitPermission::editContent, byName())), "B content only");
}

TEST_F(ScopeKitQueriesTest, SearchIgnoresCaseAndBlankText) {
    auto scope = space("S1");
    kit(scope, "A", "", {{"name", "Brand Kit"}});
    kit(scope, "B", "", {{"name", "Icons"}, {"accessStatus", "pending"}});
    kit(scope, "C", "", {{"name", "Brand revoked"}, {"accessStatus", "revoked"}});
    kit(scope, "D", "", {{"name", "Brand deleted"}, {"status", "deleted"}});
    kit(space("S2"), "E", "", {{"name", "Brand elsewhere"}});

    // Text that is blank after trimming filters nothing and lists every accessible kit of the
    // space. Pending access counts as accessible here, revoked does not.
    EXPECT_EQ(names(ScopeKit::search(*scope, " \n", byName())), "Brand Kit, Icons");
    EXPECT_EQ(names(ScopeKit::search(*scope, "  brand ", byName())), "Brand Kit");
    EXPECT_EQ(names(ScopeKit::search(*scope, "100%", byName())), "");
}

TEST_F(ScopeKitQueriesTest, LastUsedSkipsUnusedDeletedAndInaccessibleKits) {
    auto scope = space("S1");
    EXPECT_EQ(ScopeKit::lastUsedKit(&main()), nullptr);
    kit(scope, "A", "", {{"name", "never used"}});
    // The deleted and revoked kits carry the latest time, 9, so choosing by time alone would
    // return one of them instead of the kit used at 7.
    kit(scope, "B", "", {{"name", "deleted"}, {"status", "deleted"}, {"lastUsed", dateFromMicroseconds(9)}});
    kit(scope, "C", "", {{"name", "revoked"}, {"accessStatus", "revoked"}, {"lastUsed", dateFromMicroseconds(9)}});
    EXPECT_EQ(ScopeKit::lastUsedKit(&main()), nullptr);
    kit(scope, "D", "", {{"name", "older"}, {"lastUsed", dateFromMicroseconds(5)}});
    auto newer = kit(scope, "E", "", {{"name", "newer"}, {"lastUsed", dateFromMicroseconds(7)}});
    EXPECT_EQ(ScopeKit::lastUsedKit(&main()), newer);
}

TEST_F(ScopeKitQueriesTest, WithoutASessionFetchesGivenNoContextFindNothing) {
    auto scope = space("S1");
    kit(scope, "A", "edit");
    // This first shows that the stored kit is found through the session, so the empty results
    // below come from the missing session and not from missing data.
    ASSERT_EQ(ScopeKit::with(KitPermission::edit).size(), 1U);
    Session::setCurrent(nullptr);
    EXPECT_TRUE(ScopeKit::with(KitPermission::edit).empty());
    EXPECT_EQ(ScopeKit::fetch("A", "S1"), nullptr);
    EXPECT_EQ(ScopeKit::fetchOwner("A"), nullptr);
    EXPECT_EQ(ScopeKit::lastUsedKit(), nullptr);
    EXPECT_TRUE(ScopeKit::query(std::nullopt).empty());
}

TEST_F(ScopeKitQueriesTest, MembersComeByRoleThenByNameIgnoringCase) {
    auto row = kit(space("S1"), "K1", "view");
    // The roles rank as resource_admin, admin, collaborator, guest, and then any unknown text.
    // Among the guests anna precedes Bert, which a case-sensitive comparison would reverse. Gone
    // is left out because of the revoked status.
    const std::vector<std::tuple<std::string, std::string, std::string>> members = {
        {"carl", "guest", "active"},          {"Bert", "guest", "active"},        {"anna", "guest", "active"},
        {"Zed", "admin", "active"},           {"dora", "collaborator", "active"}, {"Eve", "unknown", "active"},
        {"Yann", "resource_admin", "active"}, {"Gone", "admin", "revoked"},
    };
    int id = 0;
    for (const auto& [name, role, status] : members) {
        auto member = main().insertNewObject<KitMember>(KitMember::entityName);
        member->setAccount(account(std::to_string(++id), name));
        member->setKit(row);
        member->setRole(role);
        member->setStatus(status);
    }
    std::vector<std::string> order;
    for (const auto& member : row->allMembers()) {
        order.push_back(member->account()->name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Yann", "Zed", "dora", "anna", "Bert", "carl", "Eve"}));
    // The active count is the stored count_members, not the number of loaded rows: it answers 12
    // although only seven active members exist here.
    row->setCount_members(12);
    EXPECT_EQ(row->activeMemberCount(), 12);
}

}  // namespace
}  // namespace plimo::test
