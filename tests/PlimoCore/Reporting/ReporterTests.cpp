/*
 * Exercises analytics events, multipart forms and crash uploads against a local HTTP server that
 * records what reaches it. Events leave in batches in the background, so those tests wait on the
 * server's view before comparing anything. Forms are compared byte by byte, above all for the rule
 * that the boundary must not occur in the data. Crash uploads run in rounds over a folder of
 * report files: a round prunes the folder and deletes each report the service accepted. The
 * installed reporter and the current Config are shared by the whole process, so a test puts the
 * old reporter back and the crash fixture installs its own Config first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlimoCore/Reporting/AnalyticsReporter.hpp"
#include "PlimoCore/Reporting/CrashDelegate.hpp"
#include "PlimoCore/Reporting/CrashReportUploader.hpp"
#include "PlimoCore/Reporting/MultipartForm.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "tests/PlimoCore/Reporting/ReportingTestSupport.hpp"
#include "tests/support/RecordingMetrics.hpp"
#include "tests/support/ReporterServer.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(Analytics, EventsArriveAsTrackedWithTheSecretInAHeader) {
    ReporterServer server;
    const auto reporter = std::make_shared<AnalyticsReporter>(server.eventsURL(), "app-secret", 10ms);
    // setReporter hands back the reporter it replaces. Metrics::track and Session::trackEvent name
    // no reporter, so both reach whichever one is installed.
    const auto previous = Metrics::setReporter(reporter);
    Metrics::track("Moved Section");
    Metrics::track("Edit tags", {{"action", "added"}, {"ünïcode", "ß \"quoted\""}});
    Session::trackEvent("From the session", {{"k", "v"}});
    // Delivery is asynchronous, so all three events must be in before the checks below index them
    // by position.
    ASSERT_TRUE(server.waitFor([&] { return server.events().size() == 3; }));
    Metrics::setReporter(previous);

    const std::vector<nlohmann::json> events = server.events();
    EXPECT_EQ(events[0]["name"], "Moved Section");
    // An event without properties leaves the key out altogether instead of sending an empty
    // object.
    EXPECT_FALSE(events[0].contains("properties")) << "no properties were given";
    EXPECT_EQ(events[1]["name"], "Edit tags");
    EXPECT_EQ(events[1]["properties"], (nlohmann::json{{"action", "added"}, {"ünïcode", "ß \"quoted\""}}));
    EXPECT_EQ(events[2]["properties"], (nlohmann::json{{"k", "v"}}));
    EXPECT_TRUE(events[0]["time"].get<std::string>().ends_with("Z"));
    // The secret may travel in the header only. The raw body of each upload is searched because a
    // batch could carry it outside the event objects.
    for (const auto& upload : server.eventUploads()) {
        EXPECT_EQ(upload.headers.at("x-plimo-app-secret"), "app-secret");
        EXPECT_EQ(upload.body.find("app-secret"), std::string::npos);
    }
    EXPECT_TRUE(Metrics::systemUsageData().empty());
}

// Records calls in memory with no server involved, so the two events can be compared at once,
// without waiting.
TEST(Analytics, SessionTrackEventDoesWhatTrackDoes) {
    RecordingMetrics recording;
    Session::trackEvent("A");
    Session::trackEvent("B", {{"x", "1"}});
    EXPECT_EQ(recording.events(), (std::vector<RecordingMetrics::Event>{{"A", {}}, {"B", {{"x", "1"}}}}));
}

// Reports five events more than the backlog holds, so e0 to e4 fall out at the front and e5
// becomes the oldest one sent. The counts only come out if the whole loop finishes before the
// first batch leaves, hence the 300ms here where other tests use 5 or 10: a batch leaving midway
// would make room, and fewer events would be dropped.
TEST(Analytics, TheOldestEventsBeyondTheBacklogAreDropped) {
    ReporterServer server;
    AnalyticsReporter reporter(server.eventsURL(), "s", 300ms);
    const std::size_t tracked = AnalyticsReporter::kMaxWaitingEvents + 5;
    for (std::size_t i = 0; i < tracked; ++i) {
        reporter.report("e" + std::to_string(i), {});
    }
    // Batches leave one after another, oldest events first: once the last event is
    // in, every batch that was ever sent is.
    const std::string last = "e" + std::to_string(tracked - 1);
    // The size is no use as a signal here, since a wrong number of events would then look like a
    // timeout. Waiting for the last name lets the size be checked on its own afterwards.
    ASSERT_TRUE(server.waitFor([&] {
        const std::vector<nlohmann::json> events = server.events();
        return !events.empty() && events.back()["name"] == last;
    }));
    const std::vector<nlohmann::json> events = server.events();
    ASSERT_EQ(events.size(), AnalyticsReporter::kMaxWaitingEvents);
    EXPECT_EQ(events.front()["name"], "e5");
    EXPECT_EQ(events.back()["name"], "e" + std::to_string(tracked - 1));
    EXPECT_GT(server.eventUploads().size(), 1U) << "sent in batches";
}

// A batch the service refuses is given up, not queued again. The server counts the refused upload
// too, which is how the test knows that the first batch has been answered with the 503.
TEST(Analytics, AFailedBatchIsDroppedAndLaterOnesStillGo) {
    ReporterServer server;
    server.failNext(503);
    AnalyticsReporter reporter(server.eventsURL(), "s", 10ms);
    reporter.report("lost", {});
    // Waiting here puts the two events in separate batches. Reported together, "kept" could share
    // the refused batch and be lost with it.
    ASSERT_TRUE(server.waitFor([&] { return server.eventUploads().size() == 1; }));
    reporter.report("kept", {});
    ASSERT_TRUE(server.waitFor([&] { return server.eventUploads().size() == 2; }));
    EXPECT_EQ(server.events().back()["name"], "kept");
    // Nothing is left waiting, so "lost" was not put back into the backlog after the 503.
    EXPECT_EQ(reporter.waitingEvents(), 0U);
}

// Eight threads track 100 events each, 800 in all. Events of different threads may interleave
// freely, but those of one thread must keep their order, and none may be lost or doubled.
TEST(AnalyticsConcurrency, EventsFromManyThreadsAllArriveInEachThreadsOrder) {
    ReporterServer server;
    const auto reporter = std::make_shared<AnalyticsReporter>(server.eventsURL(), "s", 5ms);
    const auto previous = Metrics::setReporter(reporter);
    constexpr int kThreads = 8;
    constexpr int kEach = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                Metrics::track("e", {{"thread", std::to_string(t)}, {"i", std::to_string(i)}});
            }
        });
    }
    // The threads are joined before the wait, so every track call has returned and only delivery
    // is still outstanding.
    for (auto& thread : threads) {
        thread.join();
    }
    ASSERT_TRUE(server.waitFor([&] { return server.events().size() == kThreads * kEach; }));
    Metrics::setReporter(previous);
    std::map<std::string, int> next;
    for (const auto& event : server.events()) {
        const std::string thread = event["properties"]["thread"];
        // The map starts each thread's counter at zero on first use. The first event seen from
        // thread "3" must carry i "0", the next "1", and so on; a gap, a repeat or a swap breaks
        // the match from there on.
        EXPECT_EQ(event["properties"]["i"], std::to_string(next[thread]++));
    }
}

TEST(MultipartForm, PartsAreDelimitedAndABoundaryInTheDataIsAvoided) {
    MultipartForm form;
    form.addField("id", "7");
    // The content ends in a line break and two dashes, just as a delimiter begins. It must pass
    // through untouched, because only the full boundary separates parts.
    form.addFile("report", "r.crash", "text/plain", "line\r\n--");
    const std::string type = form.contentType();
    ASSERT_TRUE(type.starts_with("multipart/form-data; boundary="));
    const std::string boundary = type.substr(type.find('=') + 1);
    const std::string body = form.body();
    EXPECT_EQ(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n7\r\n--" + boundary +
                        "\r\nContent-Disposition: form-data; name=\"report\"; filename=\"r.crash\"\r\n"
                        "Content-Type: text/plain\r\n\r\nline\r\n--\r\n--" +
                        boundary + "--\r\n");

    MultipartForm hostile;
    // Another form's boundary does no harm by itself. The second file then holds this form's own
    // boundary, which is the real collision.
    hostile.addFile("log", "log", "text/plain", "--" + boundary + "--");
    const std::string first = hostile.contentType();
    hostile.addFile("log2", "log2", "text/plain", first.substr(first.find('=') + 1));
    // Building the body is what searches the data and picks a new boundary on a collision. A
    // content type read before body() can therefore be out of date, and a sender has to read it
    // afterwards.
    hostile.body();
    EXPECT_NE(hostile.contentType(), first);
}

// A file from disk is read straight into the body under construction, and its filter edits it
// there. The missing file adds no part at all, not even an empty one, and the parts around it stay
// correctly delimited.
TEST(MultipartForm, AFileFromDiskIsReadIntoItsPlaceAndFilteredThere) {
    // Its own folder: runs side by side must not read each other's files.
    const test::TempDir folder;
    writeFile(folder / "log", "line one\nline two\n");
    MultipartForm form;
    form.addField("id", "7");
    // The filter receives the whole body and the offset where its own file starts. Bytes before
    // that offset belong to earlier parts and must stay as they are. Cutting to from + 4 leaves
    // "line" of "line one".
    form.addFileFromDisk("log", "log", "text/plain", folder / "log", [](std::string& body, std::size_t from) {
        EXPECT_TRUE(std::string_view(body).substr(from).starts_with("line one"));
        body.resize(from + 4);
    });
    form.addFileFromDisk("gone", "gone", "text/plain", folder / "missing");
    form.addFile("tail", "t", "text/plain", "end");
    // Old memory, longer than the body, is overwritten rather than kept.
    const std::string body = form.body(std::string(1 << 16, 'x'));
    const std::string type = form.contentType();
    const std::string boundary = type.substr(type.find('=') + 1);
    EXPECT_EQ(body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n7\r\n--" + boundary +
                        "\r\nContent-Disposition: form-data; name=\"log\"; filename=\"log\"\r\n"
                        "Content-Type: text/plain\r\n\r\nline\r\n--" +
                        boundary +
                        "\r\nContent-Disposition: form-data; name=\"tail\"; filename=\"t\"\r\n"
                        "Content-Type: text/plain\r\n\r\nend\r\n--" +
                        boundary + "--\r\n");

    // A file that holds the boundary gets a fresh one, written in every delimiter.
    MultipartForm hostile;
    // Read before body(), so that the file can be written with the very boundary the form was
    // about to use.
    const std::string first = hostile.contentType();
    writeFile(folder / "hostile", "--" + first.substr(first.find('=') + 1) + "--");
    hostile.addFileFromDisk("log", "log", "text/plain", folder / "hostile");
    const std::string hostileBody = hostile.body();
    // The position of '=' in the old content type also serves the new one, since only the text
    // after it changes.
    const std::string fresh = hostile.contentType().substr(first.find('=') + 1);
    EXPECT_NE(hostile.contentType(), first);
    EXPECT_TRUE(hostileBody.starts_with("--" + fresh + "\r\n"));
    EXPECT_TRUE(hostileBody.ends_with("\r\n--" + fresh + "--\r\n"));
}

// Large files are read and searched for the boundary a piece at a time, many
// bytes at once: the boundary is found wherever it lies, also across pieces, and
// only where it lies, among bytes that begin and end like it.
TEST(MultipartForm, ABoundaryAnywhereInALargeFileIsFoundAndOnlyThere) {
    // Its own folder: runs side by side must not read each other's files.
    const test::TempDir folder;
    constexpr std::size_t kFileBytes = 700'000;
    // The cases are no boundary at all, one at the very start, one a little way in, two around
    // large powers of two, and one near the end. 262'130 lies 14 bytes below 2^18 and 524'280 lies
    // 8 bytes below 2^19, so a boundary longer than that straddles the mark.
    const std::optional<std::size_t> places[] = {std::nullopt, 0, 1'000, 262'130, 524'280, kFileBytes - 60};
    for (const std::optional<std::size_t>& place : places) {
        SCOPED_TRACE(place ? std::to_string(*place) : "none");
        MultipartForm form;
        const std::string first = form.contentType();
        const std::string boundary = first.substr(first.find('=') + 1);
        // Its first and last bytes at its distance, over and over.
        std::string near = boundary;
        // Flipping the lowest bit of the middle byte makes a near miss: it begins and ends like
        // the boundary but never equals it. A search that compared only the ends would report a
        // match in every case, the first one included.
        near[near.size() / 2] ^= 1;
        std::string data;
        while (data.size() < kFileBytes) {
            data += near + "\n";
        }
        // The loop overshoots by up to one line, so the data is cut to the exact size that the
        // last offset is counted from.
        data.resize(kFileBytes);
        if (place) {
            // Overwrites as many bytes as it writes, so the size and the near misses elsewhere
            // stay the same.
            data.replace(*place, boundary.size(), boundary);
        }
        writeFile(folder / "log", data);
        form.addFileFromDisk("log", "log", "text/plain", folder / "log");
        const std::string body = form.body();
        // The boundary changes exactly when it was planted. A change in the first case would mean
        // a false match, no change in the others a missed one.
        EXPECT_EQ(form.contentType() != first, place.has_value());
        EXPECT_NE(body.find(data), std::string::npos) << "the data goes as it is";
    }
}

// A piece filter has two steps. `read` is shown the file's growing prefix while it loads, and
// `rewrite` then gets the complete content in the body and returns whether it altered it. Both
// outcomes are run.
TEST(MultipartForm, APieceFilterSeesTheFileAsItIsReadThenRewritesIt) {
    // Its own folder: runs side by side must not read each other's files.
    const test::TempDir folder;
    std::string data;
    for (int line = 0; data.size() < 700'000; ++line) {
        data += "line " + std::to_string(line) + "\n";
    }
    writeFile(folder / "log", data);
    for (const bool rewrites : {false, true}) {
        SCOPED_TRACE(rewrites);
        MultipartForm form;
        const std::string first = form.contentType();
        std::vector<std::size_t> seen;
        form.addFileFromDisk(
            "log", "log", "text/plain", folder / "log",
            MultipartForm::PieceFilter{.read =
                                           [&](std::string_view readSoFar) {
                                               EXPECT_TRUE(std::string_view(data).starts_with(readSoFar));
                                               // Sizes are kept instead of the views, which point
                                               // into memory that is still being filled.
                                               seen.push_back(readSoFar.size());
                                           },
                                       .rewrite =
                                           [&](std::string& body, std::size_t from) {
                                               EXPECT_EQ(std::string_view(body).substr(from), data);
                                               if (rewrites) {
                                                   // What it writes is searched for the boundary too.
                                                   body.replace(from, 4, first.substr(first.find('=') + 1));
                                               }
                                               // On the rewriting pass, the leading "line" has been
                                               // replaced by the form's own boundary. The changed
                                               // content type checked below shows that the search
                                               // covers the filter's output and not just the bytes
                                               // read from disk.
                                               return rewrites;
                                           }});
        const std::string body = form.body();
        // More than one call shows that the file really came in pieces. The sizes never shrink,
        // and the last equals the whole file, so the reader has seen every byte before the
        // rewrite.
        EXPECT_GT(seen.size(), 1U);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), data.size());
        EXPECT_EQ(form.contentType() != first, rewrites);
        EXPECT_EQ(body.find(data) != std::string::npos, !rewrites);
    }
}

// The sending half of crash reporting, in process: reports are files that an
// earlier run left.
class CrashUpload : public testing::Test {
protected:
    // The Config must be installed first, because crashFolder() and contentDirectory() both read
    // the current one. The container name is fixed, so reports or a log from an earlier run would
    // still be there and upset the counts if the directory were not removed.
    void SetUp() override {
        installReportingConfig("reporter-upload");
        std::error_code ignored;
        fs::remove_all(Config::current()->contentDirectory(), ignored);
        fs::create_directories(crashFolder());
    }

    // Runs one round and waits for it.
    std::pair<std::size_t, std::size_t> sendRound() {
        // The uploader, the latch and the counts all live on this stack frame, and the callback
        // refers to them. Waiting on the latch keeps them alive until the callback has run, and
        // because the counts are written before count_down, they are complete when wait returns.
        CrashReportUploader uploader(crashFolder(), server.crashesURL(), "crash-secret", CrashDelegate::shared());
        std::latch done(1);
        std::pair<std::size_t, std::size_t> counts;
        uploader.sendPending([&](std::size_t sent, std::size_t failed) {
            counts = {sent, failed};
            done.count_down();
        });
        done.wait();
        return counts;
    }

    // The file's stem is the report's id on the wire: report("r1") writes r1.crash and arrives
    // with report_id "r1".
    static fs::path report(const std::string& id, const std::string& text = "Plimo crash report\n") {
        const fs::path path = crashFolder() / (id + ".crash");
        writeFile(path, text);
        return path;
    }

    // GoogleTest builds a new fixture object for each test, so recorded uploads and pending
    // failures do not carry over.
    ReporterServer server;
};

// One form carries the id, the report and the usage log. The file is deleted once the service has
// accepted it, and the secret appears in a header but not in the text of the upload.
TEST_F(CrashUpload, AReportGoesWithTheLogAndIsDeletedAfterSuccess) {
    const fs::path path = report("r1", "Plimo crash report\nsignal: 11 SIGSEGV\n");
    writeFile(logFile(), "first line\nsecond line\n");
    EXPECT_EQ(sendRound(), std::make_pair(std::size_t{1}, std::size_t{0}));
    ASSERT_EQ(server.crashUploads().size(), 1U);
    const ReporterServer::Upload upload = server.crashUploads()[0];
    EXPECT_EQ(upload.headers.at("x-plimo-app-secret"), "crash-secret");
    EXPECT_EQ(upload.text().find("crash-secret"), std::string::npos);
    EXPECT_EQ(upload.parts.at("report_id").content, "r1");
    EXPECT_EQ(upload.parts.at("report").content, "Plimo crash report\nsignal: 11 SIGSEGV\n");
    EXPECT_EQ(upload.parts.at("usage_log").fileName, "usage_log");
    EXPECT_EQ(upload.parts.at("usage_log").contentType, "text/plain");
    EXPECT_EQ(upload.parts.at("usage_log").content, "first line\nsecond line\n");
    EXPECT_FALSE(fs::exists(path));
}

// A missing log is not a failure: the report counts as sent and the usage_log part is left out.
TEST_F(CrashUpload, WithoutALogFileTheReportGoesWithoutAttachment) {
    report("r1");
    ASSERT_EQ(sendRound().first, 1U);
    ASSERT_EQ(server.crashUploads().size(), 1U);
    EXPECT_EQ(server.crashUploads()[0].parts.count("usage_log"), 0U);
    EXPECT_TRUE(CrashDelegate::shared().attachments("r1").empty());
}

TEST_F(CrashUpload, AFailedSendKeepsTheReportForTheNextRound) {
    const fs::path path = report("r1");
    // A missing page and a redirect count as failures just like a server error. Each status
    // applies to one request, so every round gives zero sent and one failed.
    for (const int status : {500, 404, 302}) {
        server.failNext(status);
        EXPECT_EQ(sendRound(), std::make_pair(std::size_t{0}, std::size_t{1})) << status;
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_EQ(sendRound().first, 1U);
    EXPECT_FALSE(fs::exists(path));
    const auto uploads = server.crashUploads();
    // Three refused copies and the accepted one. The unchanged id is what lets a receiver
    // recognise them as the same report.
    ASSERT_EQ(uploads.size(), 4U);
    for (const auto& upload : uploads) {
        EXPECT_EQ(upload.parts.at("report_id").content, "r1") << "every copy keeps its id";
    }
}

TEST_F(CrashUpload, NoServiceKeepsTheReport) {
    const fs::path path = report("r1");
    // Built by hand because sendRound always targets the running server. Port 1 is expected to
    // have no listener, so the connection itself fails; the callback must still run, or the wait
    // below would never end.
    CrashReportUploader uploader(crashFolder(), "http://127.0.0.1:1/reporter/crashes", "s", CrashDelegate::shared());
    std::latch done(1);
    uploader.sendPending([&](std::size_t sent, std::size_t failed) {
        EXPECT_EQ(sent, 0U);
        EXPECT_EQ(failed, 1U);
        done.count_down();
    });
    done.wait();
    EXPECT_TRUE(fs::exists(path));
}

// Partial files are judged by age: the hour-old one goes, while the fresh one stays because
// another instance may still be writing it. Finished reports are limited by number, newest first.
TEST_F(CrashUpload, UnfinishedFilesGoAndOnlyTheTenNewestAreKept) {
    const auto now = fs::file_time_type::clock::now();
    writeFile(crashFolder() / "old.partial", "half a rep");
    fs::last_write_time(crashFolder() / "old.partial", now - std::chrono::hours(1));
    writeFile(crashFolder() / "other-instance.partial", "being writ");
    for (int i = 0; i < 13; ++i) {
        // The time is set after writing, as writing would reset it. r0 becomes 13 hours old and
        // r12 one hour old, so keeping ten of the 13 drops r0, r1 and r2 and leaves r3 as the
        // oldest.
        fs::last_write_time(report("r" + std::to_string(i)), now - std::chrono::hours(13 - i));
    }
    // The sends have to fail here. An accepted report is deleted, and the folder would then say
    // nothing about the limit.
    server.failNext(500, 100);
    sendRound();
    EXPECT_FALSE(fs::exists(crashFolder() / "old.partial"));
    EXPECT_TRUE(fs::exists(crashFolder() / "other-instance.partial"));
    // Taken away so that the count below covers reports alone; its stem would otherwise be in the
    // set.
    fs::remove(crashFolder() / "other-instance.partial");
    std::set<std::string> kept;
    for (const auto& entry : fs::directory_iterator(crashFolder())) {
        kept.insert(entry.path().stem().string());
    }
    EXPECT_EQ(kept.size(), CrashReportUploader::kKeptReports);
    EXPECT_FALSE(kept.contains("r0"));
    EXPECT_FALSE(kept.contains("r2"));
    EXPECT_TRUE(kept.contains("r3"));
    EXPECT_TRUE(kept.contains("r12"));
}

// Each secret has a different shape: an assignment in the report, then a query parameter, a header
// line, a form field and a nested JSON token in the log.
TEST_F(CrashUpload, SecretsInTheReportAndTheLogStayHome) {
    report("r1", "Plimo crash report\nenv: password=hunter2\n");
    writeFile(logFile(),
              "GET /v4/me?token=tok-1 \nx-plimo-local-token: loc-2\n"
              "body oauth_token_secret=sec-3&a=1\n{\"access_token\": {\"token\": \"tok-4\"}}\n");
    ASSERT_EQ(sendRound().first, 1U);
    const std::string body = server.crashUploads().at(0).text();
    for (const char* secret : {"hunter2", "tok-1", "loc-2", "sec-3", "tok-4"}) {
        EXPECT_EQ(body.find(secret), std::string::npos) << secret;
    }
    // The name stays and only the value is replaced. This also shows that the log was attached,
    // since a dropped log would pass the searches above.
    EXPECT_NE(body.find("x-plimo-local-token: [redacted]"), std::string::npos);
}

// A large log is read and searched in pieces: a secret stays home wherever it
// lies, also across two pieces, on any line of a log full of them.
TEST_F(CrashUpload, SecretsAllThroughALargeLogStayHome) {
    report("r1");
    std::string log;
    for (int line = 0; log.size() < 1'000'000; ++line) {
        const std::string n = std::to_string(line);
        // Even lines hold a token in the middle of a line, odd lines one at the end. Numbering
        // them gives the secrets varying lengths, so they fall at shifting offsets.
        log += line % 2 == 0 ? "GET /v4/kits?page=2&token=tok-" + n + " status=200\n"
                             : "x-plimo-local-token: loc-" + n + "\n";
    }
    writeFile(logFile(), log);
    ASSERT_EQ(sendRound().first, 1U);
    const std::string body = server.crashUploads().at(0).text();
    // Searching for the common prefix covers every line at once: a single missed secret fails the
    // test.
    EXPECT_EQ(body.find("tok-"), std::string::npos);
    EXPECT_EQ(body.find("loc-"), std::string::npos);
    // The text on both sides of a secret survives, so redaction stops at the end of the value and
    // does not swallow the rest of the line.
    EXPECT_NE(body.find("page=2&token=[redacted] status=200"), std::string::npos);
}

}  // namespace
}  // namespace plimo::test
