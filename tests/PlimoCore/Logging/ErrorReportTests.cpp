/*
 * Checks how error reports leave the program, at three depths: the client alone against a small
 * HTTP server in this process, the destination alone with a client that only records, and the
 * whole path from the logger to that server. A log record passes through the destination, which
 * adds configuration and session data, to the client, which posts it as JSON. Configuration and
 * current session are process-wide, so a test that depends on them sets them before it sends. The
 * server answers on threads of its own and hands its requests to the test under a mutex.
 */
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "Platform/Net/ListenSocket.hpp"

#include "Platform/Net/URLComponents.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/ErrorReportClient.hpp"
#include "PlimoCore/Logging/ErrorReportDestination.hpp"
#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/StandardLogs.hpp"

#include "tests/support/RecordingDestination.hpp"
#include "tests/support/cloud/ServerStop.hpp"

namespace plimo {
namespace {

using Level = Logger::Level;

// 32 hexadecimal digits, the form the client accepts. The mixed case lets the header check see
// that the key is sent unchanged.
constexpr std::string_view kKey = "0123456789abcdef0123456789ABCDEF";

// Without an argument errorReportDSN stays empty, for tests that hand the destination a client of
// their own. Version and build number come back in the expected events: 2.3 ends the release and
// 71 is the distribution.
Config testConfig(std::string dsn = {}) {
    Config config({.api = "http://127.0.0.1:9000",
                   .www = "http://127.0.0.1:8080",
                   .identifier = "com.plimoapp.plimo.local",
                   .catalogName = "ErrorReportTests",
                   .name = "local"},
                  {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "2.3", .buildNumber = 71},
                  "com.plimoapp.Plimo");
    config.errorReportDSN = std::move(dsn);
    return config;
}

// Keeps the events instead of sending them.
class RecordingClient : public ErrorReportClient {
public:
    // Calls the completion before it returns, so a test can look at the outcome right after the
    // destination's send. The event is kept even when a failure is reported.
    void send(ErrorReportEvent event, Completion completion) override {
        events.push_back(std::move(event));
        if (completion) {
            completion(failure);
        }
    }
    std::vector<ErrorReportEvent> events;
    // Set before sending to make later sends report this error; nullopt stands for success, as
    // with the real client.
    std::optional<std::string> failure;
};

// The fixed file and line produce the "Session @ 212 : " that the expected messages begin with:
// folder and extension are dropped from the path.
LogRecord record(std::string message, Logger::Extra extra = std::nullopt) {
    LogRecord result;
    result.level = Level::error;
    result.message = std::move(message);
    result.extra = std::move(extra);
    result.thread = "sync-queue";
    result.file = "/src/PlimoCore/Session/Session.cpp";
    result.line = 212;
    return result;
}

// An error-report service on 127.0.0.1 that keeps what it receives.
class ReportService {
public:
    struct Received {
        std::string path;
        std::string key;
        std::string contentType;
        nlohmann::json body;
    };

    explicit ReportService(int status = 200) {
        // The pattern takes every path that begins with a slash, so a request to a wrong path is
        // still recorded and fails the test's comparison instead of vanishing in a 404.
        server_.Post(R"(/.*)", [this, status](const httplib::Request& request, httplib::Response& response) {
            {
                // The handler runs on a server thread, so the list needs the lock. The block ends
                // before notify_all, so that a woken waiter finds the mutex free.
                const std::lock_guard lock(mutex_);
                // Parsing with exceptions off gives a discarded value for a body that is not JSON.
                // The test's is_object check then reports it, and nothing is thrown on the
                // server's thread.
                received_.push_back({request.path, request.get_header_value("X-Plimo-Report-Key"),
                                     request.get_header_value("Content-Type"),
                                     nlohmann::json::parse(request.body, nullptr, false)});
            }
            changed_.notify_all();
            response.status = status;
            response.set_content("{}", "application/json");
        });
        // Has to come before the bind, because httplib applies the options when it creates the
        // socket.
        server_.set_socket_options(reuseAddressOnly);
        // The system picks a free port, so services in several tests do not collide. The port is
        // stored before the thread starts, since dsn() needs it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The constructor returns only once the server runs, so no test sends to it, or destroys
        // it, before it has begun to listen.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~ReportService() {
        // Stopping makes listen_after_bind return, which lets the join finish. The join has to
        // happen before the members go: the thread uses server_, and destroying a joinable
        // std::thread ends the program.
        test::stopServerAtOnce(server_, port_);
        thread_.join();
    }

    int port() const { return port_; }
    // The key takes the place of the user name and 7 is the project, so a client built from this
    // is expected to post to /api/7/events.
    std::string dsn(std::string_view key = kKey) const {
        return "http://" + std::string(key) + "@127.0.0.1:" + std::to_string(port_) + "/7";
    }

    // Waits until `count` requests arrived, for at most ten seconds.
    std::vector<Received> waitFor(std::size_t count) {
        // The predicate is tested before the first sleep, so requests that came earlier count.
        // After a timeout the shorter list is returned without a failure, so callers check its
        // size. They get a copy, which they can read without the lock.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= count; });
        return received_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards received_, which server threads fill and the test's thread reads.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Received> received_;
};

// Sends `event` and waits for the completion's answer.
std::optional<std::string> sendAndWait(ErrorReportClient& client, ErrorReportEvent event) {
    // The completion may run on another thread, so a promise carries its answer back. The wait has
    // no time limit and relies on the client calling the completion once for each send, on failure
    // too.
    std::promise<std::optional<std::string>> answer;
    client.send(std::move(event), [&](std::optional<std::string> error) { answer.set_value(std::move(error)); });
    return answer.get_future().get();
}

TEST(ErrorReportClient, AcceptsOnlyWellFormedAddresses) {
    const std::string key(kKey);
    struct Case {
        std::string dsn;
        std::string endpoint;  // empty: refused
    };
    // The last path part is the project and has to be a number; a path before it stays in front of
    // "api", so /base/42 becomes /base/api/42/events. White space around the address is ignored.
    // Among the refused rows, key.substr(1) has 31 digits, and the added "g" brings it back to 32
    // characters with one that is not hexadecimal.
    const Case cases[] = {
        {"https://" + key + "@reports.example.com/42", "https://reports.example.com/api/42/events"},
        {"https://" + key + "@reports.example.com:8443/base/42", "https://reports.example.com:8443/base/api/42/events"},
        {"  https://" + key + "@reports.example.com/42\n", "https://reports.example.com/api/42/events"},
        {"http://" + key + "@127.0.0.1:9999/3", "http://127.0.0.1:9999/api/3/events"},
        {"http://" + key + "@localhost/3", "http://localhost/api/3/events"},
        {"http://" + key + "@[::1]:80/3", "http://[::1]:80/api/3/events"},
        {"http://" + key + "@reports.example.com/42", ""},
        {"ftp://" + key + "@reports.example.com/42", ""},
        {"https://" + key.substr(1) + "@reports.example.com/42", ""},
        {"https://" + key.substr(1) + "g@reports.example.com/42", ""},
        {"https://reports.example.com/42", ""},
        {"https://" + key + ":pw@reports.example.com/42", ""},
        {"https://" + key + "@reports.example.com/42?x=1", ""},
        {"https://" + key + "@reports.example.com/", ""},
        {"https://" + key + "@reports.example.com/project", ""},
        {"", ""},
        {"not an address", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        if (c.endpoint.empty()) {
            // A try block in place of EXPECT_THROW, because the text of the refusal is checked as
            // well.
            try {
                ErrorReportClient client(c.dsn);
                ADD_FAILURE() << "accepted, sending to " << client.endpoint();
            } catch (const std::invalid_argument& refused) {
                // Looks for the 30 characters after the first, not the whole key, so that the
                // check also works for the two rows whose key lacks its first digit.
                EXPECT_EQ(std::string(refused.what()).find(key.substr(1, 30)), std::string::npos)
                    << "the reason never repeats the key";
            }
        } else {
            EXPECT_EQ(ErrorReportClient(c.dsn).endpoint(), c.endpoint);
        }
    }
}

// The client and the transport share one loopback rule: an address that one
// takes for this machine the other does too.
TEST(ErrorReportClient, PlainHttpOnlyToLoopbackHosts) {
    struct Case {
        std::string host;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.2", true},
        {"[::1]", true},
        {"localhost", true},
        {"127.0.0.1.example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(isLoopbackHost(c.host), c.loopback);
        const std::string dsn = "http://" + std::string(kKey) + "@" + c.host + "/3";
        if (c.loopback) {
            EXPECT_EQ(ErrorReportClient(dsn).endpoint(), "http://" + c.host + "/api/3/events");
        } else {
            EXPECT_THROW(ErrorReportClient{dsn}, std::invalid_argument);
        }
    }
}

TEST(ErrorReportClient, PostsTheEventAsJsonWithTheKey) {
    ReportService service;
    ErrorReportClient client(service.dsn());
    ErrorReportEvent event;
    event.message = "Session @ 212 : Upload failed";
    event.serverName = "local";
    event.release = "com.plimoapp.Plimo-2.3";
    event.distribution = "71";
    event.environment = "local";
    event.user = ErrorReportEvent::User{"A1", "ann@example.com"};
    event.extra = {{"file", "Session"}};
    event.tags = {{"BundleID", "com.plimoapp.Plimo"}};

    EXPECT_EQ(sendAndWait(client, event), std::nullopt);
    const auto received = service.waitFor(1);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].path, "/api/7/events");
    EXPECT_EQ(received[0].key, kKey);
    EXPECT_EQ(received[0].contentType, "application/json");
    nlohmann::json body = received[0].body;
    ASSERT_TRUE(body.is_object()) << body;
    EXPECT_EQ(body["event_id"].get<std::string>().size(), 32U);
    EXPECT_TRUE(body["timestamp"].get<std::string>().ends_with("Z"));
    // Id and time are made for each event, so they are checked by form only and then removed. The
    // rest can be compared as a whole, which also catches a field that should not be there.
    body.erase("event_id");
    body.erase("timestamp");
    EXPECT_EQ(body, (nlohmann::json{
                        {"level", "error"},
                        {"message", "Session @ 212 : Upload failed"},
                        {"server_name", "local"},
                        {"release", "com.plimoapp.Plimo-2.3"},
                        {"dist", "71"},
                        {"environment", "local"},
                        {"user", {{"id", "A1"}, {"email", "ann@example.com"}}},
                        {"extra", {{"file", "Session"}}},
                        {"tags", {{"BundleID", "com.plimoapp.Plimo"}}},
                    }));
}

TEST(ErrorReportClient, ReportsRefusalsAndUnreachableServices) {
    {
        ReportService refusing(500);
        ErrorReportClient client(refusing.dsn());
        EXPECT_EQ(sendAndWait(client, {}), "the service answered HTTP 500");
    }
    int closedPort = 0;
    {
        // Borrows a port from the system and gives it up at the end of the block, so that nothing
        // is expected to listen there when the client connects.
        ReportService gone;
        closedPort = gone.port();
    }
    ErrorReportClient client("http://" + std::string(kKey) + "@127.0.0.1:" + std::to_string(closedPort) + "/7");
    const std::optional<std::string> error = sendAndWait(client, {});
    // The wording depends on the transport, so the test asks only for some text.
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
}

TEST(ErrorReportDestination, EventCarriesConfigurationSessionAndRecord) {
    Config::setup(testConfig());
    auto client = std::make_shared<RecordingClient>();
    // The context function is asked again for each event: one destination serves all three sends
    // below, and each event has to show the session that was current at its own send.
    ErrorReportDestination destination(client, &currentErrorReportContext);
    const std::string longMessage = "Upload failed: " + std::string(200, 'x');

    Session::setCurrent(nullptr);
    destination.send(record(longMessage));
    Session::setCurrent(std::make_shared<Session>("A1", "ann@example.com"));
    destination.send(record("With extra", nlohmann::json{{"kit", "K1"}}));
    Session::setCurrent(std::make_shared<Session>("A2", std::nullopt));
    destination.send(record("No e-mail"));
    // The session is process-wide; clearing it keeps this user out of later tests.
    Session::setCurrent(nullptr);

    ASSERT_EQ(client->events.size(), 3U);
    const ErrorReportEvent& first = client->events[0];
    EXPECT_EQ(first.level, "error");
    // The message has 215 characters, and the first 100 stay: the 15 of "Upload failed: " and 85
    // times x. The prefix does not count towards the 100, and the uncut text travels in
    // full_message.
    EXPECT_EQ(first.message, "Session @ 212 : " + longMessage.substr(0, 100));
    EXPECT_EQ(first.serverName, "local");
    EXPECT_EQ(first.environment, "local");
    EXPECT_EQ(first.release, "com.plimoapp.Plimo-2.3");
    EXPECT_EQ(first.distribution, "71");
    EXPECT_EQ(first.tags, (std::map<std::string, std::string>{{"BundleID", "com.plimoapp.Plimo"}}));
    EXPECT_FALSE(first.user.has_value()) << "no session, no user";
    EXPECT_EQ(first.extra,
              (nlohmann::json{{"file", "Session"}, {"thread", "sync-queue"}, {"full_message", longMessage}}));

    const ErrorReportEvent& second = client->events[1];
    ASSERT_TRUE(second.user.has_value());
    EXPECT_EQ(second.user->id, "A1");
    EXPECT_EQ(second.user->email, "ann@example.com");
    EXPECT_EQ(second.extra["user_info"], (nlohmann::json{{"kit", "K1"}}));

    const ErrorReportEvent& third = client->events[2];
    ASSERT_TRUE(third.user.has_value());
    EXPECT_EQ(third.user->email, std::nullopt);
    // A record without an extra leaves the key out altogether, rather than sending a null.
    EXPECT_FALSE(third.extra.contains("user_info"));
}

TEST(ErrorReportDestination, FailedSendPrintsOneLine) {
    Config::setup(testConfig());
    auto client = std::make_shared<RecordingClient>();
    // RecordingClient completes inside send, so the line is already printed when the captured
    // output is read.
    client->failure = "the service answered HTTP 503";
    ErrorReportDestination destination(client);
    testing::internal::CaptureStdout();
    destination.send(record("Upload failed"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Sending the error report failed: the service answered HTTP 503\n");
}

TEST(ErrorReportDestination, ErrorLevelLinesReachTheServiceThroughTheLogger) {
    // Declared first and so destroyed last, after the service has stopped.
    const test::LoggerReset reset;
    ReportService service;
    Config::setup(testConfig(service.dsn()));
    setupStandardLogs(false);
    Logger::warning("stays local");
    Logger::error("Upload failed token=abc");
    // waitFor(1) returns as soon as one request is there. Flushing first lets the logger work
    // through both lines, so that a count of 1 also says something about the warning.
    ASSERT_TRUE(Logger::flush(10));
    const auto received = service.waitFor(1);
    ASSERT_EQ(received.size(), 1U);
    EXPECT_EQ(received[0].body["extra"]["full_message"], "Upload failed token=[redacted]");
    // The prefix is the name of this source file, where the error was logged. The line number is
    // left out because it moves with every edit above it.
    EXPECT_TRUE(received[0].body["message"].get<std::string>().starts_with("ErrorReportTests @ "));
}

}  // namespace
}  // namespace plimo
