// The asset files of a large library arriving through a sync, against the stand-in
// service on loopback. Run each memory case in a process of its own
// (--benchmark_filter), so that neither inherits the other's heap:
//   SyncWithDownloads / SyncWithFilesPresent
//       what `plimo sync` does (a pull, the content sync of the version in use,
//       the downloads that follow) for a kit of 10,000 and of 50,000 assets into a
//       fresh store: with every file to fetch, and with the files already in the
//       asset folder (each download then finds its file). peak_MB is the process's
//       peak resident size during the sync (client and in-process stand-in),
//       peak_growth_MB its growth over the size before (target: downloads within
//       1.5x of files present); cpu_seconds the processor time of the whole process
//       (client and stand-in) during the sync, client_cpu_seconds the same without
//       the stand-in's threads: what `plimo sync` costs the user (target: 50,000
//       assets within 6x of 10,000). Both first pull the library once and place its
//       files, unmeasured.
//   SessionDownloads / BareCurlDownloads
//       2,000 files of 64 KB fetched through the session's download queue (its own
//       bound of six at a time, each file moved into place and marked in the store),
//       against bare libcurl fetching the same signed routes six at a time into
//       files in the same folder (target: within 1.3x).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/StandInEnvironment.hpp"

namespace {

using namespace plimo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The library sizes of the whole sync.
constexpr int kLibrarySizes[] = {10'000, 50'000};
constexpr std::size_t kLibraryFileBytes = 4 * 1024;
constexpr int kThroughputAssets = 2'000;
constexpr std::size_t kThroughputFileBytes = 64 * 1024;
constexpr std::size_t kBareConcurrency = Session::kConcurrentDownloads;

std::string syncBenchFileBytes(int index, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(index) * 17 + i / 251) & 0xFF);
    }
    const std::string label = std::to_string(index);
    bytes.replace(0, label.size(), label);
    return bytes;
}

// The stand-in with one space of the user's holding a released kit of `assets` PNG
// files of `bytes` each, which the user uses.
struct LibraryEnvironment : bench::StandInEnvironment {
    LibraryEnvironment(int assets, std::size_t bytes) {
        auto& data = cloud.data();
        const std::string space = data.addSpace(user, "Bench");
        const std::string kit = data.addKit(space, user, "Library");
        const std::string section = data.addSection(kit, 0, "All");
        for (int index = 0; index < assets; ++index) {
            data.addAssetItem(kit, 0, section,
                              {.type = "PNG",
                               .name = "Picture " + std::to_string(index),
                               .file = syncBenchFileBytes(index, bytes),
                               .dimensions = "8x8"});
        }
        data.releaseVersion(kit, "All pictures");
    }

    fs::path store() const { return folder / "user.sqlite"; }
    static fs::path assets() { return Config::current()->assetDirectory(); }

    // A signed-in session over a fresh store, its queues linked as make() links them.
    std::shared_ptr<Session> freshSession() {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(store().string() + suffix);
        }
        auto stack = ManagedObjectContext::make(store(), ManagedObjectContext::StoreType::sqlite, currentModel());
        std::shared_ptr<Session> made = session(stack);
        stack->setDelegate(made);
        for (const auto& queue : {made->syncQueue(), made->uploadQueue(), made->downloadQueue()}) {
            queue->setDelegate(made);
        }
        return made;
    }

    static void clearAssets() {
        fs::remove_all(assets());
        fs::create_directories(assets());
    }
};

bool waitForDownloads(Session& session) {
    const auto deadline = std::chrono::steady_clock::now() + 600s;
    session.backgroundMOC()->performAndWait([] {});
    while (session.downloadOpsCount() != 0 || session.downloadQueue()->operationCount() != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// What `plimo sync` does: a pull, the content sync of the version in use of every
// kit, and the downloads that follow.
bool syncAll(Session& session) {
    const std::shared_ptr<Task> pull = PullTask::make(session.shared_from_this());
    session.syncQueue()->addOperation(pull);
    if (!session.syncQueue()->waitUntilAllOperationsAreFinished(600s) || !pull->state().isCompleted()) {
        return false;
    }
    ObjectContext& background = *session.backgroundMOC();
    background.performAndWait([&] {
        for (const auto& kit : ScopeKit::query(std::nullopt, {}, 0, &background)) {
            const std::int64_t number = kit->accessUseVersion().value_or(kit->useVersion());
            if (const auto version = KitVersion::fetch(kit->kitID(), number, &background)) {
                session.syncVersion(*version);
            }
        }
    });
    return session.syncQueue()->waitUntilAllOperationsAreFinished(600s) && waitForDownloads(session);
}

std::size_t filesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

// --- Peak memory of a whole sync

void syncPeak(benchmark::State& state, bool filesPresent) {
    const int libraryAssets = static_cast<int>(state.range(0));
    LibraryEnvironment env(libraryAssets, kLibraryFileBytes);
    // The same first pass in both cases: the library synced once, files in place.
    LibraryEnvironment::clearAssets();
    {
        const std::shared_ptr<Session> first = env.freshSession();
        if (!syncAll(*first)) {
            state.SkipWithError("the first sync failed");
            return;
        }
        if (const std::size_t placed = filesIn(LibraryEnvironment::assets());
            placed < static_cast<std::size_t>(libraryAssets)) {
            state.SkipWithError(("the first sync placed only " + std::to_string(placed) + " files").c_str());
            return;
        }
        first->invalidate();
    }
    for (auto _ : state) {
        if (!filesPresent) {
            LibraryEnvironment::clearAssets();
        }
        const std::shared_ptr<Session> session = env.freshSession();
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak restarts at the current size
        const long before = bench::statusKilobytes("VmRSS");
        const double serverBefore = env.cloud.serverCPUSeconds();
        const bench::Measurement measured = bench::measure([&] {
            if (!syncAll(*session)) {
                state.SkipWithError("the sync failed");
            }
        });
        state.counters["peak_MB"] = static_cast<double>(bench::statusKilobytes("VmHWM")) / 1024;
        state.counters["before_MB"] = static_cast<double>(before) / 1024;
        state.counters["peak_growth_MB"] = measured.peakGrowthMB;
        state.counters["seconds"] = measured.seconds;
        state.counters["cpu_seconds"] = measured.cpuSeconds;
        state.counters["client_cpu_seconds"] = measured.cpuSeconds - (env.cloud.serverCPUSeconds() - serverBefore);
        session->invalidate();
    }
    if (filesIn(LibraryEnvironment::assets()) < static_cast<std::size_t>(libraryAssets)) {
        state.SkipWithError("files are missing");
    }
}

// Every library size, once each.
void librarySizes(benchmark::internal::Benchmark* run) {
    for (const int size : kLibrarySizes) {
        run->Arg(size);
    }
    run->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

void SyncWithDownloads(benchmark::State& state) { syncPeak(state, false); }
BENCHMARK(SyncWithDownloads)->Apply(librarySizes);

void SyncWithFilesPresent(benchmark::State& state) { syncPeak(state, true); }
BENCHMARK(SyncWithFilesPresent)->Apply(librarySizes);

// --- Download throughput

struct ThroughputEnvironment : LibraryEnvironment {
    ThroughputEnvironment() : LibraryEnvironment(kThroughputAssets, kThroughputFileBytes) {
        clearAssets();
        signedIn = freshSession();
        ready = syncAll(*signedIn);
        ObjectContext& background = *signedIn->backgroundMOC();
        background.performAndWait([&] {
            for (const auto& asset : PMObject::_query<Asset>(std::nullopt, {}, 0, &background)) {
                if (asset->fileURL()) {
                    files.push_back({asset->id(), asset->accessToken().value_or(""), *asset->fileURL()});
                }
            }
        });
        ready = ready && files.size() == kThroughputAssets;
    }

    // Every file gone and its asset marked not downloaded, as before a first sync.
    void forgetFiles() {
        clearAssets();
        ObjectContext& background = *signedIn->backgroundMOC();
        background.performAndWait([&] {
            for (const auto& asset : PMObject::_query<Asset>(std::nullopt, {}, 0, &background)) {
                asset->setIsDownloaded(false);
            }
            signedIn->saveBackgroundMOC();
        });
    }

    struct File {
        std::string assetID;
        std::string token;
        fs::path path;
    };
    std::shared_ptr<Session> signedIn;
    std::vector<File> files;
    bool ready = false;
};

ThroughputEnvironment& throughputEnvironment() {
    static auto* env = new ThroughputEnvironment();  // outlives the benchmarks' threads
    return *env;
}

// The processor time of every thread of this process so far (the stand-in's too).
double processCPUMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1000 + static_cast<double>(time.tv_usec) / 1000;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Times `fetchAll` (true when no download failed) once per iteration, each time
// with every file gone as before a first sync. process_cpu_ms: the processor time
// of the whole process per fetch, which a loaded machine does not inflate as it
// does the wall clock.
void timeDownloads(benchmark::State& state, const std::function<bool(ThroughputEnvironment&)>& fetchAll) {
    ThroughputEnvironment& env = throughputEnvironment();
    if (!env.ready) {
        state.SkipWithError("the library did not sync");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.forgetFiles();
        state.ResumeTiming();
        const double before = processCPUMilliseconds();
        const bool fetched = fetchAll(env);
        cpu += processCPUMilliseconds() - before;
        if (!fetched || filesIn(LibraryEnvironment::assets()) != env.files.size()) {
            state.SkipWithError("files are missing");
            return;
        }
    }
    state.counters["process_cpu_ms"] = cpu / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * kThroughputAssets * static_cast<std::int64_t>(kThroughputFileBytes));
}

void SessionDownloads(benchmark::State& state) {
    timeDownloads(state, [](ThroughputEnvironment& env) {
        env.signedIn->queueMissingFiles();
        return waitForDownloads(*env.signedIn);
    });
}
BENCHMARK(SessionDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One download of the bare loop: a signed GET written to a temporary file that is
// renamed into place when the answer is whole.
struct BareDownload {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    FILE* out = nullptr;
    fs::path temporary;
    fs::path path;
};

// Every file of `env` fetched with bare libcurl, six at a time; true when none failed.
bool bareFetchAll(ThroughputEnvironment& env) {
    CURLM* multi = curl_multi_init();
    std::size_t next = 0;
    std::size_t failed = 0;
    std::map<CURL*, BareDownload> running;
    const auto startNext = [&] {
        const ThroughputEnvironment::File& file = env.files[next];
        const std::optional<HttpRequest> request =
            Request::signedURLRequest(env.signedIn, HTTPMethod::GET, "/v4/assets/" + file.assetID + "/download",
                                      nlohmann::json{{"token", file.token}});
        BareDownload download;
        download.easy = curl_easy_init();
        for (const auto& [name, value] : request->headers) {
            download.headers = curl_slist_append(download.headers, (name + ": " + value).c_str());
        }
        download.path = file.path;
        download.temporary = file.path.parent_path() / ("bare-" + std::to_string(next));
        download.out = std::fopen(download.temporary.c_str(), "wb");
        curl_easy_setopt(download.easy, CURLOPT_URL, request->url.c_str());
        curl_easy_setopt(download.easy, CURLOPT_HTTPHEADER, download.headers);
        curl_easy_setopt(download.easy, CURLOPT_WRITEDATA, download.out);  // the default writer is fwrite
        curl_multi_add_handle(multi, download.easy);
        running.emplace(download.easy, download);
        ++next;
    };
    while (next < env.files.size() && running.size() < kBareConcurrency) {
        startNext();
    }
    while (!running.empty()) {
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            BareDownload download = running.at(message->easy_handle);
            running.erase(message->easy_handle);
            long status = 0;
            curl_easy_getinfo(download.easy, CURLINFO_RESPONSE_CODE, &status);
            std::fclose(download.out);
            if (message->data.result == CURLE_OK && status == 200) {
                fs::rename(download.temporary, download.path);
            } else {
                ++failed;
            }
            curl_multi_remove_handle(multi, download.easy);
            curl_easy_cleanup(download.easy);
            curl_slist_free_all(download.headers);
            if (next < env.files.size()) {
                startNext();
            }
        }
        if (!running.empty()) {
            curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
    }
    curl_multi_cleanup(multi);
    return failed == 0;
}

void BareCurlDownloads(benchmark::State& state) { timeDownloads(state, bareFetchAll); }
BENCHMARK(BareCurlDownloads)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
