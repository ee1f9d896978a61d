// Crash and usage reporting against its bare foundations, each pair in one run:
// - Metrics::track() from 8 threads with the analytics reporter installed and
//   sending to a local service, against pushing the same events into a
//   mutex-guarded deque (the callers' time);
// - sending one crash report with a 10 MB log, against one bare HttpClient POST of
//   the same bytes. Both go over loopback to a server in a process of its own that
//   reads and drops the body, so the receiving side's work counts on neither side.
//   BM_CrashReportAgainstBarePost takes turns between the two, report by report,
//   and reports the ratios of that one run, so the machine's drift falls on both
//   alike; besides the wall time it compares the CPU time of all the process's
//   threads ("cpu_ratio"), which a loaded machine disturbs far less, and counts the
//   page faults per report of each side: fresh pages for a 10 MB buffer cost more
//   than the copy into them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Platform/Net/HttpClient.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Reporting/AnalyticsReporter.hpp"
#include "PlimoCore/Reporting/CrashDelegate.hpp"
#include "PlimoCore/Reporting/CrashReportUploader.hpp"
#include "PlimoCore/Reporting/MultipartForm.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/DiscardingServer.hpp"
#include "bench/support/Measure.hpp"
#include "tests/support/ReporterServer.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::bench::measure;
using plimo::bench::Measurement;
using plimo::test::ReporterServer;

ReporterServer& server() {
    static ReporterServer* instance = [] {
        auto* made = new ReporterServer;
        made->setKeepsContent(false);
        return made;
    }();
    return *instance;
}

const plimo::Metrics::Properties kProperties = {{"action", "added"}, {"source", "inspector"}};

void BM_TrackWithReporter(benchmark::State& state) {
    static std::shared_ptr<plimo::AnalyticsReporter> reporter;
    if (state.thread_index() == 0) {
        reporter = std::make_shared<plimo::AnalyticsReporter>(server().eventsURL(), "bench-secret",
                                                              std::chrono::milliseconds(20));
        plimo::Metrics::setReporter(reporter);
    }
    for (auto _ : state) {
        plimo::Metrics::track("Edit tags", kProperties);
    }
    if (state.thread_index() == 0) {
        plimo::Metrics::setReporter(nullptr);
    }
}
BENCHMARK(BM_TrackWithReporter)->Threads(8)->UseRealTime();

// The same event, kept under one mutex in a deque bounded like the reporter's backlog.
void BM_TrackIntoMutexDeque(benchmark::State& state) {
    struct Event {
        std::string name;
        plimo::Metrics::Properties properties;
        std::chrono::system_clock::time_point time;
    };
    static std::mutex mutex;
    static std::deque<Event> events;
    for (auto _ : state) {
        Event event{"Edit tags", kProperties, std::chrono::system_clock::now()};
        const std::lock_guard lock(mutex);
        if (events.size() >= plimo::AnalyticsReporter::kMaxWaitingEvents) {
            events.pop_front();
        }
        events.push_back(std::move(event));
    }
}
BENCHMARK(BM_TrackIntoMutexDeque)->Threads(8)->UseRealTime();

constexpr std::size_t kLogBytes = 10 << 20;
constexpr std::string_view kReportText = "Plimo crash report\nsignal: 11 SIGSEGV\n";

// The receiving service of both sides, out of this process.
const std::string& crashesURL() {
    static plimo::bench::DiscardingServer* receiver = new plimo::bench::DiscardingServer(PLIMO_DISCARDING_HTTP_SERVER);
    static const std::string url = receiver->url("/reporter/crashes");
    return url;
}

// A log of ordinary lines: levels, routes, counts, key=value pairs.
std::string tenMegabyteLog() {
    const std::string line =
        "2026-12-14 03:15:02.123 INFO ℹ️ [main] Fetched 20 kits from /v4/sync/kits?page=2 status=200 took: 35 ms\n";
    std::string log;
    log.reserve(kLogBytes + line.size());
    while (log.size() < kLogBytes) {
        log += line;
    }
    return log;
}

struct CrashSetup {
    std::string log = tenMegabyteLog();
    // One uploader for every run, as the application has one for its whole life:
    // like the bare POST's buffers, its buffer is new only for the first report.
    std::unique_ptr<plimo::CrashReportUploader> uploader;
    // The bytes the uploader sends, made as it makes them, for the bare POST.
    std::string body;
    std::string contentType;

    CrashSetup() {
        ::setenv("XDG_DATA_HOME", plimo::bench::benchFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", plimo::bench::benchFolder().c_str(), 1);
        plimo::Config::setup(plimo::Config(plimo::Config::Service::local(),
                                           {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1"},
                                           "bench"));
        std::ofstream(plimo::Config::current()->contentDirectory() / "log", std::ios::binary) << log;
        fs::create_directories(crashes());
        uploader = std::make_unique<plimo::CrashReportUploader>(crashes(), crashesURL(), "bench-secret",
                                                                plimo::CrashDelegate::shared());
        plimo::MultipartForm form;
        form.addField("report_id", "report");
        form.addFile("report", "report.crash", "text/plain", std::string(kReportText));
        form.addFile("usage_log", "usage_log", "text/plain", log);
        body = form.body();
        contentType = form.contentType();
    }
    static fs::path crashes() { return plimo::Config::current()->contentDirectory() / "crashes"; }

    // Leaves one report for the next round; not part of the sending.
    static void writeReport() { std::ofstream(crashes() / "report.crash") << kReportText; }

    // One round of the uploader over the folder; false when no report was sent.
    bool sendReport() {
        std::promise<std::size_t> sent;
        uploader->sendPending([&](std::size_t count, std::size_t) { sent.set_value(count); });
        return sent.get_future().get() == 1;
    }
};

CrashSetup& crashSetup() {
    static CrashSetup* setup = new CrashSetup;
    return *setup;
}

// One bare POST of the body through `client`, as a caller that holds the bytes
// sends them: copied into the request, in the memory that the last request handed
// back (as the uploader makes its body in the last one's), so neither side pays
// for fresh pages after the first. False when it did not answer 200.
bool postBody(plimo::HttpClient& client, const CrashSetup& setup, std::string& memory) {
    plimo::HttpRequest request;
    request.method = "POST";
    request.url = crashesURL();
    request.setHeader("Content-Type", setup.contentType);
    request.body = std::move(memory);
    request.body.assign(setup.body);
    std::promise<plimo::HttpResponse> answer;
    client.send(std::move(request), [&](plimo::HttpResponse response) { answer.set_value(std::move(response)); });
    plimo::HttpResponse response = answer.get_future().get();
    memory = std::move(response.requestBody);
    return response.status == 200;
}

void BM_SendCrashReport(benchmark::State& state) {
    CrashSetup& setup = crashSetup();
    for (auto _ : state) {
        state.PauseTiming();
        CrashSetup::writeReport();
        state.ResumeTiming();
        if (!setup.sendReport()) {
            state.SkipWithError("the report was not sent");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.log.size()));
}
BENCHMARK(BM_SendCrashReport)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BarePostOfTheSameBytes(benchmark::State& state) {
    CrashSetup& setup = crashSetup();
    plimo::HttpClient client;
    std::string memory;
    for (auto _ : state) {
        if (!postBody(client, setup, memory)) {
            state.SkipWithError("the POST failed");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.log.size()));
}
BENCHMARK(BM_BarePostOfTheSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

// The two above taking turns, which goes first changing every round, with the
// ratios of ours to the bare POST's and each side's page faults per report.
void BM_CrashReportAgainstBarePost(benchmark::State& state) {
    CrashSetup& setup = crashSetup();
    plimo::HttpClient client;
    std::string memory;
    // Each side's connection and buffers are made before the count starts.
    CrashSetup::writeReport();
    bool sent = setup.sendReport() && postBody(client, setup, memory);
    Measurement ours;
    Measurement bare;
    bool oursFirst = true;
    for (auto _ : state) {
        CrashSetup::writeReport();
        const auto sendOurs = [&] { add(ours, measure([&] { sent = setup.sendReport() && sent; })); };
        const auto sendBare = [&] { add(bare, measure([&] { sent = postBody(client, setup, memory) && sent; })); };
        if (oursFirst) {
            sendOurs();
            sendBare();
        } else {
            sendBare();
            sendOurs();
        }
        oursFirst = !oursFirst;
    }
    if (!sent) {
        state.SkipWithError("a report or a POST was not sent");
    }
    const auto runs = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    plimo::bench::reportRatios(state, ours, bare, runs);
    state.counters["ours_cpu_ms"] = ours.cpuSeconds / runs * 1000;
    state.counters["bare_cpu_ms"] = bare.cpuSeconds / runs * 1000;
    state.counters["ours_page_faults"] = ours.pageFaults / runs;
    state.counters["bare_page_faults"] = bare.pageFaults / runs;
}
BENCHMARK(BM_CrashReportAgainstBarePost)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
