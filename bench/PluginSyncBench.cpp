// The plug-in's push and pull of 1,000 symbols through our running local API,
// against the bare requests they come down to, in one program; each iteration
// runs both sides, the one going first changing with each run.
//
// Push: ours gathers a fresh document of 1,000 symbol masters for "sync" (snapshot,
// archives, hashes), asks "/sk1/assets/populate" through the plug-in's manager,
// commits the offered resolutions, draws and writes each object's bundle into the
// session's batch folder and posts "/sk1/assets". Bare sends the same populate
// and "/sk1/assets" bodies, under new sync ids each run (so that both sides add
// 1,000 assets), with bundle folders prepared beforehand, from a cpp-httplib
// client. Target: within 2x. Ours is split into gathering, populate, bundles and
// post; bare's post is the server's work.
// Pull: ours pulls a kit draft of 1,000 symbols into an empty document: the kit's
// assets ("/sk1/assets/fetch"), the diff, and every symbol's design data, five
// downloads at a time, read from the files the replies name. Bare sends the 1,000
// GET "/v1/asset/<id>?type=SKETCH" from five client threads and reads each file.
// Target: within 1.5x. Eleven runs, each side's median time and the median of the
// runs' ratios besides the totals' ratio. Ours is split into the fetch with the
// diff and the downloads; adding the pulled symbols to the document is reported
// apart, from the first run (bare has no counterpart).
// With PLIMO_BENCH_PULL_SIDE=ours (or bare) in the environment, each run runs that
// side alone and nothing is added to the document; with "neither", no side runs.
// The instructions of the whole process (callgrind) less those of "neither" are
// then one side's, server and every thread included. With PLIMO_BENCH_PULL_GO=<file>
// too, the runs start only once that file exists, after "Pull runs start" on
// stderr: the counter can be switched on there (callgrind --instr-atstart=no,
// callgrind_control -i on), as filling the kit takes it too long.
#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Script/SessionActions.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/BenchSketchDocument.hpp"
#include "bench/support/LocalAPIBenchServer.hpp"
#include "bench/support/Measure.hpp"
#include "tests/SKPlimoPlugin/Core/PluginStandIns.hpp"
#include "tests/support/SpaceKitDraft.hpp"

namespace {

using plimo::bench::BenchDocument;
using plimo::bench::benchFolder;
using plimo::bench::measure;
using plimo::bench::Measurement;

constexpr int kSymbols = 1000;
constexpr int kDownloadsInFlight = 5;

// Runs Qt's events until `done` holds, sleeping while none come (the replies
// arrive as events).
void runUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Our server with kits "K1" (pushed into) and "K2" (pulled from), and the
// plug-in's manager talking to it.
struct SyncBenchEnvironment {
    SyncBenchEnvironment() {
        session = plimo::bench::openBenchSession();
        plimo::ObjectContext& main = *session->mainMOC();
        plimo::test::addSpaceKitDraft(main, "S1", "K1");
        plimo::test::addSpaceKitDraft(main, "S2", "K2");
        main.save();
        plimo::bench::startLocalAPIOnFreePort();
        // Under an instruction counter, filling the kit takes the server minutes.
        plimo::LocalAPI::shared().setHandlerWaitLimit(std::chrono::minutes(30));
        token =
            plimo::readJSON(plimo::readFileAsString(plimo::TokenFile::location()).value_or("{}")).value("token", "");
        manager = std::make_unique<skp::SKPManager>(host, plimo::TokenFile::location());
        const auto path = benchFolder() / "symbols.sketch";
        sk::SketchDocument::writeEmpty(path);
        auto document = sk::SketchDocument::open(path);
        std::uint32_t seed = 5;
        for (int index = 0; index < kSymbols; ++index) {
            document->addLayer(plimo::bench::benchMaster(index, seed), std::nullopt);
        }
        document->save();
        symbols = path;
        empty = benchFolder() / "empty.sketch";
        sk::SketchDocument::writeEmpty(empty);
    }

    skp::DataRequestSender sender() {
        return [this](const std::string& method, const std::string& path, std::optional<nlohmann::json> body,
                      skp::SKPManager::Completion done) {
            manager->makeDataRequest(method, path, std::move(body), std::move(done));
        };
    }
    // One request through the plug-in's manager, waited for.
    std::optional<nlohmann::json> request(const std::string& method, const std::string& path, nlohmann::json body) {
        bool answered = false;
        std::optional<nlohmann::json> answer;
        manager->makeDataRequest(method, path, std::move(body),
                                 [&](const std::optional<nlohmann::json>& result, const std::optional<skp::SKPError>&) {
                                     answer = result;
                                     answered = true;
                                 });
        runUntil([&] { return answered; });
        return answer;
    }
    httplib::Client client() const {
        httplib::Client made("127.0.0.1", plimo::LocalAPI::shared().port());
        made.set_keep_alive(true);
        made.set_read_timeout(300);
        made.set_default_headers({{"x-plimo-local-token", token}});
        return made;
    }

    std::shared_ptr<plimo::Session> session;
    std::string token;
    skp::test::PluginTestHost host;
    std::unique_ptr<skp::SKPManager> manager;
    std::filesystem::path symbols;
    std::filesystem::path empty;
};

SyncBenchEnvironment& syncEnvironment() {
    static SyncBenchEnvironment made;
    return made;
}

// A document of the plug-in's with its storage connected to `kitID`.
struct ConnectedDocument {
    ConnectedDocument(const std::filesystem::path& file, const std::string& kitID, const std::string& spaceID)
        : document(sk::SketchDocument::open(file)), storage(std::make_shared<skp::SKPStorage>(document, document, 1)) {
        storage->updateKit(skp::SKPKit::withData({{"kit_uuid", kitID}, {"space_id", spaceID}, {"name", "Bench"}}));
    }
    BenchDocument document;
    std::shared_ptr<skp::SKPStorage> storage;
};

struct PushDelegate : skp::SKPPushSessionDelegate {
    void pushSessionDidFail(skp::SKPPushSession&, const skp::SKPError& error) override {
        failure = error.description();
        done = true;
    }
    void pushSessionDidPopulateDiff(skp::SKPPushSession&, skp::SKPDiff&) override { done = true; }
    bool done = false;
    std::string failure;
};

// The phases of one push, in seconds, and its two bodies.
struct PushRun {
    double gather = 0;
    double populate = 0;
    double bundles = 0;
    double post = 0;
    nlohmann::json populateBody;
    nlohmann::json postBody;
    int added = 0;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our push of the symbols document into `kitID`; with `keepBatch` the bundle
// folders stay (for the bare side's template).
PushRun pushSymbols(const std::string& kitID, const std::string& spaceID, bool keepBatch = false) {
    SyncBenchEnvironment& env = syncEnvironment();
    ConnectedDocument connected(env.symbols, kitID, spaceID);
    PushRun run;
    auto start = std::chrono::steady_clock::now();
    auto session = std::make_shared<skp::SKPPushSession>("sync", connected.storage);
    skp::preparePushSession(connected.document, *session, nullptr);
    run.gather = secondsSince(start);

    start = std::chrono::steady_clock::now();
    auto delegate = std::make_shared<PushDelegate>();
    session->setDelegate(delegate);
    run.populateBody = session->comparisonRequest();
    session->fetchPlimoData(env.sender());
    runUntil([&] { return delegate->done; });
    if (!delegate->failure.empty()) {
        throw std::runtime_error("populate: " + delegate->failure);
    }
    run.populate = secondsSince(start);

    start = std::chrono::steady_clock::now();
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& object : session->commitResolutions()) {
        if (object->resolutionType() == skp::resolutionSkip) {
            continue;
        }
        const auto folder = session->prepareBundleFolder(object->syncID());
        if (!skp::bundleForSyncObject(*object).writeToDirectory(folder)) {
            throw std::runtime_error("bundle not written");
        }
        nlohmann::json record = object->sketchJSON();
        record["bundle_url"] = folder.string();
        objects.push_back(std::move(record));
    }
    run.bundles = secondsSince(start);

    start = std::chrono::steady_clock::now();
    run.postBody = {{"kit_uuid", kitID}, {"objects", std::move(objects)}, {"method", session->method()}};
    const auto reply = env.request("POST", "/sk1/assets", run.postBody);
    if (!keepBatch) {
        session->cleanup();
    }
    if (!reply) {
        throw std::runtime_error("push refused");
    }
    for (const nlohmann::json& entry : reply->value("added", nlohmann::json::array())) {
        const nlohmann::json sketch = entry.value("sketch", nlohmann::json::object());
        const auto object = session->objectForSyncID(skp::textValue(sketch, "sync_id").value_or(""));
        if (object && object->object()) {
            connected.storage->storeName(skp::textValue(sketch, "name").value_or(""),
                                         skp::textValue(sketch, "hash").value_or(""), *object->object(),
                                         object->storageKey());
            ++run.added;
        }
    }
    connected.storage->commitChanges();
    run.post = secondsSince(start);
    return run;
}

// `body` with every "sync_id" of its objects replaced by a new one (the same
// object gets the same new id in the populate and the post body).
nlohmann::json withNewSyncIDs(nlohmann::json body, std::map<std::string, std::string>& renamed) {
    for (nlohmann::json& object : body["objects"]) {
        std::string& id = renamed[object.value("sync_id", "")];
        if (id.empty()) {
            id = skp::makeSyncID();
        }
        object["sync_id"] = id;
    }
    return body;
}

void BM_PushSymbols(benchmark::State& state) {
    SyncBenchEnvironment& env = syncEnvironment();
    // The bare side's bodies and bundle folders, from one push of ours, kept.
    const PushRun bare = pushSymbols("K1", "S1", true);
    Measurement ours;
    Measurement plain;
    PushRun phases;
    double barePopulate = 0;
    double barePost = 0;
    int runs = 0;
    int added = 0;
    for (auto _ : state) {
        std::map<std::string, std::string> renamed;
        const std::string populate = withNewSyncIDs(bare.populateBody, renamed).dump();
        const std::string post = withNewSyncIDs(bare.postBody, renamed).dump();
        const auto oursRun = [&] {
            plimo::bench::add(ours, measure([&] {
                                  const PushRun run = pushSymbols("K1", "S1");
                                  phases.gather += run.gather;
                                  phases.populate += run.populate;
                                  phases.bundles += run.bundles;
                                  phases.post += run.post;
                                  added = run.added;
                              }));
        };
        const auto bareRun = [&] {
            plimo::bench::add(plain, measure([&] {
                                  httplib::Client client = env.client();
                                  auto start = std::chrono::steady_clock::now();
                                  const auto compared =
                                      client.Post("/sk1/assets/populate", populate, "application/json");
                                  barePopulate += secondsSince(start);
                                  start = std::chrono::steady_clock::now();
                                  const auto sent = client.Post("/sk1/assets", post, "application/json");
                                  barePost += secondsSince(start);
                                  if (!compared || compared->status != 200 || !sent || sent->status != 200) {
                                      state.SkipWithError("bare request failed");
                                  }
                              }));
        };
        plimo::bench::inTurns(runs, oursRun, bareRun);
        ++runs;
    }
    plimo::bench::reportRatios(state, ours, plain, runs);
    state.counters["added"] = added;
    state.counters["gather_ms"] = phases.gather / runs * 1000;
    state.counters["populate_ms"] = phases.populate / runs * 1000;
    state.counters["bundles_ms"] = phases.bundles / runs * 1000;
    state.counters["post_ms"] = phases.post / runs * 1000;
    state.counters["bare_populate_ms"] = barePopulate / runs * 1000;
    state.counters["bare_post_ms"] = barePost / runs * 1000;
}
BENCHMARK(BM_PushSymbols)->Unit(benchmark::kMillisecond)->Iterations(2);

struct PullDelegate : skp::SKPPullSessionDelegate {
    void pullSessionDidFail(skp::SKPPullSession&, const skp::SKPError& error) override {
        failure = error.description();
        done = true;
    }
    void pullSessionDidFetchAssets(skp::SKPPullSession&) override { done = true; }
    bool done = false;
    std::string failure;
};

// The bare side of the pull: every asset's design data asked for with
// "/v1/asset/<id>?type=SKETCH" from five client threads, and each file the
// replies name read; returns how many files were read.
int bareDownloads(const std::vector<std::string>& assetIDs) {
    SyncBenchEnvironment& env = syncEnvironment();
    std::atomic<std::size_t> next = 0;
    std::atomic<int> read = 0;
    std::vector<std::thread> clients;
    for (int in = 0; in < kDownloadsInFlight; ++in) {
        clients.emplace_back([&] {
            httplib::Client client = env.client();
            for (std::size_t at = next++; at < assetIDs.size(); at = next++) {
                const auto answer = client.Get("/v1/asset/" + assetIDs[at] + "?type=SKETCH");
                if (!answer || answer->status != 200) {
                    continue;
                }
                const std::string url =
                    plimo::readJSON(answer->body).value("result", nlohmann::json::object()).value("url", "");
                // Read whole, in one call, as a client that cares reads a file.
                std::ifstream file(url, std::ios::binary | std::ios::ate);
                std::string bytes(file ? static_cast<std::size_t>(file.tellg()) : 0, '\0');
                file.seekg(0);
                file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                read += bytes.empty() || !file ? 0 : 1;
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    return read;
}

void BM_PullSymbols(benchmark::State& state) {
    SyncBenchEnvironment& env = syncEnvironment();
    // The kit draft that both sides pull from.
    if (pushSymbols("K2", "S2").added != kSymbols) {
        state.SkipWithError("the kit to pull from was not filled");
        return;
    }
    std::vector<std::string> assetIDs;
    const auto fetched = env.request("POST", "/sk1/assets/fetch", {{"kit_uuid", "K2"}, {"version", 0}});
    for (const nlohmann::json& asset : fetched.value_or(nlohmann::json::object()).value("assets", nlohmann::json())) {
        assetIDs.push_back(asset.value("uuid", ""));
    }
    // The first request for an asset's design data writes the file that the reply
    // names; later ones find it written. One pass before the measured runs, so that
    // neither side pays for the writing (the side going first in the first run would).
    if (bareDownloads(assetIDs) != kSymbols) {
        state.SkipWithError("the kit's design data could not be written");
        return;
    }
    Measurement ours;
    Measurement plain;
    // Each run's two sides, one right after the other: their ratio sees the same
    // load; the median of the runs' ratios is what a busy machine moves least.
    std::vector<double> oursSeconds;
    std::vector<double> bareSeconds;
    std::vector<double> ratios;
    std::vector<double> cpuRatios;
    double comparing = 0;
    double downloading = 0;
    double adding = 0;
    int runs = 0;
    int downloaded = 0;
    int inserted = 0;
    const char* const sideAlone = std::getenv("PLIMO_BENCH_PULL_SIDE");
    const std::string alone = sideAlone != nullptr ? sideAlone : "";
    if (const char* go = std::getenv("PLIMO_BENCH_PULL_GO"); go != nullptr && !alone.empty()) {
        std::cerr << "Pull runs start" << std::endl;
        while (!std::filesystem::exists(go)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    for (auto _ : state) {
        ConnectedDocument connected(env.empty, "K2", "S2");
        std::shared_ptr<skp::SKPPullSession> session;
        Measurement oursRun;
        Measurement bareRun;
        const auto oursSide = [&] {
            oursRun = measure([&] {
                session = std::make_shared<skp::SKPPullSession>("sync", connected.storage);
                auto delegate = std::make_shared<PullDelegate>();
                session->setDelegate(delegate);
                auto start = std::chrono::steady_clock::now();
                session->fetchAssetsInKit(*connected.storage->kit(), env.sender());
                runUntil([&] { return delegate->done; });
                skp::populatePullSession(connected.document, *session);
                session->populateDiff();
                session->commitResolutions();
                comparing += secondsSince(start);
                start = std::chrono::steady_clock::now();
                bool finished = false;
                session->fetchDataForObjects(env.manager->downloader(), [&] { finished = true; });
                runUntil([&] { return finished; });
                downloading += secondsSince(start);
            });
            downloaded = 0;
            for (const auto& object : session->objectsToAdd()) {
                downloaded += object->plimoArchiveData() ? 1 : 0;
            }
            // Adding the symbols to the document has no bare counterpart: measured once.
            if (runs == 0 && alone.empty()) {
                const auto start = std::chrono::steady_clock::now();
                inserted = skp::addToDocument(connected.document, *session).inserted;
                adding = secondsSince(start);
            }
        };
        const auto bareSide = [&] {
            bareRun = measure([&] {
                if (bareDownloads(assetIDs) != kSymbols) {
                    state.SkipWithError("bare downloads failed");
                }
            });
        };
        if (alone.empty()) {
            plimo::bench::inTurns(runs, oursSide, bareSide);
        } else if (alone == "ours") {
            oursSide();
        } else if (alone == "bare") {
            bareSide();
        }
        plimo::bench::add(ours, oursRun);
        plimo::bench::add(plain, bareRun);
        oursSeconds.push_back(oursRun.seconds);
        bareSeconds.push_back(bareRun.seconds);
        ratios.push_back(bareRun.seconds > 0 ? oursRun.seconds / bareRun.seconds : 0);
        cpuRatios.push_back(bareRun.cpuSeconds > 0 ? oursRun.cpuSeconds / bareRun.cpuSeconds : 0);
        ++runs;
    }
    plimo::bench::reportRatios(state, ours, plain, runs);
    using plimo::bench::median;
    state.counters["median_ratio"] = median(ratios);
    state.counters["median_cpu_ratio"] = median(cpuRatios);
    state.counters["ours_median_ms"] = median(oursSeconds) * 1000;
    state.counters["bare_median_ms"] = median(bareSeconds) * 1000;
    state.counters["downloaded"] = downloaded;
    state.counters["inserted"] = inserted;
    state.counters["fetch_and_diff_ms"] = comparing / runs * 1000;
    state.counters["downloads_ms"] = downloading / runs * 1000;
    state.counters["add_to_document_ms"] = adding * 1000;
}
BENCHMARK(BM_PullSymbols)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Bundles and previews are drawn with Qt's painter, which needs the application.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
