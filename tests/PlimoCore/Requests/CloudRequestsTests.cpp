// The client against the stand-in cloud service over real HTTP on 127.0.0.1.
#include <future>

#include <gtest/gtest.h>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Config/DeviceInfo.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using Code = SyncError::Code;
using test::CloudFixture;
using test::CloudStandIn;

// Gives each test its own cloud service and a blocking way to call it. Tests log in through the
// fixture, send with secure(), then compare the result with what the service recorded, so both
// ends of one exchange are checked.
class CloudRequestsTest : public testing::Test {
protected:
    // The timeout override is static and would outlast the test that set it, so it is cleared
    // after every test, also after one that stopped at a failed ASSERT.
    void TearDown() override { Request::overrideRequestTimeout(std::nullopt); }

    // Turns the callback interface into a return value: wait() supplies the completion, and the
    // result passed to it comes back to the test.
    Result<nlohmann::json> secure(const std::shared_ptr<Session>& session, HTTPMethod method, const std::string& route,
                                  std::optional<nlohmann::json> params = std::nullopt) {
        return CloudFixture::wait([&](Request::Completion done) {
            Request::executeSecureRequest(session, method, route, params, std::nullopt, std::move(done));
        });
    }

    // Must stay declared before cloud_, because members are initialised in declaration order and
    // the reference is taken from this object.
    CloudFixture fixture_;
    CloudStandIn& cloud_ = fixture_.cloud();
};

TEST_F(CloudRequestsTest, LoginThenSignedRequestsAreAccepted) {
    const std::int64_t id = cloud_.addUser("ann@example.com", "secret", "Ann");
    const std::shared_ptr<Session> session = fixture_.login("ann@example.com");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->accountID(), std::to_string(id));

    // The login goes out before there is a token, so it has no authorization header. It carries
    // the app version but not the platform, which the signed request further down does send.
    const CloudStandIn::RecordedRequest login = cloud_.requests("POST", "/login/json/").at(0);
    EXPECT_EQ(login.form.at("email"), "ann@example.com");
    EXPECT_EQ(login.headers.at("x-plimo-app-version"), "42");
    EXPECT_FALSE(login.headers.contains("x-plimo-app-platform"));
    EXPECT_FALSE(login.headers.contains("authorization"));

    const Result<nlohmann::json> me = secure(session, HTTPMethod::GET, "/v4/me");
    ASSERT_TRUE(me.ok()) << me.error()->logDescription();
    EXPECT_EQ((*me.value())["user"]["email"], "ann@example.com");

    const CloudStandIn::RecordedRequest recorded = cloud_.requests("GET", "/v4/me").at(0);
    // The service worked out the account from the signed request, and it is the one the session
    // logged in to.
    EXPECT_EQ(recorded.userID, id);
    EXPECT_EQ(recorded.headers.at("x-plimo-app-bundle-id"), "com.plimoapp.Plimo");
    EXPECT_EQ(recorded.headers.at("x-plimo-app-service-id"), "local");
    EXPECT_EQ(recorded.headers.at("x-plimo-app-platform"), DeviceInfo::platformDescription());
    EXPECT_EQ(recorded.headers.at("x-plimo-app-version"), "42");
}

// The optional last argument names the queue on which the completion runs. The check sits inside
// the completion because only there is that queue the current one; the result is then passed on to
// the waiting test.
TEST_F(CloudRequestsTest, AnswersAreHandledOnTheQueueTheCallerNames) {
    const std::shared_ptr<Session> session = fixture_.login("queue@example.com");
    ASSERT_TRUE(session);
    const std::shared_ptr<DispatchQueue> callers = DispatchQueue::make("CallerQueue");
    const Result<nlohmann::json> me = CloudFixture::wait([&](Request::Completion done) {
        Request::executeSecureRequest(
            session, HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt,
            [callers, done = std::move(done)](Result<nlohmann::json> result) {
                EXPECT_TRUE(callers->isCurrent());
                done(std::move(result));
            },
            callers);
    });
    ASSERT_TRUE(me.ok()) << me.error()->logDescription();
    EXPECT_EQ((*me.value())["user"]["email"], "queue@example.com");
}

// The values hold characters that mean something in a query: plus, slash, equals, ampersand,
// percent and space. Client and service must encode them alike, or the signatures differ and the
// request is refused.
TEST_F(CloudRequestsTest, ParametersThatNeedEncodingStillSign) {
    const std::shared_ptr<Session> session = fixture_.login("bob@example.com");
    ASSERT_TRUE(session);
    // "/v4/me" ignores parameters, but the stand-in signs over them all the same.
    const Result<nlohmann::json> me =
        secure(session, HTTPMethod::GET, "/v4/me",
               nlohmann::json{{"token", "a+b/c=="}, {"query", "Ann & Bob = 100%"}, {"suggestions", true}, {"v", 0}});
    ASSERT_TRUE(me.ok()) << me.error()->logDescription();
    const CloudStandIn::RecordedRequest recorded = cloud_.requests("GET", "/v4/me").at(0);
    // The keys come out sorted because a JSON object of this library keeps them in that order, not
    // in the order written above. The boolean and the number arrive as the texts "true" and "0".
    EXPECT_EQ(recorded.query,
              (std::vector<std::pair<std::string, std::string>>{
                  {"query", "Ann & Bob = 100%"}, {"suggestions", "true"}, {"token", "a+b/c=="}, {"v", "0"}}));
}

// Parameters of a POST travel as a JSON body. Both calls must pass the signature check and also
// leave their nested object with the service, so a body that was dropped would be noticed as well.
TEST_F(CloudRequestsTest, JSONBodiesAreSentButNotSigned) {
    const std::shared_ptr<Session> session = fixture_.login("cy@example.com");
    ASSERT_TRUE(session);
    ASSERT_TRUE(secure(session, HTTPMethod::POST, "/v4/me", nlohmann::json{{"progress", {{"app_login", true}}}}).ok());
    EXPECT_EQ(cloud_.user("cy@example.com")->progress, (nlohmann::json{{"app_login", true}}));
    ASSERT_TRUE(secure(session, HTTPMethod::POST, "/v4/analytics/people", nlohmann::json{{"data", {{"k", 1}}}}).ok());
    EXPECT_EQ(cloud_.analytics(), (nlohmann::json{{"k", 1}}));
}

TEST_F(CloudRequestsTest, AForgedTokenSecretIsRefused) {
    const std::shared_ptr<Session> session = fixture_.login("dee@example.com");
    ASSERT_TRUE(session);
    // The token itself stays valid and only its secret is wrong. The service can therefore still
    // find the account, and the refusal comes from comparing signatures, not from an unknown
    // token.
    session->setAccessToken(AccessToken{session->accessToken()->token, "not-the-secret"});
    const Result<nlohmann::json> me = secure(session, HTTPMethod::GET, "/v4/me");
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error()->code, Code::unauthorized);
    EXPECT_EQ(cloud_.requests("GET", "/v4/me").at(0).authFailure, "signature mismatch");
}

// Signing up needs no session: the form request is built once and sent twice. The first answer
// brings an access token; the second meets the address that now exists and must map to its own
// error code, not a general one.
TEST_F(CloudRequestsTest, SignUpThroughTheFormRequest) {
    std::optional<HttpRequest> request = Request::authRequest("/signup/json/", {{"email", "eve@example.com"},
                                                                                {"name", "Eve"},
                                                                                {"password", "pw"},
                                                                                {"newsletter_emails", "true"},
                                                                                {"product_emails", "false"},
                                                                                {"company", "Acme"}});
    ASSERT_TRUE(request);
    const Result<nlohmann::json> created =
        CloudFixture::wait([&](Request::Completion done) { Request::send(*request, done); });
    ASSERT_TRUE(created.ok());
    EXPECT_TRUE(AccessToken::fromJSON((*created.value())["access_token"]));
    // Form fields are text, so the flag is stored as the string "true" and not as a boolean.
    EXPECT_EQ(cloud_.user("eve@example.com")->signup["newsletter_emails"], "true");

    const Result<nlohmann::json> again =
        CloudFixture::wait([&](Request::Completion done) { Request::send(*request, done); });
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error()->code, Code::userAlreadyExists);
}

// An error envelope has to survive the trip in three parts: the number 901 becomes a named code,
// the message stays word for word, and the extra fields are available as the recovery result.
TEST_F(CloudRequestsTest, ServiceErrorsCarryCodeMessageAndRecovery) {
    const std::shared_ptr<Session> session = fixture_.login("fay@example.com");
    ASSERT_TRUE(session);
    cloud_.injectFault("GET", "/v4/me",
                       CloudStandIn::errorEnvelope(901, "Please update Plimo", {{"minimum_osx_build", 99}}));
    const Result<nlohmann::json> me = secure(session, HTTPMethod::GET, "/v4/me");
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error()->code, Code::appVersionExpired);
    EXPECT_EQ(me.error()->message, "Please update Plimo");
    ASSERT_TRUE(me.error()->recoveryResult());
    EXPECT_EQ((*me.error()->recoveryResult())["minimum_osx_build"], 99);

    cloud_.setUserDisabled("fay@example.com", true);
    // The injected fault served one request only, so this one gets as far as the account and
    // reports that it is disabled.
    EXPECT_EQ(secure(session, HTTPMethod::GET, "/v4/me").error()->code, Code::userDisabled);
}

TEST_F(CloudRequestsTest, MisbehavingAnswersBecomeErrors) {
    const std::shared_ptr<Session> session = fixture_.login("gus@example.com");
    ASSERT_TRUE(session);
    struct Case {
        const char* name;
        CloudStandIn::Fault fault;
        std::optional<Code> expected;  // none: success
    };
    // An answer that arrives but is no valid success envelope is a server error, while a
    // connection closed without an answer is a connection failure. The chunked answer is ordinary
    // HTTP and must be put together and succeed, so its expected code is empty.
    const Case cases[] = {
        {"HTML 502", CloudStandIn::html502(), Code::serverError},
        {"JSON that is not an object", CloudStandIn::nonObjectJSON(), Code::serverError},
        {"no success", CloudStandIn::missingSuccess(), Code::serverError},
        {"empty body", CloudStandIn::emptyBody(), Code::serverError},
        {"closed connection", CloudStandIn::closeConnection(), Code::connectionFailed},
        {"answer in chunks", CloudStandIn::chunked(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Injected anew for each row, directly before the one request that is to meet it.
        cloud_.injectFault("GET", "/v4/me", c.fault);
        const Result<nlohmann::json> me = secure(session, HTTPMethod::GET, "/v4/me");
        if (c.expected) {
            // This has to be an ASSERT, because the next line reads through the error and a
            // success has none.
            ASSERT_FALSE(me.ok());
            EXPECT_EQ(me.error()->code, *c.expected);
        } else {
            EXPECT_TRUE(me.ok());
        }
    }
}

TEST_F(CloudRequestsTest, AnAnswerLaterThanTheTimeoutIsAConnectionFailure) {
    const std::shared_ptr<Session> session = fixture_.login("hal@example.com");
    ASSERT_TRUE(session);
    // The limit must be shorter than the 4s delay injected below, so that the client gives up
    // before the answer comes. TearDown removes it again.
    Request::overrideRequestTimeout(1);
    cloud_.injectFault("GET", "/v4/me", CloudStandIn::delayed(4s));
    const Result<nlohmann::json> me = secure(session, HTTPMethod::GET, "/v4/me");
    ASSERT_FALSE(me.ok());
    EXPECT_EQ(me.error()->code, Code::connectionFailed);
    ASSERT_TRUE(me.error()->translatedError());
    // The general code is the same as for a closed connection, so the timeout only shows in the
    // wrapped transport error. The cast throws if something other than a TransportError is stored
    // there.
    EXPECT_EQ(std::any_cast<TransportError>(*me.error()->translatedError()).kind, TransportError::Kind::timedOut);
}

// Follows the clock offset through two changes. The service runs two hours ahead and accepts
// timestamps within five minutes, so a client signing with its own time would be 7200 seconds out
// where 300 are allowed.
TEST_F(CloudRequestsTest, ASkewedMachineSignsWithTheServersTime) {
    cloud_.setClockSkew(std::chrono::hours(2));
    cloud_.setTimestampWindow(5min);
    cloud_.setNonceReplayCheck(true);
    const std::shared_ptr<Session> session = fixture_.login("ida@example.com");
    ASSERT_TRUE(session);
    // The login answer's Date header has set the offset...
    EXPECT_NEAR(ServerClock::offset(), 7200, 5);
    // ...so signed requests carry the service's time, and each a fresh nonce.
    ASSERT_TRUE(secure(session, HTTPMethod::GET, "/v4/me").ok());
    // The second identical request follows at once while the replay check is on, so a reused nonce
    // would be refused here.
    ASSERT_TRUE(secure(session, HTTPMethod::GET, "/v4/me").ok());

    cloud_.setServerClockPlacement(CloudStandIn::ClockPlacement::topLevel);
    // The service now runs an hour behind while the client still adds 7200 seconds. Its next
    // timestamp is 7200 + 3600 = 10800 seconds ahead, far outside the window.
    cloud_.setClockSkew(-std::chrono::hours(1));
    ASSERT_FALSE(secure(session, HTTPMethod::GET, "/v4/me").ok()) << "signed with the old offset: outside the window";
    EXPECT_NEAR(ServerClock::offset(), -3600, 5) << "even a refusal brings the clock along";
    // Succeeds without a new login, because the refused answer has already moved the offset. One
    // failed request is the price of a clock jump.
    EXPECT_TRUE(secure(session, HTTPMethod::GET, "/v4/me").ok());
}

// The offset is the process's: a test that skews the stand-in leaves none behind.
TEST(CloudFixtureClock, ASkewedStandInsOffsetGoesWithItsFixture) {
    {
        // The fixture lives in an inner scope so that its destructor runs before the last check.
        // That is also why this is a plain TEST: the member fixture of CloudRequestsTest would
        // still be alive at that point.
        CloudFixture fixture;
        fixture.cloud().setClockSkew(std::chrono::hours(2));
        ASSERT_TRUE(fixture.login("joe@example.com"));
        // Shows that the offset really was set; without this, the check after the scope would pass
        // even if the skew had never reached the clock.
        ASSERT_NEAR(ServerClock::offset(), 7200, 5);
    }
    EXPECT_NEAR(ServerClock::offset(), 0, 1);
}

// Basic requests need no session, yet still send the service id header. The four calls differ only
// in their parameters, and the recorded targets show the query exactly as it went over the wire.
TEST_F(CloudRequestsTest, BasicRequestsEncodeTheirQuery) {
    // The spaces are deliberate: the build number arrives as text with padding and must still be
    // read as 12.
    cloud_.setMinimumBuild(" 12 ");
    const auto basic = [&](std::optional<nlohmann::json> params) {
        return CloudFixture::wait([&](Request::Completion done) {
            Request::basicRequest(HTTPMethod::GET, std::nullopt, "/v4/app-info", "application/x-www-form-urlencoded",
                                  params, std::move(done));
        });
    };
    const Result<nlohmann::json> info = basic(std::nullopt);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(Config::AppInfo::fromJSON(*info.value()).minimumBuild, 12);
    ASSERT_TRUE(basic(nlohmann::json{{"a", 1}}).ok());
    ASSERT_TRUE(basic(nlohmann::json::object()).ok());
    // Left as they are, the ampersand would start a second parameter and the hash would end the
    // query. Encoded, the value is x%26y%3Dz%23.
    ASSERT_TRUE(basic(nlohmann::json{{"q", "x&y=z#"}}).ok());
    const std::vector<CloudStandIn::RecordedRequest> recorded = cloud_.requests("GET", "/v4/app-info");
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[0].target, "/v4/app-info");
    EXPECT_EQ(recorded[1].target, "/v4/app-info?a=1");
    // An empty object gives the same target as no parameters, with no dangling question mark.
    EXPECT_EQ(recorded[2].target, "/v4/app-info");
    EXPECT_EQ(recorded[3].target, "/v4/app-info?q=x%26y%3Dz%23");
    EXPECT_EQ(recorded[0].headers.at("x-plimo-app-service-id"), "local");
}

// The log file is the whole request body, so everything else about the report travels in headers.
// Subject and message are free text and go as Base64, since a header cannot hold line breaks; the
// service must hand them back decoded.
TEST_F(CloudRequestsTest, FeedbackUploadsTheLogFileAsItsBody) {
    const std::shared_ptr<Session> session = fixture_.login("jo@example.com");
    ASSERT_TRUE(session);
    test::TempDir folder;
    const std::string log = "line one\nline two\n";
    test::writeFile(folder / "log", log);
    std::optional<HttpRequest> request =
        Request::signedURLRequest(session, HTTPMethod::POST, "/v4/feedback", std::nullopt,
                                  Request::Headers{{"x-plimo-feedback-subject", base64Encode("Crash")},
                                                   {"x-plimo-feedback-message", base64Encode("It broke")},
                                                   {"x-plimo-feedback-app-build", "42"},
                                                   {"x-plimo-feedback-platform", DeviceInfo::platformDescription()}});
    ASSERT_TRUE(request);
    // Shared with the completion, which keeps its own reference, so the promise still exists if
    // the answer comes after the test has given up waiting.
    auto promise = std::make_shared<std::promise<Result<nlohmann::json>>>();
    std::vector<std::int64_t> sent;
    Request::upload(
        HttpClient::shared(), *request, folder / "log",
        [&](const HttpClient::Progress& progress) { sent.push_back(progress.bytesSent); },
        [promise](HttpResponse response) {
            // A response without a body is turned into an error so that the promise is fulfilled
            // either way and the test fails with a reason instead of running into the time limit.
            promise->set_value(response.body ? decodeJSON(*response.body)
                                             : Result<nlohmann::json>(SyncError(Code::connectionFailed, "no body")));
        });
    auto future = promise->get_future();
    // The limit turns a completion that never runs into a failure. The progress values and the
    // reports are read only after this point, when the upload is over.
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(future.get().ok());
    const std::vector<CloudStandIn::FeedbackReport> reports = cloud_.feedbackReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].subject, "Crash");
    EXPECT_EQ(reports[0].message, "It broke");
    EXPECT_EQ(reports[0].body, log);
    ASSERT_FALSE(sent.empty());
    // The last progress value is the full file: two lines of nine bytes with their line breaks, 18
    // in all. A smaller one would mean that the final step was not reported.
    EXPECT_EQ(sent.back(), static_cast<std::int64_t>(log.size()));
}

TEST_F(CloudRequestsTest, CredentialsNeverReachTheLog) {
    // Declared first, so it is destroyed last, after the session and the recorded lines are gone.
    const test::LoggerReset reset;
    const auto recording = std::make_shared<test::RecordingDestination>(Logger::Level::verbose);
    // Added before the login, because the answer to the login is where the token and its secret
    // first appear. The verbose level lets the most detailed lines in as well.
    Logger::addDestination(recording);
    const std::shared_ptr<Session> session = fixture_.login("kim@example.com");
    ASSERT_TRUE(session);
    ASSERT_TRUE(secure(session, HTTPMethod::GET, "/v4/me", nlohmann::json{{"token", "sync-token-value"}}).ok());
    (void)Logger::flush(10);

    // Guards against an empty result: the searches below would all pass if nothing had been
    // logged. The account's address has to turn up in some line, which shows that answers are
    // written and only their credentials are taken out.
    bool loggedMe = false;
    for (const std::string& line : recording->lines()) {
        EXPECT_EQ(line.find(session->accessToken()->token), std::string::npos) << line;
        EXPECT_EQ(line.find(session->accessToken()->secret), std::string::npos) << line;
        EXPECT_EQ(line.find("sync-token-value"), std::string::npos) << "queries stay out of the log: " << line;
        loggedMe = loggedMe || line.find("kim@example.com") != std::string::npos;
    }
    EXPECT_TRUE(loggedMe) << "other answers are logged, redacted";
}

}  // namespace
}  // namespace plimo
