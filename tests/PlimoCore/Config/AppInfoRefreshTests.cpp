// The remote app information against the stand-in: the spacing of requests, the
// cache in the standard settings and the expiry notice.
#include <atomic>
#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "tests/support/CloudFixture.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::CloudStandIn;

constexpr const char* kCacheKey = "com.plimoapp.plimo.local_info";

// Gives each test a Config with build 407, an empty cache and a count of expiry notices. The order
// of the members matters: cloud_ refers into fixture_, and expiries_ has to exist before the
// observer that increments it.
class AppInfoRefresh : public testing::Test {
protected:
    AppInfoRefresh() {
        // The entry must go before the Config is installed, because a new Config takes its minimum
        // build from it and would inherit the value of an earlier test.
        Config::standardDefaults()->remove(kCacheKey);
        fixture_.installConfig(407);  // read again without a cache
    }
    // The body runs before the members are destroyed, so posts still queued are delivered while
    // expiries_ is alive.
    ~AppInfoRefresh() override { drainMainQueue(); }

    // Config::refresh() of the installed Config, waited for, with the posts it queued delivered.
    Result<Config::AppInfo> refresh() {
        // Shared ownership lets the callback be copied and keeps the promise alive for as long as
        // the callback exists.
        auto promise = std::make_shared<std::promise<Result<Config::AppInfo>>>();
        Config::current()->refresh([promise](Result<Config::AppInfo> info) { promise->set_value(info); });
        auto future = promise->get_future();
        EXPECT_EQ(future.wait_for(30s), std::future_status::ready);
        // The notice is delivered through the main queue, so it is drained after the answer; the
        // caller can then read expiries_ at once.
        drainMainQueue();
        return future.get();
    }

    std::size_t requestsSent() const { return cloud_.requests("GET", "/v4/app-info").size(); }

    test::CloudFixture fixture_;
    CloudStandIn& cloud_ = fixture_.cloud();
    std::atomic<int> expiries_ = 0;
    ObservationToken observing_ = NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::statusDidChange, [this](const Notification& notification) {
            // The pointer is null when the notification carries no such error, hence the test
            // before it is dereferenced. Other errors leave the count as it is.
            const auto* error = notification.info<ConfigError>(AppStateNotification::InfoKey::error);
            EXPECT_TRUE(isMainThread());
            expiries_ += error && *error == ConfigError::expiredAppVersion ? 1 : 0;
        });
};

TEST_F(AppInfoRefresh, RequestsAreSpacedAnHourByTheTimeOfTheRequestFailedOnesIncluded) {
    cloud_.injectFault("GET", "/v4/app-info", CloudStandIn::html502());
    const std::shared_ptr<const Config> config = Config::current();
    config->refreshIfNeeded();
    // The second call comes before the first request has been answered, yet it must not send
    // another: the time is taken at the request, not at the answer.
    config->refreshIfNeeded();
    ASSERT_TRUE(test::CloudFixture::waitForRequestsAnswered());
    EXPECT_EQ(requestsSent(), 1u);
    config->refreshIfNeeded();
    ASSERT_TRUE(test::CloudFixture::waitForRequestsAnswered());
    EXPECT_EQ(requestsSent(), 1u) << "the failed request counts";

    // One minute short of the interval, so no request may go out yet.
    config->setLastRefresh(std::chrono::system_clock::now() - Config::kAppInfoRefreshInterval + 60s);
    config->refreshIfNeeded();
    ASSERT_TRUE(test::CloudFixture::waitForRequestsAnswered());
    EXPECT_EQ(requestsSent(), 1u);

    // Exactly one interval back. Time only has to stand still or move on before the next call for
    // the request to be due.
    config->setLastRefresh(std::chrono::system_clock::now() - Config::kAppInfoRefreshInterval);
    config->refreshIfNeeded();
    EXPECT_TRUE(drainMainQueueUntil([&] { return requestsSent() == 2; }, 30s));
    EXPECT_EQ(config->appInfo().minimumBuild, 0) << "the failure changed nothing";
}

TEST_F(AppInfoRefresh, AnAnswerIsCachedAndSignalsExpiryWhenTheBuildIsBelowItsMinimum) {
    struct Case {
        std::int64_t build;
        nlohmann::json minimum;
        int expiries;
    };
    // 407 is below 408 and signals, while 408 equals the minimum and does not. A number in a
    // string counts even with blanks around it; "soon" and null give no minimum and so never
    // signal.
    const Case cases[] = {
        {407, 408, 1}, {408, 408, 0}, {407, " 408\n", 1}, {409, "408", 0}, {407, "soon", 0}, {407, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        SCOPED_TRACE(c.minimum.dump());
        fixture_.installConfig(c.build);
        cloud_.setMinimumBuild(c.minimum);
        expiries_ = 0;
        const Result<Config::AppInfo> info = refresh();
        ASSERT_TRUE(info.ok()) << info.error()->logDescription();
        EXPECT_EQ(expiries_.load(), c.expiries);
        EXPECT_EQ(Config::current()->appInfo().minimumBuild, info.value()->minimumBuild);
        // The cache keeps the answer as it was received, so " 408\n" remains a string there and is
        // not replaced by the parsed number.
        EXPECT_EQ(Config::standardDefaults()->dictionary(kCacheKey),
                  (nlohmann::json{{"minimum_osx_build", c.minimum}}));
    }
}

TEST_F(AppInfoRefresh, TheCachedMinimumIsKnownAtTheNextStartWithoutAnExpiryNotice) {
    cloud_.setMinimumBuild(500);
    ASSERT_TRUE(refresh().ok());
    EXPECT_EQ(expiries_.load(), 1);

    // A new Config on the same settings stands for a restart; it has to know 500 without sending a
    // request.
    fixture_.installConfig(407);  // the next start
    EXPECT_EQ(Config::current()->appInfo().minimumBuild, 500);
    // Draining first gives a notice posted by mistake the chance to arrive before the count is
    // checked.
    drainMainQueue();
    EXPECT_EQ(expiries_.load(), 1) << "nothing is signalled before an answer";

    cloud_.injectFault("GET", "/v4/app-info", CloudStandIn::errorEnvelope(99, "down"));
    const Result<Config::AppInfo> failed = refresh();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error()->message, "down");
    EXPECT_EQ(Config::current()->appInfo().minimumBuild, 500) << "a failure leaves the cache";
    // 407 is still below the cached 500, but a failed refresh brings no answer and so must not
    // signal again.
    EXPECT_EQ(expiries_.load(), 1);
}

}  // namespace
}  // namespace plimo
