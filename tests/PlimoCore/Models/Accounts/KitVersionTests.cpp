/*
 * Checks the rules of a kit version: its titles and status words, who may open or edit it, how its
 * sections are ordered, and what a reset of content sync clears. Each test builds rows through the
 * fixture's version, kit, space, section and item helpers, changes one of them and asks the
 * version again, so the order of statements within a test is part of the check. Access is tested
 * through kit rows, because the answers follow from those rows' permissions, role and status as
 * well as from the version itself. Version number 0 stands for the draft, higher numbers for
 * released versions.
 */
#include "PlimoCore/Models/Accounts/KitVersion.hpp"

#include <map>

#include <gtest/gtest.h>

#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

class KitVersionRulesTest : public SpaceKitFixture {
protected:
    // Keeps the order in which the sections arrive and does not sort, so a comparison with the
    // result also checks the ordering done by the query.
    static std::vector<double> orders(const std::vector<std::shared_ptr<Section>>& sections) {
        std::vector<double> result;
        for (const auto& s : sections) {
            result.push_back(s->displayOrder());
        }
        return result;
    }
};

TEST_F(KitVersionRulesTest, TitlesAndStatusWords) {
    // The draft's "9.9" must not show up as its title; only the released version takes its title
    // from versionIdentifier.
    auto draft = version("K1", 0, "S1", {{"versionIdentifier", "9.9"}});
    auto released = version("K1", 3, "S1", {{"versionIdentifier", "2.1-beta"}});
    EXPECT_EQ(draft->versionTitle(), "Shared Draft");
    EXPECT_EQ(released->versionTitle(), "2.1-beta");

    // The last pair shows the fallback: a word that matches no status reads as active.
    const std::pair<std::string, TrashStatus> statuses[] = {{"active", TrashStatus::active},
                                                            {"trashed", TrashStatus::trashed},
                                                            {"deleted", TrashStatus::deleted},
                                                            {"gone", TrashStatus::active}};
    for (const auto& [word, status] : statuses) {
        SCOPED_TRACE(word);
        released->setStatus(word);
        EXPECT_EQ(released->trashStatus(), status);
    }
    main().save();
    // The enum setter writes the matching word back into the status text, and this change made
    // after a save does not mark the version as having updates.
    released->setTrashStatus(TrashStatus::trashed);
    EXPECT_EQ(released->status(), "trashed");
    EXPECT_FALSE(released->hasUpdates());

    const std::pair<std::string, KitVersion::InstallStatus> installs[] = {
        {"new", KitVersion::InstallStatus::new_},
        {"synced", KitVersion::InstallStatus::synced},
        {"removed", KitVersion::InstallStatus::removed},
        {"bogus", KitVersion::InstallStatus::new_}};
    for (const auto& [word, status] : installs) {
        SCOPED_TRACE(word);
        // Stored as raw text through the key, which allows a word the enum has no value for;
        // "bogus" then reads as new_.
        released->setValue("installStatus", word);
        EXPECT_EQ(released->installStatus(), status);
    }
    // Inserted directly instead of through the version helper, so these are the values a row has
    // before anything is set.
    auto fresh = main().insertNewObject<KitVersion>(KitVersion::entityName);
    EXPECT_EQ(fresh->installStatus(), KitVersion::InstallStatus::new_);
    EXPECT_EQ(fresh->storeStatus(), "inactive");
}

TEST_F(KitVersionRulesTest, ADraftIsAccessibleByItsOwnSpacesKit) {
    auto draft = version("K1", 0, "S1");
    EXPECT_FALSE(draft->isAccessible());  // no kit row yet
    // The row's useVersion of 2 does not matter to the draft. What is lacking is view_all_content:
    // "view" alone leaves the draft closed.
    auto row = kit(space("S1"), "K1", "view", {{"useVersion", 2}});
    EXPECT_FALSE(draft->isAccessible());
    row->setPermissions("view,view_all_content");
    EXPECT_TRUE(draft->isAccessible());
    EXPECT_EQ(draft->source(), row);
    EXPECT_EQ(draft->scope(), row->scope());
}

TEST_F(KitVersionRulesTest, AReleasedVersionIsAccessibleThroughAnySpacesKit) {
    auto released = version("K1", 1, "S1");
    EXPECT_FALSE(released->isAccessible());
    // The kit in the version's own space exists but is revoked, so it opens nothing. The kit in S2
    // then opens the same version, which shows that a released version is not tied to the space it
    // came from.
    auto own = kit(space("S1"), "K1", "view", {{"accessStatus", "revoked"}});
    EXPECT_FALSE(released->isAccessible());
    auto elsewhere = kit(space("S2"), "K1", "view", {{"accessRole", "collaborator"}});
    EXPECT_TRUE(released->isAccessible());
    EXPECT_EQ(released->spaceKit(*elsewhere->scope()), elsewhere);

    released->setStatus("trashed");
    EXPECT_FALSE(released->isAccessible());  // trashed is closed to member roles
    // "unknown" is no valid role word, so the role comes from the purchase record set next: a
    // purchased kit counts as resource_member, which is a resource role.
    elsewhere->setAccessRole("unknown");
    elsewhere->setPurchase(Purchase{dateFromMicroseconds(0), "a", "b", std::nullopt, "c"});
    EXPECT_FALSE(released->isAccessible());  // a resource role needs the store to publish it
    released->setStoreStatus("active");
    EXPECT_TRUE(released->isAccessible());
    // Deleting the kit row closes access again even though the store status is still active.
    elsewhere->setStatus("deleted");
    EXPECT_FALSE(released->isAccessible());
}

TEST_F(KitVersionRulesTest, OnlyTheDraftsContentIsEditableAndOnlyWithTheWholeWord) {
    auto row = kit(space("S1"), "K1", "view,edit_content");
    auto draft = version("K1", 0, "S1");
    auto released = version("K1", 1, "S1");
    EXPECT_TRUE(draft->canEditContent());
    EXPECT_FALSE(released->canEditContent());
    // Permissions are split at commas without trimming, so this text holds the piece "
    // edit_content" with a leading space, which is not the word asked for.
    row->setPermissions("view, edit_content");
    EXPECT_FALSE(draft->canEditContent());
}

TEST_F(KitVersionRulesTest, ASectionBeforeAnotherShiftsTheRunUpToTheFirstGap) {
    signedInAccount();
    auto draft = version("K1", 0, "S1", {{"count_groups", 4}});
    section(draft, "a", 0);
    auto before = section(draft, "b", 1);
    section(draft, "c", 2, {{"status", "trashed"}});  // every status takes part
    auto beyond = section(draft, "d", 5);
    main().save();

    // The new section takes the place of b at 1. That pushes b to 2 and the trashed c to 3; 4 is
    // free, so the shift ends there and d stays at 5. Skipping c because it is trashed would leave
    // two sections at 2. The name is trimmed at both ends.
    const auto created = draft->createSection("  Hero \n", before);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->displayOrder(), 1);
    EXPECT_EQ(created->name(), "Hero");
    EXPECT_EQ(created->version(), draft);
    EXPECT_EQ(created->kitID(), "K1");
    EXPECT_EQ(created->status(), "active");
    EXPECT_TRUE(created->hasUpdates());
    EXPECT_EQ(created->createdBy(), "42");
    // The id is generated locally in the 36-character text form of a UUID.
    EXPECT_EQ(created->id().size(), 36U);
    EXPECT_EQ(draft->count_groups(), 5);

    std::map<std::string, double> after;
    for (const auto& s : draft->sections()) {
        // The created section's id differs on each run, so it is filed under a fixed key to allow
        // comparison with a literal map.
        after[s == created ? "new" : s->id()] = s->displayOrder();
    }
    EXPECT_EQ(after, (std::map<std::string, double>{{"a", 0}, {"new", 1}, {"b", 2}, {"c", 3}, {"d", 5}}));
    // A shifted section has changed and is marked for syncing, while one beyond the gap is left
    // unmarked.
    EXPECT_TRUE(before->hasUpdates());
    EXPECT_FALSE(beyond->hasUpdates());
}

TEST_F(KitVersionRulesTest, ASectionWithoutNeighbourGoesAfterTheHighestOfAnyStatus) {
    auto draft = version("K1", 0, "S1");
    // With no sections there is no highest order to build on, so numbering begins at 0; a missing
    // name is accepted.
    EXPECT_EQ(draft->createSection(std::nullopt, nullptr)->displayOrder(), 0);
    auto other = version("K1", 1, "S1");
    section(other, "x", 0);
    section(other, "y", 1);
    section(other, "z", 7, {{"status", "trashed"}});
    // The highest order is 7, on a trashed section, so the new one gets 7 + 1 = 8. A name made of
    // blanks trims to an empty one.
    const auto created = other->createSection(" ", nullptr);
    EXPECT_EQ(created->displayOrder(), 8);
    EXPECT_EQ(created->name(), "");
}

TEST_F(KitVersionRulesTest, SectionQueriesAndItemCounts) {
    auto draft = version("K1", 0, "S1");
    auto second = section(draft, "second", 2);
    auto first = section(draft, "first", 1);
    // Has the lowest order, so it would come back as the first section if the queries did not
    // filter by status.
    section(draft, "trashed", 0, {{"status", "trashed"}});
    EXPECT_EQ(draft->firstActiveSection(), first);
    EXPECT_EQ(draft->lastActiveSection(), second);
    EXPECT_EQ(orders(draft->activeSections()), (std::vector<double>{1, 2}));

    // The trash count is 2, from "trashed asset" and "trashed orphan"; the trashed heading is left
    // out. The orphan count is 1, since "orphan" is the only item that is both active and without
    // a section.
    item(draft, "trashed asset", {{"status", "trashed"}});
    item(draft, "trashed heading", {{"status", "trashed"}, {"type", "heading"}});
    item(draft, "orphan");
    item(draft, "trashed orphan", {{"status", "trashed"}});
    auto placed = item(draft, "placed");
    placed->setSection(first);
    EXPECT_EQ(draft->trashCount(), 2);
    EXPECT_EQ(draft->orphanCount(), 1);
}

TEST_F(KitVersionRulesTest, ResettingContentSyncClearsBothTokensOnly) {
    auto draft = version("K1", 0, "S1", {{"itemsToken", "i"}, {"sectionsToken", "s"}, {"installStatus", "synced"}});
    // Clears the two tokens and leaves installStatus at synced, so the reset does not turn the
    // version back into a new one.
    draft->resetContentSync();
    EXPECT_EQ(draft->itemsToken(), std::nullopt);
    EXPECT_EQ(draft->sectionsToken(), std::nullopt);
    EXPECT_EQ(draft->installStatus(), KitVersion::InstallStatus::synced);
}

}  // namespace
}  // namespace plimo::test
