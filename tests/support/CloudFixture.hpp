// A process configured to talk to a stand-in cloud service on 127.0.0.1: the
// stand-in runs on an ephemeral port, the settings point the "local" service
// environment at it and hold its consumer credentials, and a Config for that
// environment is installed. Helpers log in through the client's own form request
// and wait (boundedly) for completions.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo::test {

class CloudFixture {
public:
    // Starts the stand-in and installs the configuration (bundle
    // "com.plimoapp.Plimo", build `buildNumber`).
    explicit CloudFixture(std::int64_t buildNumber = 42);
    // Stops the stand-in and sets the process's server clock back to the local one.
    ~CloudFixture();
    CloudFixture(const CloudFixture&) = delete;
    CloudFixture& operator=(const CloudFixture&) = delete;

    CloudStandIn& cloud() { return cloud_; }

    // Installs the configuration again, with another build number.
    void installConfig(std::int64_t buildNumber);

    // Adds the user to the stand-in when missing, logs in through the form request
    // and returns a session that holds the issued token; nullptr (and a test
    // failure) when the login fails.
    std::shared_ptr<Session> login(const std::string& email, const std::string& password = "secret");

    // Puts the consumer credentials of the stand-in `cloud` into the settings and
    // points the "local" environment at it; a Config installed afterwards uses it.
    static void pointSettingsAt(const CloudStandIn& cloud);

    // Drains the main queue until every request of HttpClient::shared() has been
    // answered (or given up), so that a request not seen by the stand-in by then was
    // never sent: a test proves that something did not happen without waiting for a
    // fixed while. False, with a test failure, when requests stay open for `timeout`.
    static bool waitForRequestsAnswered(std::chrono::seconds timeout = std::chrono::seconds(60));

    // Runs `start` with a completion and waits for it.
    static Result<nlohmann::json> wait(const std::function<void(Request::Completion)>& start,
                                       std::chrono::seconds timeout = std::chrono::seconds(30));

private:
    CloudStandIn cloud_;
};

}  // namespace plimo::test
