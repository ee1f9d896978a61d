// The session core against the bare libraries beneath it, in one run. Each Session*
// benchmark has a Raw* twin; the ratio of their times is our overhead:
//   OpenAndEnd    Session::make() then invalidate() on a store of 50,000 items and
//                 20,000 assets (and of a tenth of that, to show the growth), against
//                 raw sqlite3 opening the file and running the same reads and the one
//                 write (target: within 2x). The data fixes that build 321 picks ran
//                 at the first opening; later ones find them done.
//   Preference    preference() read by a worker while the main thread waits and the
//                 main queue holds undrained work, against a map under a mutex read
//                 the same way (target: within 2x)
//   LoadToken     loadAccessToken() against a bare secret_password_lookup_sync on the
//                 same item (reported; needs scripts/with-services)
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>
#include <libsecret/secret.h>
#include <sqlite3.h>
#include <stdlib.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Keychain/Keychain.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

#include "bench/support/BenchFolder.hpp"

namespace {

using namespace plimo;
using plimo::bench::benchFolder;

constexpr int kItems = 50'000;
constexpr int kReadsPerBatch = 10'000;

// The account whose store holds `items` items and two fifths as many assets: user
// 42 for the full size, 43 for a tenth of it.
std::string accountOf(int items) { return items == kItems ? "42" : "43"; }

// Installs a Config under the bench folder (once) and writes the store of `items`
// items once.
const std::filesystem::path& storeOnce(int items = kItems) {
    static const bool configured = [] {
        setenv("XDG_DATA_HOME", (benchFolder() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (benchFolder() / "config").c_str(), 1);
        Config::setup(Config(Config::Service::local(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 321},
                             "com.plimoapp.Plimo"));
        return true;
    }();
    (void)configured;
    static std::map<int, std::filesystem::path> made;
    if (const auto found = made.find(items); found != made.end()) {
        return found->second;
    }
    const std::string account = accountOf(items);
    const int assets = items / 5 * 2;
    const auto config =
        SessionConfig::forAccount(account, {"t", "s"}, SessionManager::sharedManager().persistentStoreCoordinator());
    const auto stack = ManagedObjectContext::make(config->dbURL(), ManagedObjectContext::StoreType::sqlite,
                                                  config->coordinator().model);
    ObjectContext& main = *stack->mainContext();
    (void)Account::insertOrUpdate({{"id", std::stoi(account)}, {"email", "ann@example.com"}}, &main);
    for (int i = 0; i < assets; ++i) {
        auto asset = main.insertNewObject(Asset::entityName);
        asset->setValue("id", "A" + std::to_string(i));
        asset->setValue("name", "Asset " + std::to_string(i));
        if (i % 5'000 == 4'999) {
            main.save();
            main.reset();
        }
    }
    for (int i = 0; i < items; ++i) {
        auto item = main.insertNewObject(Item::entityName);
        item->setValue("id", "I" + std::to_string(i));
        item->setValue("displayOrder", static_cast<std::int64_t>(i));
        if (i % 5'000 == 4'999) {
            main.save();
            main.reset();
        }
    }
    main.save();
    return made.emplace(items, config->dbURL()).first->second;
}

void SessionOpenAndEnd(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    storeOnce(items);
    const auto config = SessionConfig::forAccount(accountOf(items), {"t", "s"},
                                                  SessionManager::sharedManager().persistentStoreCoordinator());
    // The first opening of a fresh store runs the data fixes this build picks; the
    // measured ones are the openings of every day.
    if (auto first = Session::make(*config)) {
        first->backgroundMOC()->performAndWait([] {});
        first->invalidate();
        drainMainQueue();
    }
    for (auto _ : state) {
        auto session = Session::make(*config);
        if (!session) {
            state.SkipWithError("no session");
            break;
        }
        session->invalidate();
        session.reset();
        drainMainQueue();
    }
}
BENCHMARK(SessionOpenAndEnd)->Arg(kItems / 10)->Arg(kItems)->Unit(benchmark::kMillisecond);

// One statement run to its end with `bind` applied; the rows go to `row`.
void run(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& bind,
         const std::function<void(sqlite3_stmt*)>& row = {}) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    bind(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (row) {
            row(statement);
        }
    }
    sqlite3_finalize(statement);
}

void RawOpenAndEnd(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::string path = storeOnce(items).string();
    const std::string account = accountOf(items);
    const auto none = [](sqlite3_stmt*) {};
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        run(db, "PRAGMA journal_mode=WAL", none);
        run(db, "PRAGMA user_version", none,
            [](sqlite3_stmt* s) { benchmark::DoNotOptimize(sqlite3_column_int(s, 0)); });
        run(
            db, "SELECT * FROM \"Account\" WHERE \"id\" = ? LIMIT 1",
            [&account](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, account.c_str(), -1, SQLITE_STATIC); },
            [](sqlite3_stmt* s) { benchmark::DoNotOptimize(sqlite3_column_text(s, 1)); });
        for (const char* group : {"AppUsage", "DataFixes", "SyncToken", "Preferences"}) {
            run(
                db, "SELECT * FROM \"Meta\" WHERE \"group\" = ?",
                [group](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, group, -1, SQLITE_STATIC); },
                [](sqlite3_stmt* s) { benchmark::DoNotOptimize(sqlite3_column_text(s, 2)); });
        }
        run(db, "BEGIN IMMEDIATE", none);
        run(db, "UPDATE \"Meta\" SET \"value\" = ? WHERE \"group\" = 'AppUsage' AND \"key\" = 'app_version'",
            [](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, "321", -1, SQLITE_STATIC); });
        run(db, "COMMIT", none);
        sqlite3_close(db);
    }
}
BENCHMARK(RawOpenAndEnd)->Arg(kItems / 10)->Arg(kItems)->Unit(benchmark::kMillisecond);

// Runs batches of `read` on a worker thread while the main thread waits and another
// thread keeps `write` going; each iteration's time is the worker's own.
void readOnWorker(benchmark::State& state, const std::function<void()>& read, const std::function<void()>& write) {
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        while (!stop) {
            write();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    for (auto _ : state) {
        std::chrono::steady_clock::duration elapsed{};
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kReadsPerBatch; ++i) {
                read();
            }
            elapsed = std::chrono::steady_clock::now() - start;
        });
        worker.join();  // the main thread is busy waiting here
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
    stop = true;
    writer.join();
    state.SetItemsProcessed(state.iterations() * kReadsPerBatch);
}

void SessionPreference(benchmark::State& state) {
    storeOnce();
    const auto config =
        SessionConfig::forAccount("42", {"t", "s"}, SessionManager::sharedManager().persistentStoreCoordinator());
    const auto session = Session::make(*config);
    int flip = 0;
    readOnWorker(
        state, [&] { benchmark::DoNotOptimize(session->preference(PreferenceKey::smartDrag)); },
        [&] { session->set(++flip % 2 == 0 ? "true" : "false", PreferenceKey::smartDrag); });
    session->invalidate();
    drainMainQueue();
}
BENCHMARK(SessionPreference)->UseManualTime()->Unit(benchmark::kMicrosecond);

void RawPreference(benchmark::State& state) {
    std::mutex mutex;
    std::map<PreferenceKey, std::string> cache = {{PreferenceKey::smartDrag, "true"},
                                                  {PreferenceKey::displayScale, "1"}};
    int flip = 0;
    readOnWorker(
        state,
        [&] {
            std::optional<std::string> value;
            {
                const std::lock_guard lock(mutex);
                const auto found = cache.find(PreferenceKey::smartDrag);
                if (found != cache.end()) {
                    value = found->second;
                }
            }
            benchmark::DoNotOptimize(value);
        },
        [&] {
            const std::lock_guard lock(mutex);
            cache[PreferenceKey::smartDrag] = ++flip % 2 == 0 ? "true" : "false";
        });
}
BENCHMARK(RawPreference)->UseManualTime()->Unit(benchmark::kMicrosecond);

bool secretServiceAvailable(benchmark::State& state) {
    if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
        state.SkipWithError("no Secret Service: run under scripts/with-services");
        return false;
    }
    storeOnce();
    Keychain::setShared(nullptr);
    static const bool saved = [] {
        saveAccessToken({"bench-token", "bench-secret"});
        return true;
    }();
    return saved;
}

void SessionLoadToken(benchmark::State& state) {
    if (!secretServiceAvailable(state)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadAccessToken());
    }
}
BENCHMARK(SessionLoadToken)->Unit(benchmark::kMicrosecond);

void RawLoadToken(benchmark::State& state) {
    if (!secretServiceAvailable(state)) {
        return;
    }
    SecretSchema schema{};
    schema.name = "com.plimoapp.Plimo.Credentials";
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    const std::string service = keychainServiceName();
    for (auto _ : state) {
        gchar* secret = secret_password_lookup_sync(&schema, nullptr, nullptr, "service", service.c_str(), nullptr);
        benchmark::DoNotOptimize(secret);
        secret_password_free(secret);
    }
}
BENCHMARK(RawLoadToken)->Unit(benchmark::kMicrosecond);

}  // namespace
