// The push and the pending-changes check against the same work done with the bare
// libraries, in one run:
//   PushTaskItems        PushTask sending 1,000 changed headings of a kit's draft to
//                        the stand-in service on loopback: five requests of 200, one
//                        save per answer, the other five entities finding nothing
//                        (target: within 3x)
//   RawPushItems         the same requests (signed by the client's signer) sent with
//                        bare libcurl, the elements made and the answers read with
//                        nlohmann-json, the pending rows selected and each answer
//                        written with sqlite3 prepared statements, one transaction
//                        per answer
//   HasPendingChanges    Session::hasPendingChanges() on a store of 100,000 items
//                        and 50,000 assets with nothing pending (all four counts run)
//                        (target: within 2x)
//   RawPendingCounts     the four counts as SQL of the same shape (the joins the
//                        predicates' key paths stand for), on a read-only connection
#include <curl/curl.h>
#include <sqlite3.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/RawSqlite.hpp"
#include "bench/support/StandInEnvironment.hpp"

namespace {

using nlohmann::json;
using plimo::bench::benchFolder;
using plimo::bench::bindCopiedText;
using plimo::bench::openRaw;
using plimo::bench::removeStoreFiles;

// Kept a multiple of kBatch: PushTaskItems expects kPushed / kBatch requests, 1,000 / 200 = 5.
// With 1,100 the division would still give 5, though the last 100 headings need a sixth request.
constexpr int kPushed = 1'000;
// RawItems repeats this number as a literal LIMIT 200 in its selection, so the two change
// together. RawPushItems takes a batch smaller than kBatch for the last one; with LIMIT 100 it
// would stop after the first 100 rows.
constexpr std::size_t kBatch = 200;
constexpr int kItems = 100'000;
// At least half of kItems, since pendingStore() gives every even item i the asset at index i / 2;
// the last one, 99,998, takes index 49,999.
constexpr int kAssets = 50'000;

// Cuts the system clock's time to whole microseconds for plimo::Date.
plimo::Date now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

// --- The push

// The stand-in holding the user's kit with one section in its draft.
struct PushEnvironment : plimo::bench::StandInEnvironment {
    // Each call needs the ID the one before it returned: space, then kit, then section. The
    // section goes into version 0, the version that both push benchmarks work on.
    PushEnvironment() {
        plimo::test::CloudSyncData& data = cloud.data();
        const std::string space = data.addSpace(user, "Bench");
        kit = data.addKit(space, user, "Kit");
        section = data.addSection(kit, 0, "All");
    }
    std::string kit;
    std::string section;
};

PushEnvironment& pushEnvironment() {
    static PushEnvironment instance;
    return instance;
}

// Each iteration gets its own store file, pulls the kit into it and makes the headings with the
// clock stopped. The clock runs for the push task alone, which includes waiting for the queue and
// the background context.
void PushTaskItems(benchmark::State& state) {
    PushEnvironment& env = pushEnvironment();
    const auto path = benchFolder() / "push.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        removeStoreFiles(path);
        auto stack = plimo::ManagedObjectContext::make(path, plimo::ManagedObjectContext::StoreType::sqlite,
                                                       plimo::currentModel());
        auto session = env.session(stack);
        plimo::Session::setCurrent(session);
        const auto runTask = [&](const std::shared_ptr<plimo::Task>& task) {
            session->syncQueue()->addOperation(task);
            session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::minutes(10));
            // The empty block has to get its turn on the background context before the task's
            // state is read. A task that failed, or was still running when the ten minutes ran
            // out, gives false.
            stack->backgroundContext()->performAndWait([] {});
            return task->state().isCompleted();
        };
        // The pull goes first and the kit's version 0 is synced after it; if the pull does not
        // complete, && leaves the second task out.
        const bool ready =
            runTask(plimo::PullTask::make(session)) && runTask(std::make_shared<plimo::KitSyncOperation>(
                                                           plimo::KitSyncOperation::VersionRef{env.kit, 0}, session));
        plimo::ObjectContext& background = *stack->backgroundContext();
        // The section is fetched and the headings are made in the background context, inside one
        // block, and one save then writes all 1,000.
        background.performAndWait([&] {
            const auto section = plimo::Section::fetch(env.section, 0, &background);
            for (int i = 0; i < kPushed; ++i) {
                plimo::Item::heading("Heading " + std::to_string(i), *section);
            }
            session->saveBackgroundMOC();
        });
        if (!ready) {
            state.SkipWithError("the kit did not sync");
            break;
        }
        // Forgets the requests of the pull and the kit sync, so that the count after the push
        // covers the push alone.
        env.cloud.clearRecord();
        state.ResumeTiming();

        if (!runTask(plimo::PushTask::make(session))) {
            state.SkipWithError("the push did not complete");
            break;
        }

        state.PauseTiming();
        // Another number of requests would mean that the task did different work from
        // RawPushItems, and the two times could not be compared.
        if (env.cloud.requests("POST", "/v4/sync/items").size() != kPushed / kBatch) {
            state.SkipWithError("the items did not go in five requests");
            break;
        }
        // The current session is unset first, then the session and the stack are let go, all with
        // the clock stopped, so that taking a store down is not counted as pushing.
        plimo::Session::setCurrent(nullptr);
        session.reset();
        stack.reset();
        // The benchmark loop stops the clock itself when it ends, so the clock has to be running
        // again here.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPushed);
}

// The bare twin's items: the columns the push reads and the answer writes.
class RawItems {
public:
    // The rows' ids end in `round`: each round's items are new to the service.
    RawItems(const std::filesystem::path& path, const std::string& kit, const std::string& section,
             std::int64_t round) {
        // The CREATE TABLE statements below have no IF NOT EXISTS and would fail on a file left by
        // the round before.
        removeStoreFiles(path);
        sqlite3_open(path.c_str(), &db_);
        exec("PRAGMA journal_mode=WAL");
        plimo::bench::applyStoreSettings(db_);
        // These five tables stay empty. They have only the columns that the selections of
        // selectOthers() name.
        for (const char* table : {"space", "kitversion", "kitaccess", "section", "asset"}) {
            exec(("CREATE TABLE " + std::string(table) + "(pk INTEGER PRIMARY KEY, id TEXT, hasUpdates INTEGER)")
                     .c_str());
        }
        exec(
            "CREATE TABLE item(pk INTEGER PRIMARY KEY, id TEXT, kit TEXT, section TEXT, type TEXT, status TEXT, "
            "display_order INTEGER, content TEXT, date_updated REAL, hasUpdates INTEGER, lastSync REAL)");
        // Without the index, each UPDATE by id would scan the table: 1,000 updates over 1,000
        // rows, a million row visits that would be charged to the bare side.
        exec("CREATE INDEX item_id ON item(id)");
        exec("BEGIN");
        // Every row starts pending: hasUpdates is 1, and lastSync is not in the column list, so it
        // is NULL until apply() fills it.
        sqlite3_stmt* insert = prepare(
            "INSERT INTO item(id, kit, section, type, status, display_order, content, date_updated, hasUpdates) "
            "VALUES (?, ?, ?, 'heading', 'active', ?, ?, ?, 1)");
        for (int i = 0; i < kPushed; ++i) {
            // In the first round the ids run from "ITEM-0-1" to "ITEM-999-1", in the second from
            // "ITEM-0-2".
            bindCopiedText(insert, 1, "ITEM-" + std::to_string(i) + "-" + std::to_string(round));
            bindCopiedText(insert, 2, kit);
            bindCopiedText(insert, 3, section);
            sqlite3_bind_int(insert, 4, i + 1);
            bindCopiedText(insert, 5, "Heading " + std::to_string(i));
            sqlite3_bind_double(insert, 6, 1.6e9 + i);
            plimo::bench::stepChecked(db_, insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
        // Prepared only now because SQLite refuses to prepare a statement on a table that does not
        // exist. The statements live as long as the object, so the measured part only steps them.
        for (const char* table : {"space", "kitversion", "kitaccess", "section", "asset"}) {
            emptySelections_.push_back(
                prepare(("SELECT pk, id FROM " + std::string(table) + " WHERE hasUpdates = 1").c_str()));
        }
        // There is no OFFSET: a batch leaves the selection only when apply() clears its
        // hasUpdates. nextBatch() reads the columns by position, 0 to 7, so their order here
        // matters.
        selectItems_ = prepare(
            "SELECT id, kit, section, type, status, display_order, content, date_updated FROM item "
            "WHERE hasUpdates = 1 LIMIT 200");
        // Clearing hasUpdates is what moves the push forward, as the next selection then finds the
        // next 200 rows.
        update_ = prepare(
            "UPDATE item SET type = ?, status = ?, display_order = ?, content = ?, hasUpdates = 0, lastSync = ? "
            "WHERE id = ?");
    }
    // Statements go before the connection, because sqlite3_close refuses to close one that still
    // has unfinalized statements.
    ~RawItems() {
        for (sqlite3_stmt* statement : emptySelections_) {
            sqlite3_finalize(statement);
        }
        sqlite3_finalize(selectItems_);
        sqlite3_finalize(update_);
        sqlite3_close(db_);
    }

    // The other entities' selections, which find nothing.
    void selectOthers() {
        // Stepped until no row comes, which runs the whole selection; the reset makes the
        // statement ready for the next call.
        for (sqlite3_stmt* statement : emptySelections_) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
            }
            sqlite3_reset(statement);
        }
    }

    // Up to 200 pending items as push elements.
    json nextBatch() {
        // Only reads: a second call without apply() in between would find the same rows still
        // pending. With nothing pending it returns an empty array, which ends the loop in
        // RawPushItems.
        json elements = json::array();
        while (sqlite3_step(selectItems_) == SQLITE_ROW) {
            // Copies the text at once, since SQLite's pointer holds only until the next step or
            // reset. The column must not be NULL; the constructor fills each one read through
            // this.
            const auto text = [&](int column) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(selectItems_, column)));
            };
            elements.push_back({{"uuid", text(0)},
                                {"kit_uuid", text(1)},
                                {"version", 0},
                                {"section_uuid", text(2)},
                                {"type", text(3)},
                                {"status", text(4)},
                                {"display_order", sqlite3_column_int(selectItems_, 5)},
                                {"data", {{"content", text(6)}, {"display_size", "2"}}},
                                {"date_updated", sqlite3_column_double(selectItems_, 7)}});
        }
        sqlite3_reset(selectItems_);
        return elements;
    }

    // Writes the service's copies of the answer, in one transaction.
    void apply(const json& answers) {
        exec("BEGIN");
        // One time for the whole batch, in seconds since the epoch as a REAL.
        const double synced = std::chrono::duration<double>(now().time_since_epoch()).count();
        // at() throws when a key is missing, so an answer of another shape is not passed over
        // silently.
        for (const json& answer : answers) {
            const json& item = answer.at("result").at("item");
            bindCopiedText(update_, 1, item.at("type").get<std::string>());
            bindCopiedText(update_, 2, item.at("status").get<std::string>());
            sqlite3_bind_int(update_, 3, item.at("display_order").get<int>());
            bindCopiedText(update_, 4, item.at("data").at("content").get<std::string>());
            sqlite3_bind_double(update_, 5, synced);
            // Rows are found by uuid, not by position, so the answers may come in any order.
            bindCopiedText(update_, 6, item.at("uuid").get<std::string>());
            plimo::bench::stepChecked(db_, update_);
        }
        exec("COMMIT");
    }

private:
    void exec(const char* sql) { plimo::bench::execChecked(db_, sql); }
    // The caller owns the statement: the constructor finalizes its insert itself, the destructor
    // the kept ones.
    sqlite3_stmt* prepare(const char* sql) { return plimo::bench::prepareChecked(db_, sql); }

    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> emptySelections_;
    sqlite3_stmt* selectItems_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
};

// One curl handle serves all iterations, which lets libcurl keep its connection to the service
// open. Building and closing the SQLite file happens with the clock stopped.
void RawPushItems(benchmark::State& state) {
    PushEnvironment& env = pushEnvironment();
    const auto session = env.session();
    CURL* curl = curl_easy_init();
    std::int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawItems>(benchFolder() / "raw-push.sqlite", env.kit, env.section, ++round);
        state.ResumeTiming();

        raw->selectOthers();
        // With 1,000 rows, five passes send 200 each, and the sixth selection comes back empty and
        // ends the loop.
        for (;;) {
            json elements = raw->nextBatch();
            if (elements.empty()) {
                break;
            }
            // Taken before the elements are moved into the request body, after which their size
            // can no longer be relied on.
            const std::size_t sent = elements.size();
            const std::optional<json> result = plimo::bench::bareSignedRequest(
                curl, session, plimo::HTTPMethod::POST, "/v4/sync/items", json{{"items", std::move(elements)}});
            if (!result) {
                state.SkipWithError("a push request failed");
                break;
            }
            // Must come before the next nextBatch(), which would otherwise select and send the
            // same rows again.
            raw->apply(result->at("items"));
            if (sent < kBatch) {
                raw->selectOthers();  // the asset push's selection
                break;
            }
        }

        state.PauseTiming();
        // Closes the connection before the next round's constructor removes the file.
        raw.reset();
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(state.iterations() * kPushed);
}

// Real time, because much of a push is waiting for the service and, in PushTaskItems, work on a
// queue, which this thread's CPU time would not show. The iteration count is fixed since each one
// needs a costly setup.
BENCHMARK(RawPushItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(PushTaskItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// --- The pending-changes check

// A store file of a synced draft: 10 sections, 50,000 assets and 100,000 items
// (half of them placing an asset), none with changes. Made once through the store.
const std::filesystem::path& pendingStore() {
    // Runs on the first call only; both pending-changes benchmarks call it before their loops, so
    // filling the file is never timed.
    static const std::filesystem::path path = [] {
        const auto made = benchFolder() / "pending.sqlite";
        removeStoreFiles(made);
        auto store = plimo::PersistentStore::open(plimo::currentModel(), made);
        auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "PushBench");
        const plimo::Date synced = now();
        auto version = context->insertNewObject<plimo::KitVersion>(plimo::KitVersion::entityName);
        version->setKitID("K1");
        version->setScopeID("S1");
        // The item count looks only at versions that are active and have a lastSync. With both set
        // here, the version rules no item out, and the items' own columns decide.
        version->setStatus("active");
        version->setLastSync(synced);
        std::vector<std::shared_ptr<plimo::Section>> sections;
        for (int s = 0; s < 10; ++s) {
            auto section = context->insertNewObject<plimo::Section>(plimo::Section::entityName);
            section->setID("G" + std::to_string(s));
            section->setKitID("K1");
            section->setVersion(version);
            section->setValue("lastSync", synced);
            section->setValue("hasUpdates", false);
            sections.push_back(section);
        }
        std::vector<std::shared_ptr<plimo::Asset>> assets;
        for (int a = 0; a < kAssets; ++a) {
            auto asset = context->insertNewObject<plimo::Asset>(plimo::Asset::entityName);
            asset->setValue("id", "A" + std::to_string(a));
            asset->setLastSync(synced);
            asset->setValue("hasUpdates", false);
            // An error would keep the asset out of the count by itself; with 0, the hasUpdates
            // flag is what does.
            asset->setValue("syncError", std::int64_t{0});
            assets.push_back(asset);
        }
        for (int i = 0; i < kItems; ++i) {
            auto item = context->insertNewObject<plimo::Item>(plimo::Item::entityName);
            item->setValue("id", "I" + std::to_string(i));
            item->setValue("kitID", "K1");
            item->setVersion(version);
            // Spreads the items evenly, 10,000 to each section.
            item->setSection(sections[static_cast<std::size_t>(i % 10)]);
            // Item 0 places A0, item 2 places A1, item 99,998 places A49999, each asset once. Odd
            // items have none, so the counts meet both cases of their condition on the asset.
            if (i % 2 == 0) {
                item->setAsset(assets[static_cast<std::size_t>(i / 2)]);
            }
            // An item without a lastSync counts as pending even when hasUpdates is false.
            item->setLastSync(synced);
            item->setValue("hasUpdates", false);
            item->setSyncError(0);
        }
        // One save writes all 150,011 objects: a version, 10 sections, 50,000 assets and 100,000
        // items.
        context->save();
        return made;
    }();
    return path;
}

// The store, the context and the session are made once, before the loop, so the time is that of
// the check alone, repeated on the same context.
void HasPendingChanges(benchmark::State& state) {
    auto store = plimo::PersistentStore::open(plimo::currentModel(), pendingStore());
    auto context = plimo::ObjectContext::make(store, plimo::ObjectContext::ConcurrencyType::mainQueue, "PushBench");
    plimo::Session session("1", std::nullopt);
    for (auto _ : state) {
        if (session.hasPendingChanges(context.get())) {
            state.SkipWithError("found pending changes");
            break;
        }
    }
}

void RawPendingCounts(benchmark::State& state) {
    (void)pendingStore();
    sqlite3* db = nullptr;
    sqlite3_open_v2(pendingStore().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The joins are LEFT JOINs so that an item without an asset or a section stays in the result
    // for the IS NULL conditions to judge; inner joins would drop the 50,000 items that place no
    // asset.
    const char* counts[] = {
        "SELECT count(*) FROM \"KitVersion\" WHERE \"versionNumber\" = 0 AND \"hasUpdates\" = 1",
        "SELECT count(*) FROM \"Section\" s LEFT JOIN \"KitVersion\" v ON v.\"pk\" = s.\"version\" "
        "WHERE s.\"hasUpdates\" = 1 AND v.\"lastSync\" IS NOT NULL AND s.\"syncError\" = 0",
        "SELECT count(*) FROM \"Item\" i LEFT JOIN \"KitVersion\" v ON v.\"pk\" = i.\"version\" "
        "LEFT JOIN \"Asset\" a ON a.\"pk\" = i.\"asset\" LEFT JOIN \"Section\" s ON s.\"pk\" = i.\"section\" "
        "WHERE (i.\"lastSync\" IS NULL OR i.\"hasUpdates\" = 1) AND i.\"versionNumber\" = 0 "
        "AND v.\"status\" = 'active' AND v.\"lastSync\" IS NOT NULL AND i.\"syncError\" = 0 "
        "AND (i.\"asset\" IS NULL OR a.\"syncError\" = 0) AND (i.\"section\" IS NULL OR s.\"lastSync\" IS NOT NULL)",
        "SELECT count(*) FROM \"Asset\" WHERE \"sourceID\" IS NULL AND \"lastSync\" IS NOT NULL "
        "AND \"hasUpdates\" = 1 AND \"syncError\" = 0",
    };
    // Prepared once, so that the loop times running the counts and not parsing their SQL.
    std::vector<sqlite3_stmt*> statements;
    for (const char* sql : counts) {
        statements.push_back(plimo::bench::prepareChecked(db, sql));
    }
    for (auto _ : state) {
        std::int64_t found = 0;
        for (sqlite3_stmt* statement : statements) {
            // count(*) without grouping gives exactly one row, so a single step has the result.
            if (sqlite3_step(statement) == SQLITE_ROW) {
                found += sqlite3_column_int64(statement, 0);
            }
            sqlite3_reset(statement);
        }
        // Counts cannot be negative, so a sum of 0 means that each of the four found nothing.
        if (found != 0) {
            state.SkipWithError("found pending changes");
            break;
        }
    }
    for (sqlite3_stmt* statement : statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// No fixed number of iterations here: nothing has to be set up again between two checks, so the
// library chooses how often to repeat them.
BENCHMARK(RawPendingCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(HasPendingChanges)->Unit(benchmark::kMillisecond);

}  // namespace
