/*
 * Checks how KitVersion::insertOrUpdate reads a version record of the service and how pushJSON
 * writes one back. The record is matched by kit id and version number; a new row also needs a
 * space. Against an existing row with unpushed changes, dates decide whether notes, creator, dates
 * and the change mark are replaced, while the service's own fields apply regardless and the status
 * follows rules of its own. Version 0 is the draft, whose status is carried over to the kit in the
 * same space.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/General/ServerDate.hpp"
#include "tests/support/SpaceKitFixture.hpp"

namespace plimo::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class KitVersionJSONTest : public SpaceKitFixture {
protected:
    // The smallest record that can create a version: both keys and the space. Keys in `extra`
    // replace these.
    static json object(json extra = json::object()) {
        json version = {{"kit_uuid", "K1"}, {"version", 1}, {"space_id", "S1"}};
        version.update(extra);
        return version;
    }

    // Turns seconds into whole microseconds, so 10.5 becomes 10500000; anything finer is cut off.
    static Date seconds(double since1970) { return dateFromMicroseconds(static_cast<std::int64_t>(since1970 * 1e6)); }

    // A saved version 1 of `kitID` with local changes made at 10.5 s after 1970.
    std::shared_ptr<KitVersion> savedWithChanges(const std::string& kitID) {
        auto saved = version(kitID, 1, "S1", {{"notes", "local"}, {"createdBy", "me"}});
        main().save();
        saved->setUpdatedAt(seconds(10.5));
        // The mark and the date work together: the mark says that something waits for the push,
        // the date is what a server record is measured against.
        saved->setHasUpdates(true);
        return saved;
    }
};

TEST_F(KitVersionJSONTest, ANewVersionNeedsItsSpace) {
    EXPECT_EQ(KitVersion::insertOrUpdate({{"kit_uuid", "K1"}, {"version", 2}}, &main(), false), nullptr);
    EXPECT_EQ(logMessages(), std::vector<std::string>{"Space ID not found when inserting new kit version"});
    EXPECT_EQ(count("KitVersion"), 0U);

    // The version number arrives as text here and is stored as the number 2. With no identifier in
    // the record, the number also serves as the identifier.
    const auto created = KitVersion::insertOrUpdate(
        {{"kit_uuid", "K1"}, {"version", "2"}, {"space_id", "S1"}, {"notes", "Hello"}}, &main(), false);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->versionNumber(), 2);
    EXPECT_EQ(created->versionIdentifier(), "2");
    EXPECT_EQ(created->storeStatus(), "inactive");
    EXPECT_EQ(created->status(), "active");
    EXPECT_EQ(created->installStatus(), KitVersion::InstallStatus::new_);
    EXPECT_EQ(created->notes(), "Hello");
    EXPECT_EQ(created->createdBy(), "");
    ASSERT_TRUE(created->createdAt().has_value());
    // Without "date_added" a new version takes the current time, so the test allows a minute
    // instead of an exact value.
    EXPECT_LT(std::chrono::abs(*created->createdAt() - localNow()), 60s);
    // A version that came from the service counts as synced from the start and has nothing to
    // push.
    EXPECT_TRUE(created->lastSync().has_value());
    EXPECT_FALSE(created->hasUpdates());
}

TEST_F(KitVersionJSONTest, KeysReadLeniently) {
    struct Case {
        json kitID;
        json number;
        std::optional<std::int64_t> found;
    };
    // For the number, true reads as 1 and " 3 " as 3, while 2.5, "three" and null are refused
    // rather than rounded or taken as 0. The kit id 42 becomes the text "42"; a null one is
    // refused.
    const Case cases[] = {
        {"K1", true, 1}, {"K1", " 3 ", 3},           {"K1", "three", std::nullopt}, {"K1", 2.5, std::nullopt},
        {42, 4, 4},      {nullptr, 1, std::nullopt}, {"K1", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kitID.dump() + " " + c.number.dump());
        const auto version = KitVersion::insertOrUpdate(
            {{"kit_uuid", c.kitID}, {"version", c.number}, {"space_id", "S1"}}, &main(), false);
        EXPECT_EQ(version ? std::optional(version->versionNumber()) : std::nullopt, c.found);
    }
    EXPECT_NE(KitVersion::fetch("42", 4, &main()), nullptr);

    Session::setCurrent(nullptr);
    // With neither a context nor a session there is nowhere to write, and the call answers with
    // null.
    EXPECT_EQ(KitVersion::insertOrUpdate(object(), nullptr, false), nullptr);
}

TEST_F(KitVersionJSONTest, NewerLocalChangesKeepStatusNotesCreatorAndDates) {
    struct Case {
        std::string kitID;
        std::string serverDate;
        bool force;
        bool applied;
    };
    // The local change is dated 10.5 s. A record of 10.4 s loses unless forced; one of 10.4995 s
    // is half a millisecond older, which still counts as equal.
    const Case cases[] = {
        {"older by 0.1 s", "1970-01-01 00:00:10.4Z", false, false},
        {"older by 0.1 s, forced", "1970-01-01 00:00:10.4Z", true, true},
        {"equal", "1970-01-01 00:00:10.5Z", false, true},
        {"older by less than a millisecond", "1970-01-01 00:00:10.4995Z", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kitID);
        // Kit ids are plain names: the case's words joined by "-".
        std::string kitID = "K";
        for (const char ch : c.kitID) {
            // The cast is needed because isalnum is undefined for negative char values. "older by
            // 0.1 s" becomes "Kolder-by-0-1-s", so each case works on a kit of its own.
            kitID += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
        }
        auto saved = savedWithChanges(kitID);
        saved->setStatus("deleted");  // deleted here, not yet pushed
        // The log grows over all cases, so the length before the call marks where this case's
        // lines begin.
        const std::size_t linesBefore = logMessages().size();
        KitVersion::insertOrUpdate(object({{"kit_uuid", kitID},
                                           {"date_updated", c.serverDate},
                                           {"status", "trashed"},
                                           {"version_identifier", "1.1"},
                                           {"store_status", "active"},
                                           {"counts", {{"filesize", 1000}, {"groups", 3}, {"assets", 0}}},
                                           {"notes", "server"},
                                           {"creator_id", "them"}}),
                                   &main(), c.force);
        // The service's own fields always apply; the status is the user's too.
        EXPECT_EQ(saved->status(), c.applied ? "trashed" : "deleted");
        EXPECT_EQ(saved->versionIdentifier(), "1.1");
        EXPECT_EQ(saved->storeStatus(), "active");
        EXPECT_EQ(saved->count_size(), 1000);
        EXPECT_EQ(saved->count_groups(), 3);
        EXPECT_TRUE(saved->lastSync().has_value());
        EXPECT_EQ(saved->notes(), c.applied ? "server" : "local");
        EXPECT_EQ(saved->createdBy(), c.applied ? "them" : "me");
        // Once the server's values are taken, the local change is gone and nothing is left to
        // push. If the record was skipped, the mark must survive or the change would never be
        // sent.
        EXPECT_EQ(saved->hasUpdates(), !c.applied);
        // The row takes the date of the record it accepted, otherwise it keeps the 10.5 s of the
        // local change.
        EXPECT_EQ(saved->updatedAt(), c.applied ? parseServerDate(c.serverDate) : std::optional(seconds(10.5)));
        const std::vector<std::string> all = logMessages();
        const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(linesBefore), all.end());
        EXPECT_EQ(lines,
                  c.applied ? std::vector<std::string>{} : std::vector<std::string>{"Skipping kit version update"});
    }
}

// Over newer local changes the service's status still applies (another member
// trashed the kit), but never takes back a deletion made here that waits for the push.
TEST_F(KitVersionJSONTest, TheServicesStatusAppliesOverNewerChangesUnlessItTakesBackALocalDeletion) {
    struct Case {
        const char* local;
        const char* incoming;
        const char* kept;
    };
    // Over local changes, active gives way to trashed or deleted, and trashed to deleted, but not
    // the other way round: trashed here and active there stays trashed. Archived is no deletion,
    // so active replaces it.
    const Case cases[] = {
        {"active", "trashed", "trashed"},   {"active", "deleted", "deleted"}, {"trashed", "deleted", "deleted"},
        {"trashed", "active", "trashed"},   {"deleted", "active", "deleted"}, {"deleted", "trashed", "deleted"},
        {"active", "archived", "archived"}, {"archived", "active", "active"},
    };
    // `this->` is required because the new variable hides the fixture's method of the same name,
    // even within its own initializer. The same goes for `kit` below.
    auto space = this->space("S1");
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " here, " + c.incoming + " from the service");
        const std::string kitID = "K" + std::to_string(++next);
        auto kit = this->kit(space, kitID, "edit", {{"status", c.local}});
        // Kit and draft start with the same status, so a change that reaches just one of them
        // shows up below.
        auto draft = version(kitID, 0, "S1", {{"status", c.local}});
        main().save();
        draft->setUpdatedAt(seconds(10.5));
        draft->setHasUpdates(true);
        // The record is 0.1 s older than the local change and not forced, so the status is what it
        // may still change.
        KitVersion::insertOrUpdate(
            {{"kit_uuid", kitID}, {"version", 0}, {"date_updated", "1970-01-01 00:00:10.4Z"}, {"status", c.incoming}},
            &main(), false);
        EXPECT_EQ(draft->status(), c.kept);
        EXPECT_EQ(kit->status(), c.kept) << "the draft's status is its kit's";
        EXPECT_TRUE(draft->hasUpdates()) << "the other local changes still wait for the push";
    }
}

TEST_F(KitVersionJSONTest, MissingDatesAndTextsFallBack) {
    auto saved = version("K1", 1, "S1", {{"createdAt", seconds(5)}});
    main().save();
    KitVersion::insertOrUpdate(object(), &main(), false);
    EXPECT_EQ(saved->createdAt(), seconds(5));  // no "date_added": the known date stays
    ASSERT_TRUE(saved->updatedAt().has_value());
    // Without "date_updated" the row takes the current time, unlike the creation date, which keeps
    // its known value.
    EXPECT_LT(std::chrono::abs(*saved->updatedAt() - localNow()), 60s);
    EXPECT_EQ(saved->notes(), "");
    EXPECT_EQ(saved->createdBy(), "");

    // A creation date sent by the service does replace the stored one.
    KitVersion::insertOrUpdate(object({{"date_added", "2020-02-03 04:05:06Z"}}), &main(), false);
    EXPECT_EQ(saved->createdAt(), parseServerDate("2020-02-03 04:05:06Z"));
}

TEST_F(KitVersionJSONTest, CountsAreTakenOnlyWhenAllAreWholeNumbers) {
    // The stored counts differ from every count sent below, so an update that should have been
    // refused is noticed.
    auto saved = version("K1", 1, "S1", {{"count_assets", 5}, {"count_size", 10}, {"count_groups", 1}});
    // Just these two items are added to the service's count later. The synced one, the trashed one
    // and the heading are left out.
    item(saved, "unsynced-1");
    item(saved, "unsynced-2");
    item(saved, "synced", {{"lastSync", seconds(1)}});
    item(saved, "unsynced-trashed", {{"status", "trashed"}});
    item(saved, "unsynced-heading", {{"type", "heading"}});

    // The size 10.5 is no whole number, so the entire group is dropped and even the valid 7 assets
    // are not taken.
    KitVersion::insertOrUpdate(object({{"counts", {{"filesize", 10.5}, {"groups", 3}, {"assets", 7}}}}), &main(),
                               false);
    EXPECT_EQ(saved->count_assets(), 5);
    EXPECT_EQ(saved->count_size(), 10);
    // Text is refused here, although a version number may arrive as text.
    KitVersion::insertOrUpdate(object({{"counts", {{"filesize", 1000}, {"groups", "3"}}}}), &main(), false);
    EXPECT_EQ(saved->count_groups(), 1);

    KitVersion::insertOrUpdate(object({{"counts", {{"filesize", 1000}, {"groups", 3}, {"assets", 7}}}}), &main(),
                               false);
    EXPECT_EQ(saved->count_size(), 1000);
    EXPECT_EQ(saved->count_groups(), 3);
    EXPECT_EQ(saved->count_assets(), 9);  // the service's 7 and the two never synced here

    // Stored and sent count are now both 7, so the two unsynced items are not added again.
    saved->setCount_assets(7);
    KitVersion::insertOrUpdate(object({{"counts", {{"assets", 7}}}}), &main(), false);
    EXPECT_EQ(saved->count_assets(), 7);  // unchanged: nothing added
    EXPECT_EQ(saved->count_size(), 0);    // a missing count is 0
}

TEST_F(KitVersionJSONTest, TheDraftsStatusIsItsKitsStatus) {
    auto first = space("S1");
    auto draftKit = kit(first, "K1", "view");
    // The same kit id in another space, to show that the status goes by space as well as by id.
    auto elsewhere = kit(space("S2"), "K1", "view");
    KitVersion::insertOrUpdate(object({{"version", 0}, {"status", "trashed"}}), &main(), false);
    EXPECT_EQ(KitVersion::fetch("K1", 0, &main())->status(), "trashed");
    EXPECT_EQ(draftKit->status(), "trashed");
    EXPECT_EQ(elsewhere->status(), "active");
    // Version 1 is not the draft, so its deletion leaves the kit trashed as before.
    KitVersion::insertOrUpdate(object({{"version", 1}, {"status", "deleted"}}), &main(), false);
    EXPECT_EQ(draftKit->status(), "trashed");
    // No kit row in the version's space: the version changes alone.
    KitVersion::insertOrUpdate(object({{"kit_uuid", "K9"}, {"version", 0}, {"status", "deleted"}}), &main(), false);
    EXPECT_EQ(KitVersion::fetch("K9", 0, &main())->status(), "deleted");
}

TEST_F(KitVersionJSONTest, PushBody) {
    auto draft = version("K1", 0, "S1", {{"updatedAt", seconds(1)}, {"createdAt", seconds(0.5)}});
    // Dates are pushed as seconds since 1970, not as the text in which they arrive. The name is
    // null because no kit row exists yet from which to take it.
    EXPECT_EQ(draft->pushJSON(), (json{{"space_id", "S1"},
                                       {"kit_uuid", "K1"},
                                       {"notes", ""},
                                       {"name", nullptr},
                                       {"version", 0},
                                       {"status", "active"},
                                       {"date_updated", 1.0},
                                       {"date_added", 0.5}}));
    // The name belongs to the kit and not to the version, so adding the kit row is enough to fill
    // it in the next body.
    kit(space("S1"), "K1", "view", {{"name", "Brand"}});
    draft->setNotes("Ready");
    const json body = draft->pushJSON();
    EXPECT_EQ(body["name"], "Brand");
    EXPECT_EQ(body["notes"], "Ready");
}

}  // namespace
}  // namespace plimo::test
