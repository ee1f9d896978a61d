#include "tests/support/CloudFixture.hpp"

#include <future>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"
#include "tests/support/StandInSettings.hpp"

namespace plimo::test {

CloudFixture::CloudFixture(std::int64_t buildNumber) {
    cloud_.start();
    pointSettingsAt(cloud_);
    installConfig(buildNumber);
}

void CloudFixture::pointSettingsAt(const CloudStandIn& cloud) { pointSettingsAtStandIn(cloud); }

CloudFixture::~CloudFixture() {
    cloud_.stop();
    // The process keeps the clock offset its answers carried; a skewed stand-in's
    // would otherwise date and sign the next test's work until its first answer.
    ServerClock::update(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void CloudFixture::installConfig(std::int64_t buildNumber) {
    Config::setup(
        Config(Config::Service::local(),
               {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = buildNumber},
               "com.plimoapp.Plimo"));
}

std::shared_ptr<Session> CloudFixture::login(const std::string& email, const std::string& password) {
    // A user who already exists keeps the stored password, so a test can log in with a wrong one.
    if (!cloud_.user(email)) {
        cloud_.addUser(email, password);
    }
    std::optional<HttpRequest> request =
        Request::authRequest("/login/json/", {{"email", email}, {"password", password}});
    if (!request) {
        ADD_FAILURE() << "no login request";
        return nullptr;
    }
    const Result<nlohmann::json> answer = wait([&](Request::Completion done) { Request::send(*request, done); });
    if (!answer.ok()) {
        ADD_FAILURE() << "login failed: " << answer.error()->logDescription();
        return nullptr;
    }
    const nlohmann::json& result = *answer.value();
    const std::optional<AccessToken> token = AccessToken::fromJSON(result.value("access_token", nlohmann::json()));
    if (!token || !result.contains("user")) {
        ADD_FAILURE() << "login answer without user or token";
        return nullptr;
    }
    // dump() writes the ID as JSON text: the number 7 becomes "7", while a string ID would keep
    // its quotes.
    auto session = std::make_shared<Session>(result["user"]["id"].dump(), email);
    session->setAccessToken(token);
    return session;
}

bool CloudFixture::waitForRequestsAnswered(std::chrono::seconds timeout) {
    // Twice in a row: an answer delivered on the main queue may send the next request.
    int quietRounds = 0;
    const bool settled = drainMainQueueUntil(
        [&] {
            // Open transfers of 0, 3, 0, 0 give 1, 0, 1, 2 quiet rounds, so it settles at the
            // fourth check.
            quietRounds = HttpClient::shared().unfinishedTransfers() == 0 ? quietRounds + 1 : 0;
            return quietRounds >= 2;
        },
        timeout);
    if (!settled) {
        ADD_FAILURE() << HttpClient::shared().unfinishedTransfers() << " requests still open after " << timeout.count()
                      << " s";
    }
    return settled;
}

Result<nlohmann::json> CloudFixture::wait(const std::function<void(Request::Completion)>& start,
                                          std::chrono::seconds timeout) {
    // Shared with the completion, which may still run after a timeout has ended this call. It must
    // run at most once, as a second set_value throws.
    auto promise = std::make_shared<std::promise<Result<nlohmann::json>>>();
    std::future<Result<nlohmann::json>> future = promise->get_future();
    start([promise](Result<nlohmann::json> result) { promise->set_value(std::move(result)); });
    // Blocks this thread without draining the main queue, so a completion that needs this thread
    // after start returns would time out.
    if (future.wait_for(timeout) != std::future_status::ready) {
        ADD_FAILURE() << "no completion within " << timeout.count() << " s";
        return SyncError(SyncError::Code::unknown, "timed out in the test");
    }
    return future.get();
}

}  // namespace plimo::test
