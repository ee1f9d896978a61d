// The local HTTP API against the bare pieces beneath it, in one run:
//   Ping          GET "/ping" through our server (request checks, token, envelope)
//                 against a bare cpp-httplib handler answering the same JSON on
//                 another loopback port; the same client, keep-alive, one client
//                 thread (target: the bare rate within 1.25x of ours); and under 8
//                 client threads (target: ours at least 0.8x the bare rate)
//   Fetch         POST "/sk1/assets/fetch" of a kit version of 1,000 design-tool
//                 objects against the same route's store fetch and JSON writing run
//                 in process, without HTTP (target: within 1.5x); and under 8 client
//                 threads, which the server answers side by side on read contexts
//                 (target: 8 clients at least 5x the requests per second of one)
//   FetchScaling  the same fetch from 8 clients at once against 1 client, in one run:
//                 each run sends 96 fetches from one client and 96 from eight (the
//                 two taking turns going first); the rates of each, their ratio over
//                 all runs, and the median, lowest and highest of the runs' own ratios
//                 (target: at least 5x on 8 cores), and the CPU one fetch takes in
//                 each; beside it, in the same runs and the same way, a bare
//                 cpp-httplib server whose route reads our answer into nlohmann-json's
//                 objects and writes it out again (work of the same kind and size,
//                 which shows how far such a server scales on this machine)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/APIResponse.hpp"
#include "PlimoCore/LocalAPI/FetchAssets.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/StatusRoutes.hpp"
#include "PlimoCore/LocalAPI/TokenFile.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

#include "bench/support/BenchFolder.hpp"
#include "bench/support/LocalAPIBenchServer.hpp"
#include "bench/support/Measure.hpp"
#include "tests/support/SpaceKitDraft.hpp"

namespace {

using namespace plimo;
using plimo::bench::benchFolder;

constexpr int kObjects = 1000;

// Our server running over a signed-in session whose kit "K1" holds kObjects symbols
// in its draft; made once.
struct Environment {
    Environment() {
        session = bench::openBenchSession();
        fill(*session->mainMOC());

        bench::startLocalAPIOnFreePort();
        token = readJSON(readFileAsString(TokenFile::location()).value_or("{}")).value("token", "");
        headers = {{"x-plimo-local-token", token}};
    }

    static void fill(ObjectContext& main) {
        const auto draft = test::addSpaceKitDraft(main, "S1");
        for (int i = 0; i < kObjects; ++i) {
            auto asset = main.insertNewObject<Asset>(Asset::entityName);
            asset->setID("A" + std::to_string(i));
            asset->setName("Symbol " + std::to_string(i));
            asset->setType("SKETCH_SYMBOL");
            asset->setIsDownloaded(true);
            asset->setMetaValue("SYNC-" + std::to_string(i), AssetMeta::Key::externalID);
            asset->setMetaValue("Icons/Symbol " + std::to_string(i), AssetMeta::Key::sketchPathName);
            auto item = main.insertNewObject<Item>(Item::entityName);
            item->setID("I" + std::to_string(i));
            item->setKitID("K1");
            item->setStatus("active");
            item->setVersion(draft);
            item->setAsset(asset);
            item->setDisplayOrder(i * 10);
        }
        main.save();
    }

    std::shared_ptr<Session> session;
    std::string token;
    httplib::Headers headers;
};

Environment& environment() {
    static Environment made;
    return made;
}

// A bare cpp-httplib server on its own loopback port, with the routes `route` gives it.
struct BareServer {
    explicit BareServer(const std::function<void(httplib::Server&)>& route) {
        route(server);
        server.set_tcp_nodelay(true);  // as ours, so that both answer without waiting
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~BareServer() {
        server.stop();
        thread.join();
    }
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

void pingLoop(benchmark::State& state, int port, const httplib::Headers& headers) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        const auto result = client.Get("/ping", headers);
        if (!result || result->status != 200) {
            state.SkipWithError("ping failed");
            return;
        }
        benchmark::DoNotOptimize(result->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void LocalAPI_Ping(benchmark::State& state) {
    Environment& env = environment();
    pingLoop(state, LocalAPI::shared().port(), env.headers);
}
BENCHMARK(LocalAPI_Ping)->UseRealTime()->Threads(1)->Threads(8);

void Bare_Ping(benchmark::State& state) {
    environment();
    // GET "/ping" answered with the same body as ours.
    static BareServer bare([body = StatusRoutes::ping().body()](httplib::Server& server) {
        server.Get("/ping", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
    });
    pingLoop(state, bare.port, {});
}
BENCHMARK(Bare_Ping)->UseRealTime()->Threads(1)->Threads(8);

const std::string& fetchBody() {
    static const std::string body = R"({"kit_uuid":"K1","version":0})";
    return body;
}

void LocalAPI_Fetch(benchmark::State& state) {
    Environment& env = environment();
    httplib::Client client("127.0.0.1", LocalAPI::shared().port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(60);
    for (auto _ : state) {
        const auto result = client.Post("/sk1/assets/fetch", env.headers, fetchBody(), "application/json");
        if (!result || result->body.size() < kObjects * 50) {
            state.SkipWithError("fetch failed");
            return;
        }
        benchmark::DoNotOptimize(result->body.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LocalAPI_Fetch)->UseRealTime()->Unit(benchmark::kMillisecond)->Threads(1)->Threads(8);

void InProcess_Fetch(benchmark::State& state) {
    Environment& env = environment();
    const APIRequest request{.path = "/sk1/assets/fetch", .query = {}, .body = readJSON(fetchBody())};
    ObjectContext& background = *env.session->backgroundMOC();
    for (auto _ : state) {
        std::string body;
        background.performAndWait([&] { body = FetchAssets::process(request, background).body(); });
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(InProcess_Fetch)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kScalingFetches = 96;

// Sends kScalingFetches fetches from `clients` clients at once to the server on
// `port` (ours by default), each on its own kept-alive connection, made before the
// clock starts; the seconds from the first request to the last answer, or none when
// a fetch failed.
std::optional<double> fetchesFromClients(int clients, int port = 0) {
    Environment& env = environment();
    std::vector<std::unique_ptr<httplib::Client>> connections;
    for (int c = 0; c < clients; ++c) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", port != 0 ? port : LocalAPI::shared().port());
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_read_timeout(60);
        // The client connects on its first request: one "/ping" each, one after the
        // other, so that no run times connecting (or a listen queue's overflow).
        if (const auto pong = client->Get("/ping", env.headers); !pong || pong->status != 200) {
            return std::nullopt;
        }
        connections.push_back(std::move(client));
    }
    std::atomic<bool> go{false};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = c; i < kScalingFetches; i += clients) {
                const auto result = connections[static_cast<std::size_t>(c)]->Post("/sk1/assets/fetch", env.headers,
                                                                                   fetchBody(), "application/json");
                if (!result || result->body.size() < kObjects * 50) {
                    failed = true;
                    return;
                }
            }
        });
    }
    const auto start = std::chrono::steady_clock::now();
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed ? std::nullopt : std::optional<double>(seconds);
}

void LocalAPI_FetchScaling(benchmark::State& state) {
    if (!fetchesFromClients(8)) {  // every read context made and warm
        state.SkipWithError("fetch failed");
        return;
    }
    httplib::Client client("127.0.0.1", LocalAPI::shared().port());
    const auto answer = client.Post("/sk1/assets/fetch", environment().headers, fetchBody(), "application/json");
    if (!answer || answer->status != 200) {
        state.SkipWithError("fetch failed");
        return;
    }
    // The bare libraries' fetch: cpp-httplib answers it with our answer read into
    // nlohmann-json's objects and written out again, work of the same kind and size.
    BareServer bare([&answer](httplib::Server& server) {
        // A kept-alive connection holds one of its threads until it closes (ours holds
        // none while it idles): room for the eight clients and the last run's closing.
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server.Get("/ping",
                   [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); });
        server.Post("/sk1/assets/fetch", [body = answer->body](const httplib::Request&, httplib::Response& res) {
            res.set_content(nlohmann::json::parse(body).dump(), "application/json");
        });
    });
    double oneTotal = 0;
    double eightTotal = 0;
    std::vector<double> ratios;
    std::vector<double> bareRatios;
    // The process's CPU seconds in each kind of run, over all runs: what one fetch
    // costs alone and beside seven others.
    double oneCPU = 0;
    double eightCPU = 0;
    double bareOneCPU = 0;
    double bareEightCPU = 0;
    int runs = 0;
    for (auto _ : state) {
        std::optional<double> one;
        std::optional<double> eight;
        bench::inTurns(
            runs, [&] { oneCPU += bench::measure([&] { one = fetchesFromClients(1); }).cpuSeconds; },
            [&] { eightCPU += bench::measure([&] { eight = fetchesFromClients(8); }).cpuSeconds; });
        if (!one || !eight) {
            state.SkipWithError("fetch failed");
            return;
        }
        std::optional<double> bareOne;
        std::optional<double> bareEight;
        bench::inTurns(
            runs, [&] { bareOneCPU += bench::measure([&] { bareOne = fetchesFromClients(1, bare.port); }).cpuSeconds; },
            [&] { bareEightCPU += bench::measure([&] { bareEight = fetchesFromClients(8, bare.port); }).cpuSeconds; });
        if (!bareOne || !bareEight) {
            state.SkipWithError("bare fetch failed");
            return;
        }
        oneTotal += *one;
        eightTotal += *eight;
        ratios.push_back(*one / *eight);
        bareRatios.push_back(*bareOne / *bareEight);
        ++runs;
    }
    const double fetches = static_cast<double>(runs) * kScalingFetches;
    state.counters["one_client_per_s"] = fetches / oneTotal;
    state.counters["eight_clients_per_s"] = fetches / eightTotal;
    state.counters["ratio"] = oneTotal / eightTotal;
    state.counters["median_ratio"] = bench::median(ratios);
    state.counters["ratio_low"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_high"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["one_client_cpu_ms_per_fetch"] = oneCPU / fetches * 1000;
    state.counters["eight_clients_cpu_ms_per_fetch"] = eightCPU / fetches * 1000;
    state.counters["bare_one_client_cpu_ms_per_fetch"] = bareOneCPU / fetches * 1000;
    state.counters["bare_eight_clients_cpu_ms_per_fetch"] = bareEightCPU / fetches * 1000;
    state.counters["bare_median_ratio"] = bench::median(bareRatios);
    state.counters["bare_ratio_low"] = *std::min_element(bareRatios.begin(), bareRatios.end());
    state.counters["bare_ratio_high"] = *std::max_element(bareRatios.begin(), bareRatios.end());
    state.counters["cores"] = std::thread::hardware_concurrency();
}
BENCHMARK(LocalAPI_FetchScaling)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
