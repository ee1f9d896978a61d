#include "PlimoCore/Sync/PushTask.hpp"

#include <gtest/gtest.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using test::CloudStandIn;
using test::ErrorReply;
using Kind = test::CloudSyncData::PushKind;

class PushTest : public test::SyncFixture {
protected:
    // The pull and the kit sync must both complete, because the helpers below dereference the
    // fetched version and its first section without a null check.
    void SetUp() override {
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        ASSERT_TRUE(run(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, session))
                        .isCompleted());
        // Drops the requests of the two syncs above, so the counts in a test cover only its own
        // pushes.
        cloud().clearRecord();
    }

    // The section belongs to `context`, so callers stay inside that context's performAndWait block
    // while they use it.
    std::shared_ptr<Section> firstSection(ObjectContext& context) {
        return KitVersion::fetch(demo.iconsKitID, 0, &context)->firstActiveSection();
    }

    // `count` new headings at the end of the draft's first section, saved; their ids.
    std::vector<std::string> addHeadings(int count) {
        // Filled by reference inside the block; performAndWait returns only after the block has
        // run, so the list is complete when it is returned.
        std::vector<std::string> ids;
        background().performAndWait([&] {
            const std::shared_ptr<Section> section = firstSection(background());
            for (int i = 0; i < count; ++i) {
                ids.push_back(Item::heading("Heading " + std::to_string(i), *section)->id());
            }
            session->saveBackgroundMOC();
        });
        return ids;
    }

    // Runs `change` on the background context, then saves.
    void change(const std::function<void(ObjectContext&)>& change) {
        background().performAndWait([&] {
            // The parameter hides the method of the same name here, so this calls the function
            // passed in and does not recurse.
            change(background());
            session->saveBackgroundMOC();
        });
    }

    // Counts over the whole entity, not only one kit, so the exact numbers expected below rely on
    // the set-up leaving nothing pending.
    std::size_t pending(const std::string& entity) {
        std::size_t found = 0;
        background().performAndWait(
            [&] { found = background().count(FetchRequest(entity, equal("hasUpdates", Value(true)))); });
        return found;
    }

    // Gives one number per POST to `path`, in recorded order: 201 headings give {200, 1}. An empty
    // result means no request was made, while a request without a JSON body still shows up, as 0.
    std::vector<std::size_t> batchSizes(const std::string& path, const std::string& key) {
        std::vector<std::size_t> sizes;
        for (const auto& request : cloud().requests("POST", path)) {
            sizes.push_back(request.json ? (*request.json)[key].size() : 0);
        }
        return sizes;
    }

    // Counts POSTs to any path, so a request on a route the test did not think of also shows.
    std::size_t posts() {
        std::size_t found = 0;
        for (const auto& request : cloud().requests()) {
            found += request.method == "POST" ? 1 : 0;
        }
        return found;
    }
};

TEST_F(PushTest, NothingPendingSendsNothing) {
    EXPECT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(posts(), 0U);
}

TEST_F(PushTest, ItemsGoInBatchesOf200AndTheServiceHoldsEachOnce) {
    // One more than a full batch, the smallest count that needs a second request.
    const std::vector<std::string> ids = addHeadings(201);
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(batchSizes("/v4/sync/items", "items"), (std::vector<std::size_t>{200, 1}));
    EXPECT_EQ(pending("Item"), 0U);
    for (const std::string& id : {ids.front(), ids.back()}) {
        const nlohmann::json stored = data().itemBody(demo.iconsKitID, 0, id);
        ASSERT_TRUE(stored.is_object()) << id;
        EXPECT_EQ(stored["type"], "heading");
    }

    // Pushed again unchanged: nothing goes.
    cloud().clearRecord();
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(posts(), 0U);
}

// A full batch does not tell whether more items wait, so the push has to look again. That empty
// selection must not become a request: the sizes are {200}, not {200, 0}.
TEST_F(PushTest, ExactlyTwoHundredItemsTakeOneMorePassThatSelectsNothing) {
    addHeadings(200);
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(batchSizes("/v4/sync/items", "items"), (std::vector<std::size_t>{200}));
}

// Refused items stay pending, so a push that simply selected pending items again would pick the
// same 200 over and over and never reach the last one. Each item may go only once per run.
TEST_F(PushTest, AFullBatchRefusedWithoutRecordGoesOnceAndLetsTheRestThrough) {
    const std::vector<std::string> ids = addHeadings(201);
    for (std::size_t i = 0; i < 200; ++i) {
        data().refuseElement(ids[i], ErrorReply{2102, "Outdated", nullptr, 0});
    }
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(batchSizes("/v4/sync/items", "items"), (std::vector<std::size_t>{200, 1}));
    EXPECT_EQ(pending("Item"), 200U);  // sent again next run
}

TEST_F(PushTest, ElementsWithoutAnAnswerStayPendingAndSurplusAnswersAreIgnored) {
    addHeadings(3);
    // Three elements go out and two answers come back: the two answered ones are cleared and one
    // stays pending.
    data().setAnswerCountDelta(Kind::items, -1);
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(pending("Item"), 1U);

    // Now the one remaining element gets three answers; the first clears it and the two extra ones
    // match nothing.
    data().setAnswerCountDelta(Kind::items, 2);
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(pending("Item"), 0U);
}

TEST_F(PushTest, ItemsOfASectionThatNeverReachedTheServiceWaitForIt) {
    std::string sectionID;
    std::string itemID;
    change([&](ObjectContext& context) {
        const auto version = KitVersion::fetch(demo.iconsKitID, 0, &context);
        const std::shared_ptr<Section> section = version->createSection("New", nullptr);
        sectionID = section->id();
        itemID = Item::heading("Inside", *section)->id();
    });
    // The section is refused with a code that records nothing: it stays unsynced.
    data().refuseElement(sectionID, ErrorReply{2100, "Group not found", nullptr, 0});
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    // Empty means that no items request was made at all, not that one went out without the new
    // item.
    EXPECT_TRUE(batchSizes("/v4/sync/items", "items").empty());
    EXPECT_TRUE(data().itemBody(demo.iconsKitID, 0, itemID).is_null());

    cloud().clearRecord();
    // No refusal is set again, so this push gets the section through, and its item follows within
    // the same run.
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(batchSizes("/v4/sync/sections", "sections"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(batchSizes("/v4/sync/items", "items"), (std::vector<std::size_t>{1}));
    EXPECT_TRUE(data().itemBody(demo.iconsKitID, 0, itemID).is_object());
}

TEST_F(PushTest, AFailedRouteFailsThePushWritesNothingAndKeepsItsElementsPending) {
    struct Case {
        const char* name;
        CloudStandIn::Fault fault;
        SyncError::Code code;
    };
    // The failures sit at different levels: an error for the whole request, an answer that is not
    // usable JSON, valid JSON without the expected list, and no answer in time. Code 2102 here
    // fails the push as groupMetaOutdated, whereas the same code on a single element lets the push
    // complete.
    const std::vector<Case> cases = {
        {"error envelope", CloudStandIn::errorEnvelope(2102, "Outdated"), SyncError::Code::groupMetaOutdated},
        {"html 502", CloudStandIn::html502(), SyncError::Code::serverError},
        {"cut off", CloudStandIn::truncatedJSON(), SyncError::Code::serverError},
        {"no list", CloudStandIn::successResult({{"other", 1}}), SyncError::Code::serverError},
        // The service stores the items, but the client stops waiting for the answer.
        {"time-out", CloudStandIn::lateAnswer(std::chrono::seconds(10)), SyncError::Code::connectionFailed},
    };
    // The late answer takes 10 seconds, so this limit makes the client give up first. The override
    // is static and outlives the session, hence the reset after the loop.
    Request::overrideRequestTimeout(1.0);
    const std::vector<std::string> ids = addHeadings(2);
    // All cases share the same two headings: a failed push must leave both pending, which is
    // exactly what the next case needs to start from.
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        cloud().injectFault("POST", "/v4/sync/items", each.fault);
        const Task::Status status = run(PushTask::make(session));
        ASSERT_TRUE(status.isFailed());
        EXPECT_EQ(status.error()->code, each.code);
        EXPECT_EQ(pending("Item"), 2U);
    }
    Request::overrideRequestTimeout(std::nullopt);

    // The next push sends them again; the service takes them as repeats.
    const std::size_t onService = data().itemIDs(demo.iconsKitID, 0).size();
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(pending("Item"), 0U);
    EXPECT_EQ(data().itemIDs(demo.iconsKitID, 0).size(), onService);
    for (const std::string& id : ids) {
        EXPECT_TRUE(data().itemBody(demo.iconsKitID, 0, id).is_object()) << id;
    }
}

TEST_F(PushTest, AFailedKitsRequestCancelsEverythingBehindIt) {
    addHeadings(1);
    // Gives the kits request something to send, and the members route too, next to the heading
    // waiting for the items route. Without pending work behind the failed request, the empty
    // routes checked below would prove little.
    change([&](ObjectContext& context) {
        KitVersion::fetch(demo.iconsKitID, 0, &context)->markModified();
        ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &context)->setAccessIsFavorite(true);
        ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &context)
            ->setAccessUpdatedAt(
                std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    });
    cloud().injectFault("POST", "/v4/sync/kits", CloudStandIn::errorEnvelope(99, "Down"));
    const Task::Status status = run(PushTask::make(session));
    ASSERT_TRUE(status.isFailed());
    // Code 99 ends as the general serverError, unlike 2102, which has an error code of its own.
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
    for (const char* path : {"/v4/sync/kits/members", "/v4/sync/sections", "/v4/sync/items", "/v4/sync/assets"}) {
        EXPECT_TRUE(cloud().requests("POST", path).empty()) << path;
    }
}

TEST_F(PushTest, KitAccessIsSentAndAnAcceptedAnswerClearsThePendingMark) {
    change([&](ObjectContext& context) {
        const auto kit = ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &context);
        kit->setAccessIsFavorite(true);
        // This timestamp is the pending mark for kit access: it is set with the change, and an
        // accepted answer empties it while the favorite flag keeps its new value.
        kit->setAccessUpdatedAt(
            std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
    });
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    const auto sent = cloud().requests("POST", "/v4/sync/kits/members");
    ASSERT_EQ(sent.size(), 1U);
    const nlohmann::json element = (*sent[0].json)["members"][0];
    EXPECT_EQ(element["kit_uuid"], demo.iconsKitID);
    EXPECT_EQ(element["user_id"], std::to_string(userID));
    EXPECT_EQ(element["is_favorite"], true);
    EXPECT_TRUE(element["use_version"].is_null());
    EXPECT_TRUE(element["date_updated"].is_number_float());
    background().performAndWait([&] {
        const auto kit = ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background());
        EXPECT_FALSE(kit->accessUpdatedAt().has_value());
        EXPECT_TRUE(kit->accessIsFavorite());
    });
}

// What a refusal does to the element refused, by entity and code.
TEST_F(PushTest, RefusalsAreRecordedRepairedOrLoggedByCode) {
    std::string sectionID;
    std::string syncedID;
    std::string noteID;
    std::string outdatedID;
    std::string recoveredID;
    std::string loggedID;
    change([&](ObjectContext& context) {
        const std::shared_ptr<Section> section = firstSection(context);
        sectionID = section->id();
        // Both ids are read before the new headings are created, since headings are added at the
        // end and would otherwise be the last item.
        syncedID = section->activeItems().front()->id();
        noteID = section->activeItems().back()->id();
        outdatedID = Item::heading("Outdated", *section)->id();
        recoveredID = Item::heading("Recovered", *section)->id();
        loggedID = Item::heading("Logged", *section)->id();
    });
    // A stored body with only its id and content replaced, so the refusal carries a complete item
    // that the client can take over.
    nlohmann::json serverCopy = data().itemBody(demo.iconsKitID, 0, noteID);
    serverCopy["uuid"] = recoveredID;
    serverCopy["data"]["content"] = "From the service";
    // Three outcomes follow: 3102 removes the local item, 2102 with an item attached overwrites
    // the local one and clears its pending mark, and 5102 changes nothing, so that item stays
    // pending.
    data().refuseElement(outdatedID, ErrorReply{3102, "Outdated", nullptr, 0});
    data().refuseElement(recoveredID, ErrorReply{2102, "Outdated", {{"item", serverCopy}}, 0});
    data().refuseElement(loggedID, ErrorReply{5102, "Disabled", nullptr, 0});
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    background().performAndWait([&] {
        EXPECT_FALSE(Item::fetch(outdatedID, 0, &background()));
        const auto recovered = Item::fetch(recoveredID, 0, &background());
        EXPECT_EQ(recovered->content(), "From the service");
        EXPECT_EQ(recovered->syncError(), 0);
        EXPECT_FALSE(recovered->hasUpdates());
        const auto logged = Item::fetch(loggedID, 0, &background());
        EXPECT_TRUE(logged->hasUpdates());
        EXPECT_FALSE(logged->isRecovered());
    });

    // A section refused with a recorded code takes its items off it.
    change([&](ObjectContext& context) {
        const auto section = Section::fetch(sectionID, 0, &context);
        section->setName("Renamed");
        section->markModified();
    });
    data().refuseElement(sectionID, ErrorReply{403, "No", nullptr, 0});
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    // The item that was already synced loses its section, while the heading left pending by 5102,
    // not recovered before, now counts as recovered.
    background().performAndWait([&] {
        const auto section = Section::fetch(sectionID, 0, &background());
        EXPECT_EQ(section->syncError(), 403);
        EXPECT_TRUE(section->isRecovered());
        EXPECT_FALSE(Item::fetch(syncedID, 0, &background())->section());
        EXPECT_TRUE(Item::fetch(loggedID, 0, &background())->isRecovered());
    });

    // The recorded section is never sent again.
    cloud().clearRecord();
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_TRUE(batchSizes("/v4/sync/sections", "sections").empty());
}

TEST_F(PushTest, SpacesAreRefusedByDeprecationOnlyIntoTheRecord) {
    std::string spaceUUID;
    change([&](ObjectContext& context) {
        const auto space = Scope::fetch(demo.spaceID, &context);
        spaceUUID = space->uuid();
        space->setName("Renamed");
        space->markModified();
    });
    // The same 403 that is recorded on a section above leaves no trace on a space.
    data().refuseElement(spaceUUID, ErrorReply{403, "No", nullptr, 0});
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    const auto syncErrorOfSpace = [&] {
        // Starts at -1, which neither check expects, so a read that never happened cannot pass for
        // an error code of 0.
        std::int64_t found = -1;
        background().performAndWait([&] { found = Scope::fetch(demo.spaceID, &background())->syncError(); });
        return found;
    };
    EXPECT_EQ(syncErrorOfSpace(), 0);  // only logged: sent again

    // The space is not modified again, so this refusal can reach it only because the first one
    // left it pending.
    data().refuseElement(spaceUUID, ErrorReply{900, "Deprecated", nullptr, 0});
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(syncErrorOfSpace(), 900);  // found by its uuid although its id is the service's
}

}  // namespace
}  // namespace plimo
