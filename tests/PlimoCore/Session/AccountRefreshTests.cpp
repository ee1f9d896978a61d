// Session::refreshAccount() against the stand-in: the account, the notices, the log
// request, and the refusals that sign the user out or refuse the application.

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/General/FeedbackReport.hpp"
#include "PlimoCore/Session/Credentials.hpp"

#include "tests/PlimoCore/Session/AccountFixture.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;
using AccountRefresh = AccountFixture;

// Runs the refresh of `session` and waits until it has finished, posts included.
std::optional<SyncError> refresh(Session& session) {
    // The outer optional tells whether the completion ran, the inner one is the error it brought.
    // A success leaves the outer set and the inner empty, which a single optional could not tell
    // from no answer yet.
    std::optional<std::optional<SyncError>> finished;
    session.refreshAccount([&](std::optional<SyncError> error) { finished.emplace(std::move(error)); });
    EXPECT_TRUE(drainMainQueueUntil([&] { return finished.has_value(); }, 30s));
    // Without an answer in time this returns nullopt, the same as a success; the expectation above
    // has then already failed the test.
    return finished.value_or(std::nullopt);
}

// Runs one refresh per refusal and checks the reported error, the posted errors, and whether the
// user is still signed in, in memory and in the info file.
TEST_F(AccountRefresh, RefusalsSignOutOrRefuseTheApplicationAsTheirCodeSays) {
    struct Case {
        const char* name;
        int code;
        // Sent as the recovery part of the error envelope; nullptr becomes a JSON null.
        nlohmann::json recovery;
        std::vector<ConfigError> posted;
        bool signedOut;
    };
    // The running build is 100.
    const Case cases[] = {
        {"expired session", 401, nullptr, {ConfigError::sessionExpired}, true},
        {"disabled account", 5102, nullptr, {ConfigError::accountDisabled}, true},
        {"version refused, minimum 99", 901, {{"minimum_osx_build", 99}}, {}, false},
        {"version refused, minimum 100", 901, {{"minimum_osx_build", "100"}}, {}, false},
        {"version refused, minimum 101",
         901,
         {{"minimum_osx_build", " 101\n"}},
         {ConfigError::expiredAppVersion},
         false},
        {"version refused, no minimum", 901, {{"other", 1}}, {ConfigError::expiredAppVersion}, false},
        {"version refused, no recovery", 901, nullptr, {ConfigError::expiredAppVersion}, false},
        {"server error", 500, nullptr, {}, false},
        {"connection failed", 100, nullptr, {}, false},
    };
    // Gives each case a user of its own, user1, user2 and so on, so a sign-out in one case leaves
    // nothing behind for the next.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Session> session = signIn("user" + std::to_string(++run) + "@example.com");
        ASSERT_TRUE(session);
        // A marker value: the check at the end of the loop can then tell an untouched session from
        // one whose notices were cleared.
        session->setAppNotifications("kept");
        // Posts pile up over the whole loop, so both counts are taken after the sign-in and only
        // what comes later is compared. In the second case postedBefore is 1, and the compared
        // tail holds accountDisabled alone.
        const std::size_t postedBefore = postedErrors().size();
        const int postsBefore = statusPosts();
        // Injected after signIn(), so that the refresh meets the refusal and the sign-in does not.
        cloud.injectFault("GET", "/v4/me", CloudStandIn::errorEnvelope(c.code, "refused", c.recovery));

        const std::optional<SyncError> error = refresh(*session);
        ASSERT_TRUE(error);
        // Code 500 is the one in the table that does not come back under its own number: the error
        // then carries 1.
        EXPECT_EQ(static_cast<int>(error->code), c.code == 500 ? 1 : c.code);
        const std::vector<ConfigError> all = postedErrors();
        EXPECT_EQ(std::vector<ConfigError>(all.begin() + static_cast<long>(postedBefore), all.end()), c.posted);
        EXPECT_EQ(statusPosts() - postsBefore, static_cast<int>(c.posted.size()))
            << "the refusal's sign-out posts nothing of its own";
        EXPECT_EQ(session->valid(), !c.signedOut);
        EXPECT_EQ(Session::current() == nullptr, c.signedOut);
        // Drops the copy in memory, so that the next check sees what the file holds.
        InfoFile::reload();
        EXPECT_EQ(SessionConfig::lastUsed().has_value(), !c.signedOut);
        if (!c.signedOut) {
            EXPECT_EQ(session->appNotifications(), "kept") << "a failure changes nothing";
        }
    }
}

TEST_F(AccountRefresh, WithoutATokenTheSessionCountsAsExpired) {
    const std::shared_ptr<Session> session = signIn("ann@example.com");
    ASSERT_TRUE(session);
    // Takes the token from the session after a complete sign-in, so the missing token is the sole
    // reason for the refusal.
    session->setAccessToken(std::nullopt);
    const std::optional<SyncError> error = refresh(*session);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "You must be logged in to do this");
    EXPECT_EQ(postedErrors(), std::vector<ConfigError>{ConfigError::sessionExpired});
    EXPECT_FALSE(session->valid());
    EXPECT_TRUE(cloud.requests("GET", "/v4/me").empty());
}

TEST_F(AccountRefresh, ASuccessUpdatesTheAccountSetsTheNoticesAndAnswersALogRequest) {
    const std::shared_ptr<Session> session = signIn("ann@example.com");
    ASSERT_TRUE(session);
    // Written before the refresh, at the path a report names as its log, so the body that arrives
    // can be compared with known text.
    writeFile(FeedbackReport(std::nullopt, std::nullopt).logFile, "the log\n");
    int notices = 0;
    const ObservationToken token = NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::notificationsDidChange, [&](const Notification&) { ++notices; });

    cloud.setUserFeatures("ann@example.com", {"fonts", "log-request"});
    cloud.setUserNotifications("ann@example.com", "Maintenance tonight");
    EXPECT_FALSE(refresh(*session));
    EXPECT_EQ(session->appNotifications(), "Maintenance tonight");
    EXPECT_EQ(notices, 1);
    // refresh() waits for the completion alone, so the arrival of the report needs a wait of its
    // own.
    ASSERT_TRUE(drainMainQueueUntil([&] { return cloud.feedbackReports().size() == 1; }, 30s));
    const CloudStandIn::FeedbackReport report = cloud.feedbackReports().at(0);
    EXPECT_EQ(report.subject, "Automated Log Request");
    EXPECT_EQ(report.message, FeedbackReport::kAutomatedMessage);
    EXPECT_EQ(report.body, "the log\n");
    EXPECT_TRUE(drainMainQueueUntil([&] { return logged("Log request sent"); }, 30s));
    const auto stored = Account::fetch(session->accountID(), session->mainMOC().get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->email(), "ann@example.com");

    // "features" as one text asks for nothing; no "notifications" clears them.
    cloud.setUserFeatures("ann@example.com", "log-request");
    cloud.setUserNotifications("ann@example.com", std::nullopt);
    EXPECT_FALSE(refresh(*session));
    EXPECT_EQ(session->appNotifications(), std::nullopt);
    // Clearing the notices is a change as well, so the count goes from 1 to 2.
    EXPECT_EQ(notices, 2);
    // Lets the open requests finish first; a second report still on its way would otherwise slip
    // past the count below.
    ASSERT_TRUE(test::CloudFixture::waitForRequestsAnswered());
    EXPECT_EQ(cloud.feedbackReports().size(), 1u);
    EXPECT_TRUE(postedErrors().empty());
}

TEST_F(AccountRefresh, AnOutcomeArrivingAfterInvalidateIsDropped) {
    const std::shared_ptr<Session> session = signIn("ann@example.com");
    ASSERT_TRUE(session);
    cloud.setUserDisabled("ann@example.com", true);
    // The delay keeps the refusal on its way while the user is removed, so it has to be set before
    // the refresh starts.
    cloud.injectFault("GET", "/v4/me", CloudStandIn::delayed(300ms));
    std::optional<std::optional<SyncError>> finished;
    session->refreshAccount([&](std::optional<SyncError> error) { finished.emplace(std::move(error)); });
    Session::removeCurrent();
    const std::shared_ptr<Session> next = signIn("bo@example.com");
    ASSERT_TRUE(drainMainQueueUntil([&] { return finished.has_value(); }, 30s));
    // The caller still gets its completion, with the error; what is dropped is the effect on the
    // application, the posted error and the sign-out.
    ASSERT_TRUE(finished->has_value());
    EXPECT_EQ((*finished)->code, SyncError::Code::userDisabled);
    EXPECT_TRUE(postedErrors().empty());
    EXPECT_EQ(Session::current(), next) << "the next user stays signed in";
    EXPECT_TRUE(next->valid());
}

}  // namespace
}  // namespace plimo::test
