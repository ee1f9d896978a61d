// Crash and usage reporting against its bare foundations, each pair in one run:
// - Metrics::track() from 8 threads with the analytics reporter installed and
//   sending to a local service, against pushing the same events into a
//   mutex-guarded deque (the callers' time);
// - sending one crash report with a 10 MB log, against one bare HttpClient POST of
//   the same bytes. Besides the wall time, each reports "process_cpu_ms": the CPU
//   time of all the process's threads (the local service's included) per report,
//   which a loaded machine disturbs far less than the wall time, and "page_faults"
//   per report: fresh pages for a 10 MB buffer cost more than the copy into them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <mutex>

#include "Platform/Net/HttpClient.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Reporting/AnalyticsReporter.hpp"
#include "PlimoCore/Reporting/CrashDelegate.hpp"
#include "PlimoCore/Reporting/CrashReportUploader.hpp"
#include "PlimoCore/Reporting/MultipartForm.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "bench/support/BenchFolder.hpp"
#include "tests/support/ReporterServer.hpp"

namespace {

namespace fs = std::filesystem;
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

// The CPU time of every thread of this process so far, in milliseconds.
double processCPUMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The page faults of this process so far: each costs as much as copying a page.
double processPageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

struct ProcessUse {
    double cpu = processCPUMilliseconds();
    double faults = processPageFaults();
};

// Reports the process's CPU time and page faults per iteration since `start`.
void reportProcessUse(benchmark::State& state, const ProcessUse& start) {
    const auto iterations = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    state.counters["process_cpu_ms"] = (processCPUMilliseconds() - start.cpu) / iterations;
    state.counters["page_faults"] = (processPageFaults() - start.faults) / iterations;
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

    CrashSetup() {
        ::setenv("XDG_DATA_HOME", plimo::bench::benchFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", plimo::bench::benchFolder().c_str(), 1);
        plimo::Config::setup(plimo::Config(plimo::Config::Service::local(),
                                           {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1"},
                                           "bench"));
        std::ofstream(plimo::Config::current()->contentDirectory() / "log", std::ios::binary) << log;
        fs::create_directories(crashes());
    }
    static fs::path crashes() { return plimo::Config::current()->contentDirectory() / "crashes"; }
};

CrashSetup& crashSetup() {
    static CrashSetup setup;
    return setup;
}

void BM_SendCrashReport(benchmark::State& state) {
    CrashSetup& setup = crashSetup();
    // One uploader for every run, as the application has one for its whole life:
    // like the bare POST's buffers, its buffer is new only for the first report.
    static plimo::CrashReportUploader& uploader = *new plimo::CrashReportUploader(
        CrashSetup::crashes(), server().crashesURL(), "bench-secret", plimo::CrashDelegate::shared());
    const ProcessUse start;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(CrashSetup::crashes() / "report.crash") << "Plimo crash report\nsignal: 11 SIGSEGV\n";
        state.ResumeTiming();
        std::latch done(1);
        uploader.sendPending([&](std::size_t sent, std::size_t) {
            if (sent != 1) {
                state.SkipWithError("the report was not sent");
            }
            done.count_down();
        });
        done.wait();
    }
    reportProcessUse(state, start);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.log.size()));
}
BENCHMARK(BM_SendCrashReport)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BarePostOfTheSameBytes(benchmark::State& state) {
    CrashSetup& setup = crashSetup();
    plimo::MultipartForm form;
    form.addField("report_id", "report");
    form.addFile("report", "report.crash", "text/plain", "Plimo crash report\nsignal: 11 SIGSEGV\n");
    form.addFile("usage_log", "usage_log", "text/plain", setup.log);
    const std::string body = form.body();  // the bytes the reporter sends
    plimo::HttpClient client;
    const ProcessUse start;
    for (auto _ : state) {
        plimo::HttpRequest request;
        request.method = "POST";
        request.url = server().crashesURL();
        request.setHeader("Content-Type", form.contentType());
        request.body = body;
        std::promise<long> status;
        client.send(std::move(request), [&](plimo::HttpResponse response) { status.set_value(response.status); });
        if (status.get_future().get() != 200) {
            state.SkipWithError("the POST failed");
        }
    }
    reportProcessUse(state, start);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * setup.log.size()));
}
BENCHMARK(BM_BarePostOfTheSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
