// Feedback reports against the stand-in over real HTTP.
#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Config/DeviceInfo.hpp"
#include "PlimoCore/Models/General/FeedbackReport.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;
using Code = SyncError::Code;
using test::CloudStandIn;

// Each test starts with a logged-in user as the current session, which is shared by the whole
// program and therefore cleared again at the end.
class FeedbackReportTest : public testing::Test {
protected:
    FeedbackReportTest() { Session::setCurrent(fixture_.login("fay@example.com")); }
    ~FeedbackReportTest() override {
        // The session is cleared first, so work still waiting on the main queue finds none when it
        // is drained. The drain happens here because the members it may refer to are destroyed
        // after this body.
        Session::setCurrent(nullptr);
        drainMainQueue();
    }

    // The outcome of sending `report`, waited for on the main queue.
    static Result<void> send(const FeedbackReport& report) {
        std::optional<Result<void>> outcome;
        report.send([&](Result<void> result) {
            EXPECT_TRUE(isMainThread());
            outcome.emplace(result);
        });
        // The completion arrives on the main queue, which is this thread's, so the wait has to
        // keep running that queue; simply blocking would hold the completion back until the time
        // ran out.
        EXPECT_TRUE(drainMainQueueUntil([&] { return outcome.has_value(); }, 30s));
        // If nothing arrives in time, the caller gets an unknown error instead of reading an empty
        // optional.
        return outcome.value_or(Result<void>(Code::unknown));
    }

    // The fixture has to be declared before cloud_, which is bound to a part of it, since members
    // are initialised in the order of their declaration.
    test::CloudFixture fixture_;
    CloudStandIn& cloud_ = fixture_.cloud();
    test::TempDir folder_;
};

// The subject has a character outside ASCII and the message a line break, which a header can't
// carry as it stands. Comparing what the service received therefore checks the encoding as well. A
// subject or message that isn't given arrives as empty text.
TEST_F(FeedbackReportTest, SendsSubjectAndMessageInHeadersAndTheLogAsTheBody) {
    const std::string log = "first line\nsecond line: café\n";
    test::writeFile(folder_ / "log", log);
    struct Case {
        const char* name;
        std::optional<std::string> subject;
        std::optional<std::string> message;
        bool includeLogs;
        std::string body;
    };
    const Case cases[] = {
        {"both, with the log", "Crash ✓", "It broke\nagain", true, log},
        {"neither, without the log", std::nullopt, std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackReport report(c.subject, c.message);
        // The default path is checked before it is replaced by the test's own log file.
        EXPECT_EQ(report.logFile, Config::current()->contentDirectory() / "log");
        report.logFile = folder_ / "log";
        report.includeLogs = c.includeLogs;
        const Result<void> outcome = send(report);
        ASSERT_TRUE(outcome.ok()) << outcome.error()->logDescription();
        const CloudStandIn::FeedbackReport received = cloud_.feedbackReports().back();
        EXPECT_EQ(received.subject, c.subject.value_or(""));
        EXPECT_EQ(received.message, c.message.value_or(""));
        EXPECT_EQ(received.appBuild, "42");
        EXPECT_EQ(received.platform, DeviceInfo::platformDescription());
        EXPECT_EQ(received.body, c.body);
    }
    // The last request is the one without the log. The log file exists at that point, so it is
    // includeLogs that keeps the body empty.
    EXPECT_EQ(cloud_.requests("POST", "/v4/feedback").back().bodyBytes, 0u);
}

// An error from the service keeps the service's message, and its code 3300 becomes invalidFile. An
// empty reply and a closed connection both become connectionFailed with the general message.
TEST_F(FeedbackReportTest, ErrorsOfTheServiceAndOfTheTransferReachTheCompletion) {
    FeedbackReport report("s", "m");
    report.includeLogs = false;
    cloud_.injectFault("POST", "/v4/feedback", CloudStandIn::errorEnvelope(3300, "Not a report"));
    Result<void> outcome = send(report);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error()->code, Code::invalidFile);
    EXPECT_EQ(outcome.error()->message, "Not a report");

    for (const CloudStandIn::Fault& fault : {CloudStandIn::emptyBody(), CloudStandIn::closeConnection()}) {
        cloud_.injectFault("POST", "/v4/feedback", fault);
        outcome = send(report);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error()->code, Code::connectionFailed);
        EXPECT_EQ(outcome.error()->message, "An error occured");
    }
}

TEST_F(FeedbackReportTest, WithoutASessionNothingIsSentAndTheCompletionRunsAtOnce) {
    Session::setCurrent(nullptr);
    const FeedbackReport report("s", "m");
    std::optional<Result<void>> outcome;
    // Nothing runs the main queue between this call and the check, so a completion that was merely
    // queued would leave the outcome empty.
    report.send([&](Result<void> result) { outcome.emplace(result); });
    ASSERT_TRUE(outcome) << "on the calling thread, before send() returns";
    EXPECT_EQ(outcome->error()->code, Code::unauthorized);
    EXPECT_EQ(outcome->error()->message, "An error occured");

    const test::LoggerReset reset;
    const auto recording = std::make_shared<test::RecordingDestination>();
    Logger::addDestination(recording);
    // This call takes no completion, so the log is where its failure shows. The recorded messages
    // are read after the flush for that reason.
    report.sendAutomatedReport();
    (void)Logger::flush(10);
    const std::vector<std::string> messages = recording->messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "SyncError [unauthorized] An error occured"), messages.end());
    // Covers both calls above: neither the plain nor the automated report reached the service.
    EXPECT_TRUE(cloud_.requests("POST", "/v4/feedback").empty());
}

}  // namespace
}  // namespace plimo
