// A stand-in for the cloud service, for tests and for trying the application on
// one machine: a small HTTP server on 127.0.0.1 that speaks the service's routes
// and envelopes, with its state in memory.
//
// It checks the OAuth 1.0 signature of every signed route by recomputing it from
// the request as received, with code of its own (so a fault shared with the
// client's signer cannot hide), against tokens that it issued at login. It records
// every request for assertions, and can be told to misbehave on a route for its
// next calls: an error envelope, an HTML 502 page, JSON that is not an object, an
// envelope without "success", an empty body, a closed connection, a delay, an
// answer in chunks, a success with a result of the test's making. Its clock can run skewed.
//
// Any thread may call its methods while it serves.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/cloud/CloudSyncData.hpp"
#include "tests/support/cloud/DemoSeed.hpp"

namespace plimo::test {

class CloudStandIn {
public:
    // The consumer credentials that the stand-in accepts; clients under test put
    // them into their settings.
    static constexpr const char* kConsumerKey = "5e0a7f2c9b1d4e6f8a3c0b7d2e9f1a4c";
    static constexpr const char* kConsumerSecret = "b8d3e1f07a9c4b2d6e5f3a1c8b0d7e9f";

    struct User {
        std::int64_t id = 0;
        std::string email;
        std::string password;
        std::string name;
        nlohmann::json features = nlohmann::json::array();
        bool disabled = false;
        std::optional<std::string> notifications = std::nullopt;
        nlohmann::json progress = nullptr;  // the last "progress" posted to "/v4/me" (sent as "app_progress")
        nlohmann::json signup = nlohmann::json::object();  // the sign-up form's other fields
    };

    // One request as it arrived.
    struct RecordedRequest {
        std::string method;
        std::string path;                                        // decoded
        std::string target;                                      // path and query exactly as sent
        std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
        std::map<std::string, std::string> headers;              // names in lower case
        std::optional<nlohmann::json> json;                      // a JSON body
        std::map<std::string, std::string> form;                 // a form body
        std::size_t bodyBytes = 0;
        bool tooDeep = false;                // a JSON body nested too deeply: refused with 400
        std::optional<std::int64_t> userID;  // the signer, when the signature checked out
        std::string authFailure;             // why a signed route refused it
    };

    struct FeedbackReport {
        std::string subject;
        std::string message;
        std::string appBuild;
        std::string platform;
        std::string body;
    };

    struct Fault {
        enum class Kind {
            errorEnvelope,
            html502,
            nonObjectJSON,
            missingSuccess,
            emptyBody,
            closeConnection,
            delay,
            lateAnswer,
            chunked,
            successResult,
            truncatedJSON
        };
        Kind kind = Kind::errorEnvelope;
        int code = 0;
        std::string message = {};
        nlohmann::json recovery = nullptr;  // null: no "recovery"
        int httpStatus = 0;                 // 0: the status that fits the code
        std::chrono::milliseconds delay{0};
        nlohmann::json result = nullptr;  // successResult's "result"
        int after = 0;                    // calls answered normally before the fault strikes
    };
    static Fault errorEnvelope(int code, std::string message, nlohmann::json recovery = nullptr, int httpStatus = 0);
    static Fault html502();
    static Fault nonObjectJSON();
    static Fault missingSuccess();
    static Fault emptyBody();
    static Fault closeConnection();
    // Waits `delay` (bounded by stop()) before answering normally.
    static Fault delayed(std::chrono::milliseconds delay);
    // Does the route's work at once (it is recorded then) but waits `delay` (bounded
    // by stop() and releaseLateAnswers()) before answering: a client that gives up
    // or dies meanwhile never hears what the service did, and a test can act while
    // the answer is on its way.
    static Fault lateAnswer(std::chrono::milliseconds delay);
    // Answers normally, in several chunks of a chunked transfer.
    static Fault chunked();
    // Answers success with `result` as it is, whatever the route would answer.
    static Fault successResult(nlohmann::json result);
    // Answers normally but cuts the JSON off halfway (a whole HTTP answer).
    static Fault truncatedJSON();

    enum class ClockPlacement { none, topLevel, result, both };

    CloudStandIn();
    ~CloudStandIn();  // stops serving
    CloudStandIn(const CloudStandIn&) = delete;
    CloudStandIn& operator=(const CloudStandIn&) = delete;

    // Serves on 127.0.0.1 at `port` (0: an ephemeral port); returns the port.
    // Throws std::runtime_error when the port cannot be bound. Calling it again
    // adds a listener on another port over the same state (the runnable program
    // serves the API and web ports this way).
    int start(int port = 0);
    void stop();
    int port() const;             // the first listener's port
    std::string baseURL() const;  // "http://127.0.0.1:<port>"
    // The processor time the stand-in's own threads (its accept loops and the pools
    // that serve its connections) have used since it was made, in seconds: what a
    // benchmark takes off the process's time to count the client's alone.
    double serverCPUSeconds() const;

    // Users. addUser() returns the new user's id; such a user has been through the
    // onboarding ("onboard_v1" in its progress), a user who signs up has not.
    std::int64_t addUser(const std::string& email, const std::string& password, const std::string& name = "Tester");
    std::optional<User> user(const std::string& email) const;
    void setUserDisabled(const std::string& email, bool disabled);
    void setUserFeatures(const std::string& email, nlohmann::json features);
    void setUserNotifications(const std::string& email, std::optional<std::string> notifications);
    // The notices of every user who has none of their own, those made later too.
    void setNoticeForAllUsers(std::optional<std::string> notifications);

    // The clock: skewed by `skew` from this machine's; "server_clock" placed as told
    // (none by default). Every answer carries a Date header.
    void setClockSkew(std::chrono::seconds skew);
    void setServerClockPlacement(ClockPlacement placement);
    std::int64_t serverNow() const;
    // `seconds` since 1970 in the IMF-fixdate form of the Date header.
    static std::string httpDate(std::int64_t seconds);

    // Signature checks beyond the signature itself: a window around the server's
    // clock for "oauth_timestamp" (none by default) and refusal of a nonce seen before.
    void setTimestampWindow(std::optional<std::chrono::seconds> window);
    void setNonceReplayCheck(bool enabled);

    // What "/v4/app-info" answers under "minimum_osx_build" (0 by default).
    void setMinimumBuild(nlohmann::json minimumBuild);

    // The web font catalogue of GET "/v4/resources/fonts/google-fonts", answered
    // under "fonts": a list is narrowed to the entries whose "family" contains the
    // "query" ignoring ASCII case (entries without a text "family" always stay, so a
    // test can send malformed ones); any other value goes out as given; none gives
    // an answer without "fonts". An empty list until set.
    void setFontCatalogue(std::optional<nlohmann::json> fonts);

    // The catalogue that the sync routes serve; tests change it as any user would.
    CloudSyncData& data();
    // Seeds the demo content for the user of `email`, who must exist.
    DemoContent seedDemo(const std::string& email);
    // Whether each account made by sign-up finds the demo content (off at first).
    void setDemoForNewUsers(bool enabled);
    // The shortest password that sign-up accepts; a shorter one is refused with a
    // field error for "password". 0 (everything) at first.
    void setMinimumPasswordLength(std::size_t length);
    // The build number and version that the update feeds ("/appcast/",
    // "/appcast/alpha", "/appcast/beta") announce; build 0, "0.0" at first.
    void setFeedVersion(std::int64_t build, std::string version);
    // The feeds' whole text instead of the one built from the version (none: built
    // again), so a test can serve a broken feed.
    void setFeedText(std::optional<std::string> text);

    // Makes the next `times` calls of `method` `path` misbehave as `fault` (each
    // after `fault.after` normal answers).
    void injectFault(const std::string& method, const std::string& path, Fault fault, int times = 1);
    void clearFaults();
    // Sends the answers that wait now (delayed or late), whatever is left of their delay.
    void releaseLateAnswers();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& method, const std::string& path) const;
    void clearRecord();

    std::vector<FeedbackReport> feedbackReports() const;
    // Hears each feedback report as it arrives, on a server thread; it must not call
    // back into the stand-in.
    void setFeedbackObserver(std::function<void(const FeedbackReport&)> observer);
    // The last "data" posted to "/v4/analytics/people", or null.
    nlohmann::json analytics() const;

    // Uploads of asset files larger than this are refused with 413 (none: any size).
    void setUploadSizeLimit(std::optional<std::uint64_t> bytes);
    // Downloads of uploaded asset files wait this long before each 64 KiB piece
    // (none: no wait), so a test can act in the middle of one.
    void setSlowDownloads(std::optional<std::chrono::milliseconds> perChunk);
    // Cuts off this share (0 to 1) of the successful downloads of asset files
    // halfway through their body and closes the connection, as an overloaded
    // service or a broken link does (0 by default). The picks come from a generator
    // with a fixed seed, so a run repeats. droppedDownloads() counts the cuts.
    void setDroppedDownloads(double share);
    int droppedDownloads() const;

    // Bytes stored by the test route POST "/test/blob" (GET returns them).
    std::uint64_t blobSize() const;
    std::string blobSHA1() const;  // lower-case hex

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace plimo::test
