#include "PlimoCore/Sync/PullTask.hpp"

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using test::CloudStandIn;
using Quirk = test::CloudSyncData::PageQuirk;

const std::vector<std::string> kRoutes = {"/v4/sync/spaces", "/v4/sync/spaces/members", "/v4/sync/kits",
                                          "/v4/sync/kits/members"};

std::optional<std::string> queryToken(const CloudStandIn::RecordedRequest& request) {
    for (const auto& [key, value] : request.query) {
        if (key == "token") {
            return value;
        }
    }
    return std::nullopt;
}

class PullTaskTest : public test::SyncFixture {
protected:
    std::map<std::string, std::string> storedTokens() {
        std::map<std::string, std::string> tokens;
        background().performAndWait([&] { tokens = Meta::metaForGroup(MetaGroup::SyncToken, &background()); });
        return tokens;
    }
    std::size_t tokenRows() {
        std::size_t rows = 0;
        background().performAndWait([&] { rows = Meta::fetchGroup(MetaGroup::SyncToken, &background()).size(); });
        return rows;
    }
};

TEST_F(PullTaskTest, FirstPullPagesEveryRouteAndStoresItsTokensOnce) {
    data().setPageSize(1);
    const Task::Status status = run(PullTask::make(session));
    ASSERT_TRUE(status.isCompleted()) << (status.error() ? status.error()->logDescription() : "");

    EXPECT_EQ(count("Scope"), 1U);
    EXPECT_EQ(count("ScopeMember"), 2U);
    EXPECT_EQ(count("ScopeKit"), 2U);
    EXPECT_EQ(count("KitVersion"), 3U);  // two drafts and the released version
    EXPECT_EQ(count("KitMember"), 4U);
    for (const std::string& route : kRoutes) {
        const auto pages = cloud().requests("GET", route);
        ASSERT_GE(pages.size(), route == "/v4/sync/spaces" ? 1U : 2U) << route;  // one space, one page
        EXPECT_FALSE(queryToken(pages.front())) << route;
        for (std::size_t i = 1; i < pages.size(); ++i) {
            EXPECT_TRUE(queryToken(pages[i])) << route << " page " << i;
        }
    }
    const std::map<std::string, std::string> tokens = storedTokens();
    EXPECT_EQ(tokens.size(), 4U);
    EXPECT_TRUE(tokens.contains("project_permission_sync_token"));

    // The next pull starts from the stored tokens, finds nothing new, and updates
    // the rows in place (an empty last page still moves its token).
    cloud().clearRecord();
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    for (const std::string& route : kRoutes) {
        const auto pages = cloud().requests("GET", route);
        ASSERT_EQ(pages.size(), 1U) << route;
        EXPECT_EQ(queryToken(pages.front()), tokens.at(route == "/v4/sync/spaces"           ? "scope_sync_token"
                                                       : route == "/v4/sync/spaces/members" ? "scope_member_sync_token"
                                                       : route == "/v4/sync/kits"           ? "project_sync_token"
                                                                                  : "project_permission_sync_token"));
    }
    EXPECT_EQ(tokenRows(), 4U);

    // A teammate's change made meanwhile comes down with the next pull.
    data().renameKit(demo.iconsKitID, "Icon Set");
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    std::string name;
    background().performAndWait([&] { name = ScopeKit::fetch(demo.iconsKitID, demo.spaceID, &background())->name(); });
    EXPECT_EQ(name, "Icon Set");
    EXPECT_EQ(count("ScopeKit"), 2U);
}

// A saved row and an unsaved insert of one key in the background context: the
// pull starts from the row it will write its token into, as every other reader
// of the rows does.
TEST_F(PullTaskTest, ADuplicatedTokenRowIsReadAsTheRowThePullWrites) {
    struct LoadingPull : PullTask {
        using PullTask::prepare;
        using PullTask::PullTask;
    };
    background().performAndWait([&] {
        for (const char* value : {"kept", "stale"}) {
            auto row = background().insertNewObject<Meta>("Meta");
            row->setGroup("SyncToken");
            row->setKey("project_sync_token");
            row->setValue(value);
            if (row->value() == "kept") {
                background().save();
            }
        }
    });
    const auto pull = std::make_shared<LoadingPull>(session);
    pull->prepare();
    EXPECT_EQ(pull->tokens().at(SyncTokenKey::kits), "kept");
    background().performAndWait(
        [&] { EXPECT_EQ(Meta::fetch(SyncTokenKey::kits, MetaGroup::SyncToken, &background())->value(), "kept"); });
}

TEST_F(PullTaskTest, HasMoreReadsAsTheServiceMeansIt) {
    const std::vector<std::pair<std::optional<nlohmann::json>, bool>> cases = {
        {true, true}, {"TRUE", true}, {"1", true},  {2, true},        {false, false},
        {0, false},   {"0", false},   {"x", false}, {nullptr, false}, {std::nullopt, false},
    };
    for (const auto& [value, more] : cases) {
        cloud().clearRecord();
        Quirk quirk;
        quirk.hasMore = value;
        quirk.hasMoreMissing = !value.has_value();
        data().addPageQuirk("/v4/sync/spaces", quirk);
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        EXPECT_EQ(cloud().requests("GET", "/v4/sync/spaces").size(), more ? 2U : 1U)
            << (value ? value->dump() : "missing");
    }
}

TEST_F(PullTaskTest, APageWithoutATokenIsAskedForAgainWithTheOldOne) {
    data().setPageSize(1);
    data().addPageQuirk("/v4/sync/kits", Quirk{.omitToken = true});
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    const auto pages = cloud().requests("GET", "/v4/sync/kits");
    ASSERT_GE(pages.size(), 3U);
    EXPECT_FALSE(queryToken(pages[0]));
    EXPECT_FALSE(queryToken(pages[1]));  // the same page again
    EXPECT_TRUE(queryToken(pages[2]));
    EXPECT_EQ(count("ScopeKit"), 2U);
}

TEST_F(PullTaskTest, AServiceThatNeverMovesItsTokenFailsThePullWithoutAThirdRequest) {
    const Quirk stuck{.hasMore = true, .omitToken = true};
    data().addPageQuirk("/v4/sync/spaces", stuck, 5);
    const Task::Status status = run(PullTask::make(session));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
    EXPECT_EQ(cloud().requests("GET", "/v4/sync/spaces").size(), 2U);
    EXPECT_EQ(tokenRows(), 0U);
}

TEST_F(PullTaskTest, AFailedKitMemberPageWritesNoTokenAtAll) {
    cloud().injectFault("GET", "/v4/sync/kits/members", CloudStandIn::errorEnvelope(99, "Try later"));
    const Task::Status status = run(PullTask::make(session));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
    EXPECT_EQ(status.error()->message, "Try later");
    EXPECT_EQ(tokenRows(), 0U);
    EXPECT_EQ(count("ScopeKit"), 2U);  // what was applied stays
}

TEST_F(PullTaskTest, AFailedSpacePageCancelsTheOtherThreeBeforeTheySend) {
    cloud().injectFault("GET", "/v4/sync/spaces", CloudStandIn::html502());
    const Task::Status status = run(PullTask::make(session));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(cloud().requests().size(), 1U);
    EXPECT_EQ(tokenRows(), 0U);
}

TEST_F(PullTaskTest, AnAnswerWithoutTheListFailsWithTheMissingKey) {
    cloud().injectFault("GET", "/v4/sync/spaces", CloudStandIn::truncatedJSON());
    Task::Status status = run(PullTask::make(session));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::serverError);
}

// The user deletes a kit while a pull that carries it (a teammate renamed it) is on
// its way: the older copy the pull brings leaves the deletion alone, and the next
// push tells the service.
TEST_F(PullTaskTest, AKitDeletedWhileAPullCarryingItIsOnItsWayStaysDeletedAndIsPushed) {
    // The service's clock, which the deletion is dated on (learnt from its answers to
    // the second), runs a minute ahead of the one that dates the teammate's change:
    // the deletion is the newer however fast the test runs.
    cloud().setClockSkew(std::chrono::minutes(1));
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    data().renameKit(demo.brandKitID, "Brand Renamed");
    cloud().clearRecord();
    cloud().injectFault("GET", "/v4/sync/kits", CloudStandIn::lateAnswer(std::chrono::minutes(10)));
    session->syncQueue()->addOperation(PullTask::make(session));
    // The service has answered from the kit as it stood; the answer waits.
    ASSERT_TRUE(drainMainQueueUntil([&] { return !cloud().requests("GET", "/v4/sync/kits").empty(); },
                                    std::chrono::seconds(60)));
    ObjectContext& main = *session->mainMOC();
    ScopeKit::fetch(demo.brandKitID, demo.spaceID, &main)->deleteKit();
    session->saveMainMOC();
    cloud().releaseLateAnswers();
    ASSERT_TRUE(session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::seconds(60)));
    background().performAndWait([&] {
        const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(demo.brandKitID, demo.spaceID, &background());
        const std::shared_ptr<KitVersion> draft = KitVersion::fetch(demo.brandKitID, 0, &background());
        ASSERT_TRUE(kit && draft);
        EXPECT_EQ(kit->name(), "Brand Renamed") << "the rest of the teammate's change arrives";
        EXPECT_EQ(kit->status(), "deleted");
        EXPECT_EQ(draft->status(), "deleted");
        EXPECT_TRUE(draft->hasUpdates());
    });

    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(data().kitAsSeenBy(demo.brandKitID, userID).value("status", ""), "deleted");
}

// A teammate trashes a kit whose draft holds a newer change of this user's that waits
// for the push: the kit goes to the trash here too, and the push does not bring it back.
TEST_F(PullTaskTest, AKitTrashedByATeammateIsTrashedHereDespiteANewerLocalChangeAndStaysTrashed) {
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    data().setKitStatus(demo.brandKitID, "trashed");
    ObjectContext& main = *session->mainMOC();
    const std::shared_ptr<KitVersion> draft = KitVersion::fetch(demo.brandKitID, 0, &main);
    ASSERT_TRUE(draft);
    // Any change of the draft made after the teammate's, not pushed yet.
    draft->setHasUpdates(true);
    draft->setUpdatedAt(serverNow() + std::chrono::minutes(1));
    session->saveMainMOC();

    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    background().performAndWait([&] {
        const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(demo.brandKitID, demo.spaceID, &background());
        const std::shared_ptr<KitVersion> pulled = KitVersion::fetch(demo.brandKitID, 0, &background());
        ASSERT_TRUE(kit && pulled);
        EXPECT_EQ(kit->status(), "trashed");
        EXPECT_EQ(pulled->status(), "trashed");
        EXPECT_TRUE(pulled->hasUpdates()) << "the local change still waits for the push";
    });
    ASSERT_TRUE(run(PushTask::make(session)).isCompleted());
    EXPECT_EQ(data().kitAsSeenBy(demo.brandKitID, userID).value("status", ""), "trashed");
}

TEST_F(PullTaskTest, TokensGoIntoThePullsOwnSessionEvenWhenAnotherIsCurrent) {
    test::TempDir otherFolder;
    auto otherStack = ManagedObjectContext::make(otherFolder / "user_7.sqlite", ManagedObjectContext::StoreType::sqlite,
                                                 currentModel());
    auto other = std::make_shared<Session>("7", std::nullopt, otherStack);
    Session::setCurrent(other);
    ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
    EXPECT_EQ(tokenRows(), 4U);
    std::size_t otherRows = 0;
    std::size_t otherSpaces = 0;
    ObjectContext& otherContext = *otherStack->backgroundContext();
    otherContext.performAndWait([&] {
        otherRows = Meta::fetchGroup(MetaGroup::SyncToken, &otherContext).size();
        otherSpaces = otherContext.count(FetchRequest("Scope"));
    });
    EXPECT_EQ(otherRows, 0U);
    EXPECT_EQ(otherSpaces, 0U);
    Session::setCurrent(session);
}

TEST_F(PullTaskTest, WithoutATokenNothingIsSentAndThePullFailsUnauthorized) {
    session->setAccessToken(std::nullopt);
    const Task::Status status = run(PullTask::make(session));
    ASSERT_TRUE(status.isFailed());
    EXPECT_EQ(status.error()->code, SyncError::Code::unauthorized);
    EXPECT_TRUE(cloud().requests().empty());
}

}  // namespace
}  // namespace plimo
