#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "tests/support/ImageFixtures.hpp"
#include "tests/support/SyncFixture.hpp"

namespace plimo {
namespace {

using nlohmann::json;
using test::CloudStandIn;
using namespace std::chrono_literals;

// Waits on the main queue for a completion that takes one value.
template <typename Value>
class Awaited {
public:
    // The callback keeps a plain pointer to this object, so the Awaited must stay alive and in
    // place until the completion has run.
    std::function<void(Value)> completion() {
        return [this](Value value) { value_.emplace(std::move(value)); };
    }
    // The value once it arrived; a test failure (and none) after a bounded wait.
    const std::optional<Value>& wait() {
        // EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(drainMainQueueUntil([this] { return value_.has_value(); }, 30s)) << "no completion";
        return value_;
    }
    // Does not run the queue, so true right after a call means that the completion was called
    // before the call returned.
    bool arrived() const { return value_.has_value(); }

private:
    std::optional<Value> value_;
};

using ErrorAwait = Awaited<std::optional<SyncError>>;

// The error a completion reported; none for success (a missing completion has
// already failed the test in wait()).
std::optional<SyncError> reported(ErrorAwait& awaited) {
    // Two optionals are nested here: the outer one says whether the completion ran, the inner one
    // whether it brought an error. Both "not run" and "success" come out as none, so some tests
    // check the outer one themselves.
    const auto& value = awaited.wait();
    return value ? *value : std::nullopt;
}

class KitServerRequestTest : public test::SyncFixture {
protected:
    void SetUp() override {
        // The pull creates the kit that is fetched next, so it has to succeed first.
        ASSERT_TRUE(run(PullTask::make(session)).isCompleted());
        kit = ScopeKit::fetch(demo.brandKitID, demo.spaceID, session->mainMOC().get());
        ASSERT_NE(kit, nullptr);
        route = "/v4/kits/" + demo.spaceID + "/" + demo.brandKitID;
        // Drops the requests of the pull, so that tests can count their own from zero.
        cloud().clearRecord();
    }

    // The token stored in a fresh read of the kit.
    std::optional<std::string> storedToken() {
        std::optional<std::string> token;
        // Reading in another context shows what was saved, where the kit in the main context would
        // also show an unsaved change. performAndWait blocks, so capturing the local by reference
        // holds.
        background().performAndWait(
            [&] { token = ScopeKit::fetch(demo.brandKitID, demo.spaceID, &background())->accessToken(); });
        return token;
    }

    std::shared_ptr<ScopeKit> kit;
    std::string route;
};

TEST_F(KitServerRequestTest, PublicLinkIsStoredAndRevoked) {
    Awaited<Result<std::shared_ptr<ScopeKit>>> created;
    kit->generatePublicLink(created.completion());
    ASSERT_TRUE(created.wait()->ok());
    // The completion hands back the same object the call was made on, not a copy.
    EXPECT_EQ(*created.wait()->value(), kit);
    const auto posted = cloud().requests("POST", route + "/share");
    ASSERT_EQ(posted.size(), 1U);
    const std::optional<std::string> token = kit->accessToken();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(storedToken(), token);  // saved
    EXPECT_NE(kit->webURL().find("kit_token=" + *token), std::string::npos);

    ErrorAwait revoked;
    kit->revokePublicLink(revoked.completion());
    EXPECT_FALSE(reported(revoked).has_value());
    EXPECT_EQ(cloud().requests("DELETE", route + "/share").size(), 1U);
    // The token must go from the object and from the store alike, and with it the token part of
    // the web address.
    EXPECT_EQ(kit->accessToken(), std::nullopt);
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_EQ(kit->webURL().find("kit_token"), std::string::npos);
}

TEST_F(KitServerRequestTest, CoverRequestsSendTheirBodiesAndApplyTheReply) {
    Awaited<Result<void>> byAsset;
    kit->updateCover(ScopeKit::CoverImageAction::usingAsset("A-1"), byAsset.completion());
    ASSERT_TRUE(byAsset.wait()->ok());
    // The new address comes out of the service's reply, so this also shows that the reply was
    // applied to the kit.
    EXPECT_EQ(kit->coverURL(), "https://media.plimo.local/assets/A-1/cover.png");

    Awaited<Result<void>> byImage;
    kit->updateCover(ScopeKit::CoverImageAction::uploading(test::solidImage(4, 3)), byImage.completion());
    ASSERT_TRUE(byImage.wait()->ok());
    EXPECT_EQ(kit->coverURL(), "https://media.plimo.local/covers/" + demo.brandKitID + ".png");

    Awaited<Result<void>> reset;
    kit->updateCover(ScopeKit::CoverImageAction::resetting(), reset.completion());
    ASSERT_TRUE(reset.wait()->ok());
    EXPECT_EQ(kit->coverURL(), std::nullopt);

    const auto sent = cloud().requests("PUT", route + "/images/cover");
    // The three requests went to one route and differ in their bodies, which are checked in the
    // order they were sent.
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(sent[0].json, json({{"asset_uuid", "A-1"}}));
    // The upload sends the bare image as its body, not JSON, and names its format in the content
    // type. Its length must equal that of the same image encoded as PNG.
    EXPECT_EQ(sent[1].json, std::nullopt);
    EXPECT_EQ(sent[1].headers.at("content-type"), "image/png");
    EXPECT_EQ(sent[1].bodyBytes, test::solidImage(4, 3).representationForType(ImageFileType::png)->size());
    ASSERT_TRUE(sent[1].userID.has_value());  // signed like any other request
    EXPECT_EQ(sent[2].json, json({{"reset", true}}));
}

TEST_F(KitServerRequestTest, AnImageWithoutPixelsFailsAtOnceAndSendsNothing) {
    Awaited<Result<void>> outcome;
    // A default-made Image has nothing to encode, so the call fails before a request is built.
    kit->updateCover(ScopeKit::CoverImageAction::uploading(Image()), outcome.completion());
    ASSERT_TRUE(outcome.arrived());  // on the calling thread, before the call returned
    EXPECT_EQ(outcome.wait()->error()->code, SyncError::Code::unknown);
    EXPECT_EQ(outcome.wait()->error()->message, "An error occured");
    EXPECT_TRUE(cloud().requests().empty());
}

TEST_F(KitServerRequestTest, OddAnswersOfTheService) {
    // A share answer whose token is text, not an object: nothing is stored.
    kit->setAccessToken(std::nullopt);
    // The envelope reports success and just its content has the wrong shape, so the call has to
    // check the token itself before it stores anything.
    cloud().injectFault("POST", route + "/share", CloudStandIn::successResult({{"token", "plain"}}));
    Awaited<Result<std::shared_ptr<ScopeKit>>> shared;
    kit->generatePublicLink(shared.completion());
    ASSERT_NE(shared.wait()->error(), nullptr);
    EXPECT_EQ(shared.wait()->error()->code, SyncError::Code::serverError);
    EXPECT_EQ(shared.wait()->error()->message, "There was a problem connecting to the server");
    EXPECT_EQ(kit->accessToken(), std::nullopt);

    // A cover answer without the kit: the service took it, yet the caller hears of a fault.
    cloud().injectFault("PUT", route + "/images/cover", CloudStandIn::successResult(json::object()));
    Awaited<Result<void>> cover;
    kit->updateCover(ScopeKit::CoverImageAction::resetting(), cover.completion());
    ASSERT_NE(cover.wait()->error(), nullptr);
    EXPECT_EQ(cover.wait()->error()->code, SyncError::Code::serverError);
    EXPECT_EQ(cover.wait()->error()->message, "Something went wrong");

    // Removing a store kit answered without a kit still succeeds.
    cloud().injectFault("DELETE", route, CloudStandIn::successResult(json::object()));
    ErrorAwait removed;
    kit->removePurchase(removed.completion());
    ASSERT_TRUE(removed.wait().has_value());
    EXPECT_FALSE(reported(removed).has_value());
    // With no kit in the reply there is nothing to apply, so the status stays as it was; the next
    // test shows the reply that changes it.
    EXPECT_EQ(kit->status(), "active");
}

TEST_F(KitServerRequestTest, RemovingAPurchaseAppliesTheKitOfTheReply) {
    ErrorAwait removed;
    kit->removePurchase(removed.completion());
    ASSERT_TRUE(removed.wait().has_value());
    EXPECT_FALSE(reported(removed).has_value());
    EXPECT_EQ(kit->status(), "deleted");
    std::string stored;
    background().performAndWait(
        [&] { stored = ScopeKit::fetch(demo.brandKitID, demo.spaceID, &background())->status(); });
    EXPECT_EQ(stored, "deleted");
}

TEST_F(KitServerRequestTest, BrokenAnswersFailClearlyAndKeepTheToken) {
    // One second is shorter than the 3 s delay below, which forces the time-out, and far shorter
    // than the 30 s that wait() allows.
    Request::overrideRequestTimeout(1.0);
    const std::optional<std::string> before = kit->accessToken();
    struct Case {
        const char* name;
        CloudStandIn::Fault fault;
        SyncError::Code code;
    };
    const std::vector<Case> cases = {
        {"html 502", CloudStandIn::html502(), SyncError::Code::serverError},
        {"cut off", CloudStandIn::truncatedJSON(), SyncError::Code::serverError},
        {"time-out", CloudStandIn::delayed(3s), SyncError::Code::connectionFailed},
        {"refused", CloudStandIn::errorEnvelope(403, "No"), SyncError::Code::permissionDenied},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        cloud().injectFault("DELETE", route + "/share", test.fault);
        ErrorAwait revoked;
        kit->revokePublicLink(revoked.completion());
        const std::optional<SyncError> error = reported(revoked);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, test.code);
        EXPECT_FALSE(error->message.empty());
        // As long as the service has not confirmed the removal, the link may still work, so the
        // token stays both in memory and in the store.
        EXPECT_EQ(kit->accessToken(), before);
        EXPECT_EQ(storedToken(), before);
    }
    // The override applies to requests in general, so it is lifted for whatever runs next.
    Request::overrideRequestTimeout(std::nullopt);
}

TEST_F(KitServerRequestTest, AKitDeletedBeforeItsReplyStillEndsTheWait) {
    // The delay keeps the reply away long enough for the kit to be deleted first.
    cloud().injectFault("DELETE", route + "/share", CloudStandIn::delayed(300ms));
    ErrorAwait revoked;
    kit->revokePublicLink(revoked.completion());
    session->mainMOC()->deleteObject(*kit);
    session->mainMOC()->save();
    const std::optional<SyncError> error = reported(revoked);
    ASSERT_TRUE(error.has_value());
    // The service accepted the request, but there is no kit left to apply it to. The caller gets
    // an error instead of waiting for ever.
    EXPECT_EQ(error->code, SyncError::Code::objectNotFound);
}

TEST_F(KitServerRequestTest, RefreshFetchesTheKitAgainAndAlwaysEnds) {
    // The fetch ends on the sync queue; the test reads its answer on the main thread.
    const auto onMain = [](ErrorAwait& awaited) {
        // The completion is copied into the callback because the callback may outlive this call;
        // the Awaited it points to stays on the test's stack.
        return [completion = awaited.completion()](std::optional<SyncError> error) {
            runMain([completion, error] { completion(error); });
        };
    };
    ErrorAwait refreshed;
    kit->refresh(onMain(refreshed));
    EXPECT_FALSE(reported(refreshed).has_value());
    // A refresh goes through the sync route for a single kit, not through `route`, which serves
    // the direct requests.
    EXPECT_EQ(cloud().requests("GET", "/v4/sync/kits/" + demo.spaceID + "/" + demo.brandKitID).size(), 1U);

    Session::setCurrent(nullptr);
    ErrorAwait signedOut;
    kit->refresh(onMain(signedOut));
    // value_or supplies a plain error if none was reported, so that an empty optional is not
    // dereferenced.
    EXPECT_EQ(reported(signedOut).value_or(SyncError()).code, SyncError::Code::unauthorized);
    Session::setCurrent(session);

    // No save follows: a deletion that is still pending in the main context is enough for refresh
    // to give up.
    session->mainMOC()->deleteObject(*kit);
    ErrorAwait deleted;
    kit->refresh(onMain(deleted));
    EXPECT_EQ(reported(deleted).value_or(SyncError()).code, SyncError::Code::objectNotFound);
}

TEST_F(KitServerRequestTest, WithoutASessionNothingIsSigned) {
    Session::setCurrent(nullptr);
    ErrorAwait revoked;
    kit->revokePublicLink(revoked.completion());
    const std::optional<SyncError> error = reported(revoked);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, SyncError::Code::unauthorized);
    EXPECT_EQ(error->message, "You must be logged in to do this");

    Awaited<Result<void>> cover;
    kit->updateCover(ScopeKit::CoverImageAction::uploading(test::solidImage(2, 2)), cover.completion());
    ASSERT_TRUE(cover.arrived());
    // Without a session an upload fails inside the call and with the general message, whereas
    // revoking tells the user to log in.
    EXPECT_EQ(cover.wait()->error()->message, "An error occured");
    EXPECT_TRUE(cloud().requests().empty());
    Session::setCurrent(session);
}

}  // namespace
}  // namespace plimo
