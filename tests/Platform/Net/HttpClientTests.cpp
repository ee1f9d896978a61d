#include "Platform/Net/HttpClient.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using test::closedPort;
using test::CloudStandIn;

// Sends `request` and waits (boundedly) for its completion.
HttpResponse sendAndWait(HttpClient& client, HttpRequest request, HttpClient::ProgressHandler progress = {}) {
    // Shared with the completion, so a completion that comes after the wait below has given up
    // still finds a promise to set.
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    std::future<HttpResponse> future = promise->get_future();
    client.send(
        std::move(request), [promise](HttpResponse response) { promise->set_value(std::move(response)); },
        std::move(progress));
    if (future.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "no completion";
        return {};
    }
    return future.get();
}

class HttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        cloud_ = std::make_unique<CloudStandIn>();
        cloud_->start();
    }
    static void TearDownTestSuite() { cloud_.reset(); }
    void TearDown() override { cloud_->clearFaults(); }

    static HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.url = cloud_->baseURL() + path;
        return request;
    }

    static inline std::unique_ptr<CloudStandIn> cloud_;
    HttpClient client_;
};

TEST(HttpRequestHeaders, LineBreaksAndNULAreRefused) {
    HttpRequest request;
    request.setHeader("X-Kept", "value");
    // Strings holding a NUL are built with an explicit length; from the bare literal they would
    // end at the NUL and no longer contain it.
    const std::pair<std::string, std::string> cases[] = {
        {"X-Kept", "a\r\nX-Injected: 1"}, {"X-Kept", "a\nb"},   {"X-Kept", std::string("a\0b", 3)},
        {"X-Bad\r\nName", "v"},           {"X-Bad\rName", "v"}, {std::string("X\0", 2), "v"},
    };
    for (const auto& [name, value] : cases) {
        EXPECT_THROW(request.setHeader(name, value), std::invalid_argument);
    }
    // The refused values for X-Kept must not have replaced or erased the first one, so setHeader()
    // has to check before it changes the list.
    ASSERT_EQ(request.headers.size(), 1U);
    EXPECT_EQ(request.header("X-Kept"), "value");
}

TEST_F(HttpClientTest, AnswerCarriesStatusHeadersAndBody) {
    const HttpResponse response = sendAndWait(client_, get("/v4/app-info"));
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.status, 200);
    // Asked for in lower case although the answer's list spells it Date, so the lookup has to
    // ignore case.
    EXPECT_TRUE(response.header("date"));
    ASSERT_TRUE(response.body);
    EXPECT_EQ(nlohmann::json::parse(*response.body)["success"], true);
}

// The head of `request` as it reaches a bare socket on this machine (the request's
// address is set to it). The stand-in's server library drops empty header lines as
// it reads them, so these tests read the head themselves.
std::string headAsSent(HttpClient& client, HttpRequest request) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Written by the server thread and read here after join(), so it needs no lock.
    std::string head;
    std::thread server([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        // The head may arrive in several pieces, so the search covers all that has come so far;
        // the blank line ends it. A closed or failed connection stops the loop with what there is.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
            if (received <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(received));
        }
        // A complete answer without a body lets the transfer end well; Connection: close tells the
        // client not to keep a socket that is about to be closed.
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(connection, answer.data(), answer.size(), 0);
        ::close(connection);
    });
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    EXPECT_FALSE(sendAndWait(client, std::move(request)).error);
    server.join();
    ::close(listener);
    return head;
}

TEST_F(HttpClientTest, AHeaderWithAnEmptyValueIsSentEmpty) {
    HttpRequest request;
    request.setHeader("X-Empty", "");
    request.setHeader("X-Full", "value");
    const std::string head = headAsSent(client_, request);
    // Matching the line breaks on both sides shows that the colon ends the line, with no space
    // after it, and that the header was not dropped.
    EXPECT_NE(head.find("\r\nX-Empty:\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Full: value\r\n"), std::string::npos) << head;
}

// Each transfer lays out its own header lines: every one arrives whole and in
// order, and a later request on the same (reused) connection handle carries none of
// an earlier one's.
TEST_F(HttpClientTest, EachRequestSendsExactlyItsOwnHeadersInOrder) {
    const auto sentWith = [this](const HttpHeaders& headers) {
        HttpRequest request;
        request.headers = headers;
        const std::string head = headAsSent(client_, request);
        std::size_t at = 0;
        for (const auto& [name, value] : headers) {
            const std::string line = "\r\n" + name + (value.empty() ? ":" : ": " + value) + "\r\n";
            const std::size_t found = head.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " in " << head;
            // Moves on by one character, past the opening carriage return. Neighbouring lines
            // share a line break: "X-One: 1" found at p takes 12 characters with its breaks, and
            // the next line's match starts at p + 10, so skipping the whole match would miss it.
            at = found == std::string::npos ? at : found + 1;
        }
        // No list passed here names Expect, so its presence would mean that the client added the
        // header of its own accord.
        EXPECT_EQ(head.find("Expect:"), std::string::npos) << head;
        return head;
    };
    sentWith({{"X-One", "1"}, {"X-Blank", ""}, {"X-Long", std::string(300, 'a')}, {"X-Last", "z"}});
    // The two lists share no name and the same client_ sends both, so a header left on a reused
    // handle would show up in this second head.
    const std::string later = sentWith({{"X-Other", "b"}});
    EXPECT_EQ(later.find("X-One"), std::string::npos) << later;
    EXPECT_EQ(later.find("X-Long"), std::string::npos) << later;
}

// Ended transfers serve the next sends again: a plain GET after a transfer of each
// other kind gets only its own answer, and the earlier transfer's progress handler
// hears nothing more.
TEST_F(HttpClientTest, ATransferAfterOthersOfEveryKindCarriesNothingOfThem) {
    test::TempDir folder;
    test::writeFile(folder / "upload.bin", std::string(64 * 1024, 'u'));
    HttpRequest upload = get("/test/blob");
    upload.method = "POST";
    upload.bodyFile = folder / "upload.bin";
    HttpRequest download = get("/test/blob");
    download.downloadFolder = folder.path();
    HttpRequest capped = get("/v4/app-info");
    capped.maxBodyBytes = 10;
    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    HttpRequest withBody = get("/login/json/");
    withBody.method = "POST";
    withBody.body = "{}";
    withBody.setHeader("X-Earlier", "1");
    const std::pair<const char*, HttpRequest> earlier[] = {
        {"upload", upload}, {"download", download}, {"capped", capped}, {"refused", refused}, {"body", withBody}};
    for (const auto& [kind, request] : earlier) {
        // Atomic because the handler runs on the client's delivery queue while this thread reads
        // the count; shared so that a late call would still have a counter to raise.
        auto reports = std::make_shared<std::atomic<int>>(0);
        (void)sendAndWait(client_, request, [reports](const HttpClient::Progress&) { ++*reports; });
        // Progress is delivered before the completion, so the count is final here and a later rise
        // would mean the next transfer reported to the old handler.
        const int reportsBefore = reports->load();

        const HttpResponse later = sendAndWait(client_, get("/v4/app-info"));
        EXPECT_FALSE(later.error) << kind;
        EXPECT_EQ(later.status, 200) << kind;
        EXPECT_EQ(later.url, cloud_->baseURL() + "/v4/app-info") << kind;
        ASSERT_TRUE(later.body) << kind;
        EXPECT_EQ(nlohmann::json::parse(*later.body)["success"], true) << kind;
        EXPECT_FALSE(later.downloadedFile) << kind;
        EXPECT_TRUE(later.requestBody.empty()) << kind;
        // Counts entries in the raw list, since a lookup by name would not reveal that an earlier
        // answer's headers were still there beside the new ones.
        EXPECT_EQ(std::count_if(later.headers.begin(), later.headers.end(),
                                [](const auto& header) { return header.first == "Date"; }),
                  1)
            << kind;
        EXPECT_EQ(reports->load(), reportsBefore) << kind;
    }
}

// The stand-in service refuses a body nested far too deeply instead of dying on it,
// and keeps serving.
TEST_F(HttpClientTest, TheStandInAnswersADeeplyNestedBodyWith400) {
    HttpRequest request = get("/login/json/");
    request.method = "POST";
    request.setHeader("Content-Type", "application/json");
    // The brackets balance, so this is well-formed JSON of 60,000 characters nested 30,000 deep;
    // the 400 comes from the depth, not from a syntax error.
    request.body = std::string(30'000, '[') + std::string(30'000, ']');
    EXPECT_EQ(sendAndWait(client_, request).status, 400);
    EXPECT_EQ(sendAndWait(client_, get("/v4/app-info")).status, 200);
}

TEST_F(HttpClientTest, ASecondStandInCannotTakeAServedPort) {
    CloudStandIn second;
    try {
        (void)second.start(cloud_->port());
        ADD_FAILURE() << "two stand-ins would split the requests between them";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::address_in_use);
    }
    EXPECT_EQ(sendAndWait(client_, get("/v4/app-info")).status, 200) << "the first one still serves";
}

TEST_F(HttpClientTest, AnAnswerPastTheCapEndsTheTransfer) {
    HttpRequest request = get("/v4/app-info");
    request.maxBodyBytes = 10;
    const HttpResponse response = sendAndWait(client_, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::answerTooLarge);
    EXPECT_EQ(response.error->message, "The answer is larger than 10 bytes");
    // No body, an empty one and a cut-off one of up to 10 bytes are all accepted; what must not
    // come through is more than the cap.
    EXPECT_FALSE(response.body && !response.body->empty() && response.body->size() > 10);
}

TEST_F(HttpClientTest, ErrorStatusesAndOddBodiesAreOrdinaryAnswers) {
    cloud_->injectFault("GET", "/v4/app-info", CloudStandIn::errorEnvelope(401, "no"));
    HttpResponse response = sendAndWait(client_, get("/v4/app-info"));
    // error stays unset for a 401: the transfer worked, and judging the status is left to the
    // caller.
    EXPECT_FALSE(response.error);
    EXPECT_EQ(response.status, 401);

    cloud_->injectFault("GET", "/v4/app-info", CloudStandIn::emptyBody());
    response = sendAndWait(client_, get("/v4/app-info"));
    ASSERT_TRUE(response.body) << "an empty answer is still an answer";
    EXPECT_EQ(*response.body, "");

    cloud_->injectFault("GET", "/v4/app-info", CloudStandIn::chunked());
    response = sendAndWait(client_, get("/v4/app-info"));
    ASSERT_TRUE(response.body);
    EXPECT_EQ(nlohmann::json::parse(*response.body)["success"], true) << "chunks are put back together";
}

TEST_F(HttpClientTest, TransportFailuresAreClassified) {
    cloud_->injectFault("GET", "/v4/app-info", CloudStandIn::closeConnection());
    HttpResponse response = sendAndWait(client_, get("/v4/app-info"));
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::connectionLost);
    EXPECT_FALSE(response.body) << "a broken answer is no answer";

    HttpRequest refused;
    // Nothing listens on this port, so the connection is refused before a request could be sent,
    // unlike the case above, where it breaks after being made.
    refused.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/";
    response = sendAndWait(client_, refused);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::cannotConnect);
    EXPECT_TRUE(response.error->isConnectionFailure());
}

TEST_F(HttpClientTest, SilenceLongerThanTheTimeoutEndsTheTransfer) {
    cloud_->injectFault("GET", "/v4/app-info", CloudStandIn::delayed(4s));
    HttpRequest request = get("/v4/app-info");
    request.timeout = 1s;
    const HttpResponse response = sendAndWait(client_, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::timedOut);
}

TEST_F(HttpClientTest, PlainHttpToAnotherMachineIsNeverSent) {
    HttpRequest request;
    // Plain HTTP to the loopback address is what the header tests use, so the refusal depends on
    // the host and not on the scheme alone.
    request.url = "http://example.com/v4/me";
    const HttpResponse response = sendAndWait(client_, request);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::insecureAddress);
}

// An address that begins like the last one let through is still read past that
// beginning: what the rest could make of it is refused as before, unsent.
TEST_F(HttpClientTest, AnAddressBeginningLikeTheLastOneSentIsStillReadWhole) {
    ASSERT_EQ(sendAndWait(client_, get("/v4/app-info")).status, 200);
    const std::string origin = cloud_->baseURL();
    // Each starts with that origin, which ends in a port, so a bare prefix comparison would accept
    // them. With port 40000, the appended zeros make 400000000, past the 65535 limit.
    const std::string refused[] = {
        origin + "@example.com/v4/app-info",  // user info: the host would be example.com
        origin + ".example.com/v4/app-info",  // no port
        origin + "0000/v4/app-info",          // a port out of range
        origin + "/v4/app info",              // a space
        origin + "/v4/app-info#part",         // a fragment
    };
    for (const std::string& url : refused) {
        HttpRequest request;
        request.url = url;
        const HttpResponse response = sendAndWait(client_, request);
        ASSERT_TRUE(response.error) << url;
        EXPECT_EQ(response.error->kind, TransportError::Kind::other) << url;
        EXPECT_EQ(response.error->message, "not an http(s) address") << url;
    }
    EXPECT_EQ(sendAndWait(client_, get("/v4/app-info?after=1")).status, 200);
}

TEST_F(HttpClientTest, CancelEndsATransferInFlight) {
    cloud_->injectFault("GET", "/v4/app-info", CloudStandIn::delayed(10s));
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    std::future<HttpResponse> future = promise->get_future();
    const HttpClient::TransferID id = client_.send(
        get("/v4/app-info"), [promise](HttpResponse response) { promise->set_value(std::move(response)); });
    // The answer is held back for 10 s and the wait below allows 5 s, so a cancel that did nothing
    // would fail the test. The completion still runs for a cancelled transfer.
    client_.cancel(id);
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    const HttpResponse response = future.get();
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::cancelled);
    client_.cancel(id);  // after the end: nothing
}

TEST_F(HttpClientTest, UploadsFromAndDownloadsToFilesWithProgress) {
    test::TempDir folder;
    // 3,145,745 bytes: the extra 17 keep the size off a multiple of the usual power-of-two
    // buffers, so the last piece is a partial one.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i * 131 alone repeats every 256 bytes in the low byte; mixing in i >> 9 changes the
        // pattern from one 512-byte block to the next (byte 0 is 0, byte 512 is 1), so swapping
        // two neighbouring blocks changes the digest.
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    }
    test::writeFile(folder / "upload.bin", bytes);

    HttpRequest upload;
    upload.method = "POST";
    upload.url = cloud_->baseURL() + "/test/blob";
    upload.bodyFile = folder / "upload.bin";
    upload.setHeader("Content-Type", "application/octet-stream");
    // Progress reports arrive on the serial delivery queue before the completion.
    std::vector<HttpClient::Progress> reports;
    // The handler writes to reports without a lock; that holds because sendAndWait() returns after
    // the completion, which the serial queue runs after the last report.
    HttpResponse response = sendAndWait(client_, upload, [&](const HttpClient::Progress& p) { reports.push_back(p); });
    ASSERT_FALSE(response.error) << response.error->message;
    EXPECT_EQ(cloud_->blobSHA1(), hexString(sha1(bytes)));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().bytesSent, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(reports.back().bytesExpectedToSend, static_cast<std::int64_t>(bytes.size()));
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].bytesSent, reports[i - 1].bytesSent);
    }

    HttpRequest download = get("/test/blob");
    download.downloadFolder = folder.path();
    std::string digest;
    std::optional<std::filesystem::path> temporary;
    auto promise = std::make_shared<std::promise<void>>();
    // However fast the answer, the last counts arrive before the completion.
    std::optional<HttpClient::Progress> lastReceived;
    std::optional<HttpClient::Progress> reportedBeforeCompletion;
    client_.send(
        download,
        [&, promise](HttpResponse answer) {
            EXPECT_FALSE(answer.body);
            temporary = answer.downloadedFile;
            // Copied here, so that a report arriving after the completion could not make the check
            // below pass.
            reportedBeforeCompletion = lastReceived;
            if (answer.downloadedFile) {
                // The digest is taken inside the completion because the client removes the file
                // once this returns; the path kept in temporary is for checking that removal.
                digest = hexString(Digest::ofFile(Digest::Algorithm::sha1, *answer.downloadedFile));
            }
            promise->set_value();
        },
        [&](const HttpClient::Progress& p) { lastReceived = p; });
    ASSERT_EQ(promise->get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(digest, hexString(sha1(bytes)));
    ASSERT_TRUE(reportedBeforeCompletion);
    EXPECT_EQ(reportedBeforeCompletion->bytesReceived, static_cast<std::int64_t>(bytes.size()));
    ASSERT_TRUE(temporary);
    EXPECT_TRUE(temporary->parent_path() == folder.path());
    // The client removes the temporary file once the completion has returned.
    for (int attempt = 0; attempt < 6000 && std::filesystem::exists(*temporary); ++attempt) {
        // set_value() wakes this thread while the completion may still be returning, so the file
        // can exist for a moment. The loop allows up to 6000 * 10 ms = 60 s.
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(std::filesystem::exists(*temporary));
}

// A caller that names its own queue gets progress and completion there directly,
// in order; others get them on the client's delivery queue, never on the caller's.
TEST_F(HttpClientTest, DeliversOnTheQueueTheCallerNames) {
    test::TempDir folder;
    test::writeFile(folder / "upload.bin", std::string(256 * 1024, 'x'));
    const std::shared_ptr<DispatchQueue> callers = DispatchQueue::make("CallerQueue");
    HttpRequest upload;
    upload.method = "POST";
    upload.url = cloud_->baseURL() + "/test/blob";
    upload.bodyFile = folder / "upload.bin";

    std::vector<std::string> events;  // touched on the caller's queue only
    auto done = std::make_shared<std::promise<void>>();
    client_.send(
        upload,
        [&, done](HttpResponse response) {
            EXPECT_TRUE(callers->isCurrent());
            EXPECT_FALSE(response.error);
            events.push_back("completion");
            done->set_value();
        },
        [&](const HttpClient::Progress&) {
            EXPECT_TRUE(callers->isCurrent());
            events.push_back("progress");
        },
        callers);
    ASSERT_EQ(done->get_future().wait_for(30s), std::future_status::ready);
    // Reads events on the queue that owns it, and sync() on this serial queue waits for the
    // completion block to end first.
    callers->sync([&] {
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.back(), "completion");
        EXPECT_EQ(std::count(events.begin(), events.end(), "completion"), 1);
    });

    auto elsewhere = std::make_shared<std::promise<bool>>();
    client_.send(get("/v4/app-info"), [&, elsewhere](HttpResponse) {
        // True stands for either wrong place: the caller's queue, or a thread that is on no queue
        // at all.
        elsewhere->set_value(callers->isCurrent() || DispatchQueue::current() == nullptr);
    });
    std::future<bool> onCallers = elsewhere->get_future();
    ASSERT_EQ(onCallers.wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(onCallers.get()) << "a completion without a named queue runs on the delivery queue";
}

TEST_F(HttpClientTest, AConcurrentQueueCannotReceiveCompletions) {
    const std::shared_ptr<DispatchQueue> pool = DispatchQueue::make("Pool", DispatchQueue::Kind::concurrent);
    // The statement runs in a child process, which is expected to die with "serial queue" in its
    // error output, so this process lives on.
    EXPECT_DEATH(client_.send(
                     get("/v4/app-info"), [](HttpResponse) {}, {}, pool),
                 "serial queue");
}

TEST_F(HttpClientTest, AMissingBodyFileFailsWithoutSending) {
    HttpRequest upload;
    upload.method = "POST";
    upload.url = cloud_->baseURL() + "/test/blob";
    upload.bodyFile = "/nonexistent/plimo/upload.bin";
    // The missing file is reported through the ordinary completion, so callers handle it like
    // other transport failures, told apart by its kind.
    const HttpResponse response = sendAndWait(client_, upload);
    ASSERT_TRUE(response.error);
    EXPECT_EQ(response.error->kind, TransportError::Kind::fileError);
}

}  // namespace
}  // namespace plimo
