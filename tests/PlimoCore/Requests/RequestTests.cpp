/*
 * Builds requests through Request and checks their URL, headers, body and signature, without a
 * service having to answer. The tests steer the outcome through state shared by the whole process:
 * the settings store, the installed Config and the current Session. RequestTest sets these up
 * before each of its tests, and a test that needs another build number or base address changes the
 * setting and installs the Config again. Completions in the failure tests run before the call
 * returns, so their results can be checked straight away.
 */
#include "PlimoCore/Requests/Request.hpp"

#include <algorithm>
#include <thread>
#include <strings.h>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Net/PercentEncoding.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Config/DeviceInfo.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using test::CloudFixture;
using test::CloudStandIn;

// Makes a signed-in session without a login. Passing nullopt gives a session that has an id but
// nothing to sign with.
std::shared_ptr<Session> sessionWithToken(const std::string& id, std::optional<AccessToken> token) {
    auto session = std::make_shared<Session>(id, std::nullopt);
    session->setAccessToken(std::move(token));
    return session;
}

// The value of the OAuth parameter `name` in an Authorization header.
std::string oauthParameter(const std::string& header, const std::string& name) {
    // Searching for the name together with =" keeps oauth_token from matching a longer name such
    // as oauth_token_secret. The match may still begin inside another name, so pass the full name,
    // oauth_token rather than token.
    const std::size_t start = header.find(name + "=\"");
    if (start == std::string::npos) {
        return "";
    }
    // The 2 skips the =" after the name. For oauth_token the value starts 13 characters after the
    // match, 11 for the name and 2 for these.
    const std::size_t value = start + name.size() + 2;
    return percentDecode(header.substr(value, header.find('"', value) - value));
}

// Gives each test the same consumer key, local API address and build 42, whatever the test before
// it changed, and signs the current session out afterwards so that no later test falls back on it.
class RequestTest : public testing::Test {
protected:
    void SetUp() override {
        // Both settings are written before install(), so they are in place when
        // Config::Service::local() runs.
        Config::settings()->set("oauth-consumer-key", "0123456789abcdef0123456789abcdef");
        Config::settings()->set("service-local-api", "http://127.0.0.1:45678");
        install(42);
    }
    void TearDown() override { Session::setCurrent(nullptr); }

    // Replaces the process-wide Config with one that differs only in its build number. Tests call
    // it again midway to see whether later requests follow the change.
    static void install(std::int64_t build) {
        Config::setup(Config(Config::Service::local(),
                             {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1", .buildNumber = build},
                             "com.plimoapp.Plimo"));
    }
};

TEST(RequestTimeout, SettingIsClampedToHalfAMinuteToThreeMinutes) {
    test::TempDir folder;
    UserDefaults settings(folder / "suite.json");
    struct Case {
        const char* name;
        std::optional<nlohmann::json> value;
        double expected;
    };
    // Values are in seconds. 10, 0 and -5 are raised to 30, 500 is lowered to 180, and 90 passes
    // unchanged. The text "120" counts as the number 120, and a missing setting gives 30.
    const Case cases[] = {
        {"unset", std::nullopt, 30}, {"10", 10, 30},  {"90", 90, 90},       {"500", 500, 180},
        {"text", "120", 120},        {"zero", 0, 30}, {"negative", -5, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            settings.set("request-timeout", *c.value);
        } else {
            // The cases share one store, so the unset case removes the key instead of relying on
            // its place in the table.
            settings.remove("request-timeout");
        }
        EXPECT_EQ(Request::requestTimeout(settings), c.expected);
    }
}

// The first call without an argument fixes the value for the process, so this test counts on no
// earlier call having done so with another setting.
TEST(RequestTimeout, IsWorkedOutOncePerProcess) {
    Config::settings()->set("request-timeout", 90);
    EXPECT_EQ(Request::requestTimeout(), 90);
    Config::settings()->set("request-timeout", 150);
    EXPECT_EQ(Request::requestTimeout(), 90) << "a change takes effect at the next launch";
    // The override covers the stored value without replacing it: clearing it brings back 90, not
    // the 150 now in the settings.
    Request::overrideRequestTimeout(2.5);
    EXPECT_EQ(Request::requestTimeout(), 2.5);
    Request::overrideRequestTimeout(std::nullopt);
    EXPECT_EQ(Request::requestTimeout(), 90);
}

TEST(DeviceInfo, PlatformDescriptionFromOSRelease) {
    EXPECT_EQ(DeviceInfo::platformDescription("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n"),
              "Linux Debian GNU/Linux 12");
    EXPECT_EQ(DeviceInfo::platformDescription("# comment\nNAME=Fedora\n"), "Linux Fedora");
    // In the file text the name holds a backslash followed by the letter n. The backslash is
    // dropped and the n stays, giving EvilnName; the carriage return in the version goes as well,
    // as do the single quotes. The description is sent as a header value, where a line break would
    // end the header early.
    EXPECT_EQ(DeviceInfo::platformDescription("NAME=\"Evil\\nName\"\nVERSION_ID='1\r'"), "Linux EvilnName 1");
    EXPECT_EQ(DeviceInfo::platformDescription(""), "Linux");
    // This call describes the machine running the test, so only the prefix can be known
    // beforehand.
    EXPECT_TRUE(DeviceInfo::platformDescription().starts_with("Linux"));
}

TEST_F(RequestTest, AppHeadersLeaveOutBuildZero) {
    Request::Headers headers = Request::appHeaders();
    EXPECT_EQ(headers["x-plimo-app-bundle-id"], "com.plimoapp.Plimo");
    EXPECT_EQ(headers["x-plimo-app-service-id"], "local");
    EXPECT_EQ(headers["x-plimo-app-platform"], DeviceInfo::platformDescription());
    // The header carries the build number, 42, and not the Config's version, which is "1".
    EXPECT_EQ(headers["x-plimo-app-version"], "42");
    install(0);
    EXPECT_FALSE(Request::appHeaders().contains("x-plimo-app-version"));
}

TEST_F(RequestTest, AGivenSessionSignsOnlyWithItsOwnToken) {
    const auto signedIn = sessionWithToken("1", AccessToken{"current-token", "s"});
    const auto withoutToken = sessionWithToken("2", std::nullopt);
    EXPECT_FALSE(Request::signedURLRequest(nullptr, HTTPMethod::GET, "/v4/me")) << "nobody signed in";

    // The current session is used only when no session is passed. A session that is passed but has
    // no token gives no request at all, even while somebody else is signed in.
    Session::setCurrent(signedIn);
    EXPECT_FALSE(Request::signedURLRequest(withoutToken, HTTPMethod::GET, "/v4/me"))
        << "another user's token must never sign a session's request";
    const std::optional<HttpRequest> fallback = Request::signedURLRequest(nullptr, HTTPMethod::GET, "/v4/me");
    ASSERT_TRUE(fallback);
    // The token shows whose credentials were used, which the mere presence of a request would not.
    EXPECT_EQ(oauthParameter(*fallback->header("Authorization"), "oauth_token"), "current-token");
}

TEST_F(RequestTest, SignedGetCarriesParametersInTheQueryAndAppHeadersWin) {
    const auto session = sessionWithToken("1", AccessToken{"t+/=", "s"});
    const std::optional<HttpRequest> request = Request::signedURLRequest(
        session, HTTPMethod::GET, "/v4/sync/kits",
        nlohmann::json{{"token", "a+b/c="}, {"v", 0}, {"suggestions", true}, {"query", "Ann & Bob"}},
        Request::Headers{{"X-Plimo-App-Platform", "forged"}, {"x-extra", "kept"}});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    // The parameters appear in alphabetical order, not as written, because nlohmann::json keeps
    // object keys sorted. The Boolean becomes true and the number 0 becomes 0. The plus sign must
    // be sent as %2B, since many servers read a bare + in a query as a space.
    EXPECT_EQ(request->url,
              "http://127.0.0.1:45678/v4/sync/kits?query=Ann%20%26%20Bob&suggestions=true&token=a%2Bb%2Fc%3D&v=0");
    // The caller wrote this header name with capitals, so the app's value has to win regardless of
    // case.
    EXPECT_EQ(request->header("x-plimo-app-platform"), DeviceInfo::platformDescription());
    EXPECT_EQ(request->header("x-extra"), "kept");
    EXPECT_TRUE(request->body.empty());
    const std::string authorization = *request->header("Authorization");
    EXPECT_EQ(oauthParameter(authorization, "oauth_consumer_key"), "0123456789abcdef0123456789abcdef");
    // This token has characters that must be percent-encoded in the header, so getting it back
    // whole shows that they were encoded there.
    EXPECT_EQ(oauthParameter(authorization, "oauth_token"), "t+/=");
    EXPECT_EQ(oauthParameter(authorization, "oauth_version"), "1.0");
    // requestTimeout() is in seconds and the request holds milliseconds: 30 becomes 30000, and an
    // override of 2.5 would become 2500.
    EXPECT_EQ(request->timeout, std::chrono::milliseconds(static_cast<std::int64_t>(Request::requestTimeout() * 1000)));
}

TEST_F(RequestTest, SignedPostSendsParametersAsJSON) {
    const auto session = sessionWithToken("1", AccessToken{"t", "s"});
    const std::optional<HttpRequest> request =
        Request::signedURLRequest(session, HTTPMethod::POST, "/v4/me", nlohmann::json{{"progress", {{"a", 1}}}});
    ASSERT_TRUE(request);
    // The address has no query: for a POST the parameters travel in the body alone.
    EXPECT_EQ(request->url, "http://127.0.0.1:45678/v4/me");
    // Comparing parsed JSON leaves spacing and key order out of the test.
    EXPECT_EQ(nlohmann::json::parse(request->body), (nlohmann::json{{"progress", {{"a", 1}}}}));
    EXPECT_EQ(request->header("content-type"), "application/json");
}

// Signing keeps what it can from one request to the next; each request must still
// carry the token, consumer key and app headers in force when it is made.
TEST_F(RequestTest, EachRequestSignsWithTheCredentialsAndConfigOfItsTime) {
    const auto ann = sessionWithToken("1", AccessToken{"ann-token", "ann-secret"});
    const auto bob = sessionWithToken("2", AccessToken{"bob-token", "bob-secret"});
    const auto authorization = [](const std::shared_ptr<Session>& session) {
        const std::optional<HttpRequest> request = Request::signedURLRequest(session, HTTPMethod::GET, "/v4/me");
        return request ? request->header("Authorization").value_or("") : "";
    };
    // The second round returns to ann after bob has signed, so a signer left over from the
    // previous request would show up as the wrong token.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(oauthParameter(authorization(ann), "oauth_token"), "ann-token");
        EXPECT_EQ(oauthParameter(authorization(bob), "oauth_token"), "bob-token");
    }
    // The session and the secret stay the same and only the token changes, so a signer may be
    // reused only while the token matches too.
    bob->setAccessToken(AccessToken{"bob-new-token", "bob-secret"});
    EXPECT_EQ(oauthParameter(authorization(bob), "oauth_token"), "bob-new-token");

    // Here ann's credentials are unchanged, so only a check of the consumer key can tell that the
    // earlier signer is out of date. SetUp writes the usual key back for the next test.
    Config::settings()->set("oauth-consumer-key", "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(oauthParameter(authorization(ann), "oauth_consumer_key"), "fedcba9876543210fedcba9876543210");

    install(7);
    const std::optional<HttpRequest> request = Request::signedURLRequest(ann, HTTPMethod::GET, "/v4/me");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->header("x-plimo-app-version"), "7");
    // Build 0 must take away a header that the request just before still carried, so reusing the
    // earlier app headers would fail here.
    install(0);
    EXPECT_FALSE(Request::signedURLRequest(ann, HTTPMethod::GET, "/v4/me")->header("x-plimo-app-version"));
}

// The client's own Authorization and Content-Type replace a caller's, whatever
// the case of the caller's names: a request never carries two of either.
TEST_F(RequestTest, ClientHeadersReplaceCallerHeadersOfAnyCase) {
    const auto session = sessionWithToken("1", AccessToken{"t", "s"});
    const std::optional<HttpRequest> request =
        Request::signedURLRequest(session, HTTPMethod::POST, "/v4/feedback", nlohmann::json{{"a", 1}},
                                  Request::Headers{{"authorization", "OAuth forged"}, {"CONTENT-TYPE", "text/plain"}});
    ASSERT_TRUE(request);
    // The headers are counted by hand because header() gives back a single value and would hide a
    // duplicate. strcasecmp makes names that differ only in case count as the same header.
    for (const char* name : {"authorization", "content-type"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::count_if(request->headers.begin(), request->headers.end(),
                                [&](const auto& header) { return strcasecmp(header.first.c_str(), name) == 0; }),
                  1);
    }
    EXPECT_EQ(request->header("content-type"), "application/json");
    EXPECT_NE(request->header("authorization"), "OAuth forged");
}

TEST_F(RequestTest, NoTokenCompletesAtOnceOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    // A plain int is enough, and capturing it by reference is sound, because the completion runs
    // on this thread before executeSecureRequest returns.
    int calls = 0;
    Request::executeSecureRequest(nullptr, HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt,
                                  [&](Result<nlohmann::json> result) {
                                      ++calls;
                                      EXPECT_EQ(std::this_thread::get_id(), caller);
                                      ASSERT_FALSE(result.ok());
                                      EXPECT_EQ(result.error()->code, SyncError::Code::unauthorized);
                                      EXPECT_EQ(result.error()->message, "You must be logged in to do this");
                                  });
    EXPECT_EQ(calls, 1);
}

TEST_F(RequestTest, FormRequestGoesToTheWebBaseWithTwoHeadersOnly) {
    Config::settings()->set("service-local-www", "http://127.0.0.1:45679");
    // Installed again so that the Config is built with the web address in the settings.
    install(42);
    const std::optional<HttpRequest> request =
        Request::authRequest("/login/json/", {{"email", "a+b@example.com"}, {"password", "p&ss word"}});
    // Removed before the first assertion that can end the test, so a failure cannot leave the
    // address behind for others.
    Config::settings()->remove("service-local-www");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "http://127.0.0.1:45679/login/json/");
    EXPECT_EQ(request->method, "POST");
    // The plus sign and the ampersand have special meaning in a form: unescaped, the first would
    // decode to a space and the second would split the password in two. Getting both back shows
    // that they were escaped.
    EXPECT_EQ(formDecode(request->body), (QueryItems{{"email", "a+b@example.com"}, {"password", "p&ss word"}}));
    EXPECT_EQ(request->header("x-plimo-app-version"), "42");
    EXPECT_EQ(request->header("x-plimo-app-bundle-id"), "com.plimoapp.Plimo");
    // Of the app headers, only the version and the bundle id go with a form request, and nothing
    // signs it, as there is no token before login.
    EXPECT_FALSE(request->header("x-plimo-app-platform"));
    EXPECT_FALSE(request->header("x-plimo-app-service-id"));
    EXPECT_FALSE(request->header("Authorization"));
    install(0);
    EXPECT_FALSE(Request::authRequest("/login/json/", nlohmann::json::object())->header("x-plimo-app-version"));
}

TEST_F(RequestTest, BasicRequestWithAnUnusableAddressFailsAtOnce) {
    int calls = 0;
    // A host name with spaces cannot form an address. The error still arrives through the
    // completion, and before the call returns, so callers need only one path for failures.
    Request::basicRequest(HTTPMethod::GET, "not a host", "/v4/app-info", "application/x-www-form-urlencoded",
                          std::nullopt, [&](Result<nlohmann::json> result) {
                              ++calls;
                              ASSERT_FALSE(result.ok());
                              EXPECT_EQ(result.error()->code, SyncError::Code::invalidParams);
                              EXPECT_EQ(result.error()->message, "Unable to create query from params");
                          });
    EXPECT_EQ(calls, 1);
}

TEST(HTTPMethod, RawValuesAreExactNames) {
    EXPECT_EQ(rawValue(HTTPMethod::DELETE), "DELETE");
    EXPECT_EQ(httpMethodFrom("PUT"), HTTPMethod::PUT);
    // Matching is case-sensitive, so "put" gives no method rather than PUT.
    EXPECT_EQ(httpMethodFrom("put"), std::nullopt);
}

}  // namespace
}  // namespace plimo
