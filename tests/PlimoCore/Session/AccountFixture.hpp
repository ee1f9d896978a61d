// The session core against the stand-in cloud service over real HTTP: the fixture
// of SessionCoreFixture (its own catalog container, the in-memory keychain, a
// recording logger) with a stand-in on an ephemeral port that the "local"
// environment points at, a build number of 100, the users' info file read afresh,
// recorded metrics, and a count of the status changes posted.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Notify/NotificationCenter.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Session/InfoFile.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::test {

class AccountFixture : public SessionCoreFixture {
protected:
    static constexpr std::int64_t kBuild = 100;

    AccountFixture() {
        cloud.start();
        CloudFixture::pointSettingsAt(cloud);
        installConfig();
        (void)SessionManager::sharedManager();
        InfoFile::reload();  // the process's copy still holds an earlier test's
    }

    // Installs the Config again (same container, build kBuild), as a new start does.
    static void installConfig() {
        const std::string container = Config::current()->catalogContainer();
        Config::setup(
            Config(Config::Service::local(),
                   Config::Host{
                       .name = "Plimo", .bundleID = "com.plimoapp.Plimo.test", .version = "1.0", .buildNumber = kBuild},
                   container));
    }

    // Runs the main queue until `done` holds (bounded); false when it did not.
    static bool runUntil(const std::function<bool()>& done) {
        return drainMainQueueUntil(done, std::chrono::seconds(30));
    }

    // The outcome of Session::login(), waited for on the main queue.
    Result<SessionConfig> login(const std::string& email, const std::string& password = "secret") {
        std::optional<Result<SessionConfig>> answer;
        Session::login(email, password, [&](Result<SessionConfig> outcome) {
            EXPECT_TRUE(isMainThread());
            answer.emplace(std::move(outcome));
        });
        if (!runUntil([&] { return answer.has_value(); })) {
            return SyncError(SyncError::Code::unknown, "no answer in the test's time");
        }
        return std::move(*answer);
    }

    // A user of the stand-in signed in and made current; nullptr (and a failure) when not.
    std::shared_ptr<Session> signIn(const std::string& email) {
        if (!cloud.user(email)) {
            cloud.addUser(email, "secret", "Name of " + email);
        }
        const Result<SessionConfig> config = login(email);
        if (!config.ok()) {
            ADD_FAILURE() << config.error()->logDescription();
            return nullptr;
        }
        return Session::setCurrent(*config.value());
    }

    // The status changes posted so far, and those that carried an error.
    int statusPosts() const { return statusPosts_.load(); }
    std::vector<ConfigError> postedErrors() const {
        const std::lock_guard lock(mutex_);
        return postedErrors_;
    }

    CloudStandIn cloud;
    RecordingMetrics metrics;

private:
    std::atomic<int> statusPosts_{0};
    mutable std::mutex mutex_;
    std::vector<ConfigError> postedErrors_;
    ObservationToken observing_ = NotificationCenter::defaultCenter().addObserver(
        AppStateNotification::Name::statusDidChange, [this](const Notification& notification) {
            ++statusPosts_;
            if (const auto* error = notification.info<ConfigError>(AppStateNotification::InfoKey::error)) {
                const std::lock_guard lock(mutex_);
                postedErrors_.push_back(*error);
            }
        });
};

}  // namespace plimo::test
