// Applying a page of the kit pull against the same work done with the bare
// libraries, in one run:
//   StoreApplyKitPage  the JSON text of 500 kit objects, each with its user access
//                      and 10 version objects, read and applied with the kit
//                      reader to a fresh store, then saved (target: within 3x);
//                      also 1,000, 2,000, 5,000 and 10,000 kits: within 3x at
//                      every size, and 10,000 kits within 12x of the time of 1,000
//   RawApplyKitPage    the same text parsed with nlohmann-json and written with
//                      sqlite3 prepared statements: each kit and version looked up
//                      by its key, then inserted, in one transaction, into a file
//                      in the store's journal mode with its connection settings
// and the whole first pull over HTTP from the stand-in service on loopback:
//   PullTaskFirstPull  PullTask into a fresh store: 10,000 kits of 10 versions in
//                      20 pages of 500, with the kits' members (20 pages more), the
//                      space and its member (target: within 3x)
//   RawFirstPull       the same requests (signed by the client's signer) sent with
//                      bare libcurl, parsed with nlohmann-json and written with
//                      sqlite3 prepared statements, one transaction per page, into
//                      a file like RawApplyKitPage's
#include <curl/curl.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/RawSqlite.hpp"
#include "bench/support/StandInEnvironment.hpp"

namespace {

using plimo::bench::bindCopiedText;

// The page sizes in kits: the ratio to raw must stay the same at each.
constexpr int kPageSizes[] = {500, 1'000, 2'000, 5'000, 10'000};
constexpr int kVersionsPerKit = 10;

// Keys come from the loop counters, so no kit or version repeats within a page and, in a fresh
// store, each lookup misses and leads to an insert. Version 3 of kit 7, for example, belongs to
// "KIT-7", has the identifier "3.0" and a filesize of 3000.
std::string makePage(int kits) {
    // An explicit array rather than a default json value, so that zero kits would give the text
    // "[]" and not "null".
    nlohmann::json page = nlohmann::json::array();
    for (int k = 0; k < kits; ++k) {
        const std::string kitID = "KIT-" + std::to_string(k);
        nlohmann::json versions = nlohmann::json::array();
        for (int v = 0; v < kVersionsPerKit; ++v) {
            versions.push_back({{"kit_uuid", kitID},
                                {"version", v},
                                {"space_id", "S1"},
                                {"status", "active"},
                                {"version_identifier", std::to_string(v) + ".0"},
                                {"store_status", "inactive"},
                                {"notes", "Release notes of version " + std::to_string(v)},
                                {"creator_id", "42"},
                                {"counts", {{"filesize", 1000 * v}, {"groups", 3}, {"assets", 12}}},
                                {"date_added", "2024-01-02 03:04:05.000000Z"},
                                {"date_updated", "2024-02-03 04:05:06.000000Z"}});
        }
        // nlohmann-json turns a brace list into an object only when each element is itself a pair
        // that starts with a string. The counts therefore become an object, while the three plain
        // words of the permissions become an array.
        page.push_back({{"kit_uuid", kitID},
                        {"space_id", "S1"},
                        {"name", "Kit " + std::to_string(k)},
                        {"status", "active"},
                        {"use_version", 0},
                        {"images", {{"cover", "https://cdn.example/" + kitID + ".png"}}},
                        {"counts", {{"invites", 1}, {"members", 4}}},
                        {"versions", versions},
                        {"access",
                         {{"role", "admin"},
                          {"status", "active"},
                          {"permissions", {"view", "edit", "edit_content"}},
                          {"is_favorite", false},
                          {"date_updated", "2024-02-03 04:05:06.000000Z"}}}});
    }
    return page.dump();
}

// The text of a page of `kits` kits, made once per size.
const std::string& pageText(std::int64_t kits) {
    // The benchmarks hold a reference to the text while they run. A std::map does not move its
    // elements when others are added, so a reference to the 500 kit text stays valid after the
    // larger sizes are made.
    static std::map<std::int64_t, std::string> made;
    auto found = made.find(kits);
    if (found == made.end()) {
        // The text is built here on the first request for a size. Callers ask for it before their
        // measuring loop, so generating it is not part of any time, and both sides of the
        // comparison read the same bytes.
        found = made.emplace(kits, makePage(static_cast<int>(kits))).first;
    }
    return found->second;
}

// Every page size, three repetitions.
void pageRuns(benchmark::internal::Benchmark* run) {
    for (const int size : kPageSizes) {
        // The size given here arrives in the benchmark as state.range(0). Both page benchmarks
        // register through this function, so a size added to kPageSizes is measured for the store
        // and for its bare twin alike.
        run->Arg(size);
    }
    run->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
}

// Each iteration applies the whole page to a new in-memory stack, because on a second pass over
// the same store the kits would be found rather than inserted. Only reading the text, applying the
// kits and the final save are timed; building and releasing the stack happen while the timer is
// paused.
void BM_StoreApplyKitPage(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = plimo::ManagedObjectContext::make({}, plimo::ManagedObjectContext::StoreType::inMemory,
                                                       plimo::currentModel());
        auto session = std::make_shared<plimo::Session>("42", std::nullopt, stack);
        plimo::Session::setCurrent(session);
        plimo::ObjectContext& context = *stack->mainContext();
        // The account and the scope match the data used later: "42" is the session's user and the
        // creator of the versions, and "S1" is the space_id of every kit in the page. They are
        // saved before the timer resumes, so the timed save is left with the kits' changes.
        plimo::Account::insertOrUpdate({{"id", "42"}}, &context);
        plimo::Scope::insertOrUpdate({{"uuid", "S1"}, {"id", "S1"}}, &context);
        context.save();
        state.ResumeTiming();

        // Parsing happens inside the timed part on purpose, since RawStore::apply() also parses
        // the text within its measured call.
        for (const nlohmann::json& kit : plimo::readJSON(text)) {
            plimo::ScopeKit::insertOrUpdate(kit, &context, false);
        }
        // One save after the last kit, not one per kit, is the counterpart of the single COMMIT in
        // RawStore::apply().
        context.save();

        state.PauseTiming();
        // The current session is cleared first, then the local session is released, and the stack
        // it was built with goes last. The context reference was taken from that stack and must
        // not be used after this point.
        plimo::Session::setCurrent(nullptr);
        session.reset();
        stack.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (kVersionsPerKit + 1));
}
BENCHMARK(BM_StoreApplyKitPage)->Apply(pageRuns);

// The bare twin: one prepared statement per step, bound parameters, one transaction,
// into a file that works as the store's does.
class RawStore {
public:
    // The order matters: SQLite resolves table and column names when a statement is prepared, so
    // the tables have to exist before the four prepare calls. Every RawStore opens the same file
    // name, which is why the benchmark destroys one before it makes the next.
    RawStore() {
        db_ = plimo::bench::createRawFile(plimo::bench::benchFolder() / "raw-kit-page.sqlite");
        exec(
            "CREATE TABLE kit(pk INTEGER PRIMARY KEY, scope TEXT, kitID TEXT, name TEXT, status TEXT, "
            "useVersion INTEGER, media TEXT, invites INTEGER, members INTEGER, accessRole TEXT, "
            "accessStatus TEXT, permissions TEXT, favorite INTEGER, accessUpdatedAt INTEGER, syncError INTEGER)");
        // The index covers exactly the two columns findKit_ compares. Without it each lookup would
        // scan the table, and the cost of a page would grow with the square of its size. It is not
        // a unique index: duplicates are kept out by the lookup before each insert.
        exec("CREATE INDEX kit_key ON kit(scope, kitID)");
        exec(
            "CREATE TABLE version(pk INTEGER PRIMARY KEY, kitID TEXT, versionNumber INTEGER, scopeID TEXT, "
            "status TEXT, identifier TEXT, storeStatus TEXT, notes TEXT, createdBy TEXT, size INTEGER, "
            "groups INTEGER, assets INTEGER, createdAt TEXT, updatedAt TEXT, lastSync INTEGER, hasUpdates INTEGER)");
        exec("CREATE INDEX version_key ON version(kitID, versionNumber)");
        findKit_ = prepare("SELECT pk FROM kit WHERE scope = ? AND kitID = ?");
        // Twelve values are bound per kit, numbered from 1 in the order of this column list; the
        // last two columns are the constants NULL and 0. A column added in the middle shifts the
        // numbers of all the binds after it in apply().
        insertKit_ = prepare(
            "INSERT INTO kit(scope, kitID, name, status, useVersion, media, invites, members, accessRole, "
            "accessStatus, permissions, favorite, accessUpdatedAt, syncError) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0)");
        findVersion_ = prepare("SELECT pk FROM version WHERE kitID = ? AND versionNumber = ?");
        // Thirteen values are bound per version; lastSync and hasUpdates are the constants 1 and
        // 0.
        insertVersion_ = prepare(
            "INSERT INTO version(kitID, versionNumber, scopeID, status, identifier, storeStatus, notes, createdBy, "
            "size, groups, assets, createdAt, updatedAt, lastSync, hasUpdates) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)");
    }
    // Statements are finalized before the connection is closed, because sqlite3_close() refuses to
    // close a connection that still has prepared statements. Finalizing a null pointer does
    // nothing.
    ~RawStore() {
        for (sqlite3_stmt* statement : {findKit_, insertKit_, findVersion_, insertVersion_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }
    // The object owns raw SQLite handles, so a copy would finalize the same statements and close
    // the same connection a second time.
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    // Parses the text, then walks it once, inserting the kits and versions whose keys are not yet
    // present. Fields are read with at(), which throws when a key is missing, so a field read here
    // must also be written by makePage().
    void apply(const std::string& text) {
        const nlohmann::json page = nlohmann::json::parse(text);
        // One transaction spans the page. Without it SQLite would commit each insert on its own,
        // and the commits would outweigh the work being compared.
        exec("BEGIN");
        for (const nlohmann::json& kit : page) {
            const std::string scope = kit.at("space_id").get<std::string>();
            const std::string kitID = kit.at("kit_uuid").get<std::string>();
            bindCopiedText(findKit_, 1, scope);
            bindCopiedText(findKit_, 2, kitID);
            const bool found = sqlite3_step(findKit_) == SQLITE_ROW;
            // The reset ends the lookup. SQLite does not accept new bindings on a statement that
            // has been stepped to a row and not reset, so the next kit could not be looked up
            // otherwise.
            sqlite3_reset(findKit_);
            // A kit that is already there keeps its row unchanged, but its versions are still
            // examined below, so new versions of a known kit are added.
            if (!found) {
                const nlohmann::json& access = kit.at("access");
                bindCopiedText(insertKit_, 1, scope);
                bindCopiedText(insertKit_, 2, kitID);
                bindCopiedText(insertKit_, 3, kit.at("name").get<std::string>());
                bindCopiedText(insertKit_, 4, kit.at("status").get<std::string>());
                sqlite3_bind_int64(insertKit_, 5, kit.at("use_version").get<std::int64_t>());
                // The images object is stored whole as JSON text in the media column, not split
                // into columns.
                bindCopiedText(insertKit_, 6, kit.at("images").dump());
                sqlite3_bind_int64(insertKit_, 7, kit.at("counts").at("invites").get<std::int64_t>());
                sqlite3_bind_int64(insertKit_, 8, kit.at("counts").at("members").get<std::int64_t>());
                bindCopiedText(insertKit_, 9, access.at("role").get<std::string>());
                bindCopiedText(insertKit_, 10, access.at("status").get<std::string>());
                std::string permissions;
                for (const auto& word : access.at("permissions")) {
                    // The comma is added only once something has been joined: "view", then
                    // "view,edit", then "view,edit,edit_content". An empty list gives an empty
                    // string.
                    permissions += (permissions.empty() ? "" : ",") + word.get<std::string>();
                }
                bindCopiedText(insertKit_, 11, permissions);
                sqlite3_bind_int(insertKit_, 12, access.at("is_favorite").get<bool>() ? 1 : 0);
                step(insertKit_);
            }
            for (const nlohmann::json& version : kit.at("versions")) {
                const std::int64_t number = version.at("version").get<std::int64_t>();
                bindCopiedText(findVersion_, 1, kitID);
                sqlite3_bind_int64(findVersion_, 2, number);
                const bool versionFound = sqlite3_step(findVersion_) == SQLITE_ROW;
                sqlite3_reset(findVersion_);
                if (versionFound) {
                    // A version already stored is skipped, not updated. A number that occurs twice
                    // in one kit would keep the first object's values.
                    continue;
                }
                bindCopiedText(insertVersion_, 1, kitID);
                sqlite3_bind_int64(insertVersion_, 2, number);
                bindCopiedText(insertVersion_, 3, version.at("space_id").get<std::string>());
                bindCopiedText(insertVersion_, 4, version.at("status").get<std::string>());
                bindCopiedText(insertVersion_, 5, version.at("version_identifier").get<std::string>());
                bindCopiedText(insertVersion_, 6, version.at("store_status").get<std::string>());
                bindCopiedText(insertVersion_, 7, version.at("notes").get<std::string>());
                bindCopiedText(insertVersion_, 8, version.at("creator_id").get<std::string>());
                const nlohmann::json& counts = version.at("counts");
                sqlite3_bind_int64(insertVersion_, 9, counts.at("filesize").get<std::int64_t>());
                sqlite3_bind_int64(insertVersion_, 10, counts.at("groups").get<std::int64_t>());
                sqlite3_bind_int64(insertVersion_, 11, counts.at("assets").get<std::int64_t>());
                bindCopiedText(insertVersion_, 12, version.at("date_added").get<std::string>());
                bindCopiedText(insertVersion_, 13, version.at("date_updated").get<std::string>());
                step(insertVersion_);
            }
        }
        exec("COMMIT");
    }

private:
    void exec(const char* sql) { plimo::bench::execChecked(db_, sql); }
    sqlite3_stmt* prepare(const char* sql) { return plimo::bench::prepareChecked(db_, sql); }
    void step(sqlite3_stmt* statement) { plimo::bench::stepChecked(db_, statement); }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* findKit_ = nullptr;
    sqlite3_stmt* insertKit_ = nullptr;
    sqlite3_stmt* findVersion_ = nullptr;
    sqlite3_stmt* insertVersion_ = nullptr;
};

// The untimed and timed parts are split as in BM_StoreApplyKitPage: the file, its tables and its
// statements are made with the timer paused, apply() is measured alone, and closing the file is
// left out again.
void BM_RawApplyKitPage(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawStore>();
        state.ResumeTiming();
        raw->apply(text);
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (kVersionsPerKit + 1));
}
BENCHMARK(BM_RawApplyKitPage)->Apply(pageRuns);

// --- The first pull over HTTP

constexpr int kPullKits = 10'000;
// With 10,000 kits this makes 10,000 / 500 = 20 pages of kits. The bare twin commits once per
// page, so this number also sets how many transactions it makes for them.
constexpr int kPullPage = 500;

// The stand-in holding one user's space of kPullKits kits of kVersionsPerKit versions.
struct PullEnvironment : plimo::bench::StandInEnvironment {
    PullEnvironment() {
        plimo::test::CloudSyncData& data = cloud.data();
        data.setPageSize(kPullPage);
        const std::string space = data.addSpace(user, "Bench");
        for (int k = 0; k < kPullKits; ++k) {
            const std::string kit = data.addKit(space, user, "Kit " + std::to_string(k));
            // Starting at 1 gives nine releases per kit. The total of ten counts on the kit having
            // its first version from addKit().
            for (int v = 1; v < kVersionsPerKit; ++v) {
                data.releaseVersion(kit, "Release notes of version " + std::to_string(v));
            }
        }
    }
};

// Built on the first call and then kept until the program ends, so both pull benchmarks read the
// same data. Each calls it before its measuring loop, which keeps the filling of 10,000 kits out
// of the times.
PullEnvironment& pullEnvironment() {
    static PullEnvironment instance;
    return instance;
}

// A new stack and a new session in each iteration keep every run a first pull into an empty store.
// The timed part starts with making the task and ends when the queue has finished or the wait runs
// out.
void BM_PullTaskFirstPull(benchmark::State& state) {
    PullEnvironment& env = pullEnvironment();
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = plimo::ManagedObjectContext::make({}, plimo::ManagedObjectContext::StoreType::inMemory,
                                                       plimo::currentModel());
        auto session = env.session(stack);
        plimo::Session::setCurrent(session);
        state.ResumeTiming();

        auto pull = plimo::PullTask::make(session);
        session->syncQueue()->addOperation(pull);
        session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::minutes(10));
        // This check covers a pull that failed as well as one still running when the ten minutes
        // are over. In both cases the run is reported as an error and gives no misleading time.
        if (!pull->state().isCompleted()) {
            state.SkipWithError("the pull did not complete");
            break;
        }

        state.PauseTiming();
        plimo::Session::setCurrent(nullptr);
        // The block is empty because only the wait matters: the background context gets to run
        // what it was given before the session and the stack are released.
        stack->backgroundContext()->performAndWait([] {});
        session.reset();
        stack.reset();
        state.ResumeTiming();
    }
    // Each iteration counts 10,000 * 11 = 110,000 items. Spaces and members are fetched too but
    // not counted, here or in the bare twin, so the two rates can be compared.
    state.SetItemsProcessed(state.iterations() * kPullKits * (kVersionsPerKit + 1));
}
// The work runs on the sync queue and waits for the network, so the CPU time of the benchmark's
// own thread would miss much of it; wall time is used instead. The iteration count is fixed at two
// because one pull is long.
BENCHMARK(BM_PullTaskFirstPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The bare twin of the pull's store: one table per entity, looked up by key and
// inserted with prepared statements, one transaction per page, into a file that
// works as the store's does.
class RawPullStore {
public:
    RawPullStore() {
        db_ = plimo::bench::createRawFile(plimo::bench::benchFolder() / "raw-first-pull.sqlite");
        exec(
            "CREATE TABLE space(pk INTEGER PRIMARY KEY, id TEXT, uuid TEXT, name TEXT, status TEXT, role TEXT, "
            "permissions TEXT)");
        exec("CREATE INDEX space_key ON space(id)");
        exec(
            "CREATE TABLE member(pk INTEGER PRIMARY KEY, scope TEXT, kit TEXT, user TEXT, role TEXT, status TEXT, "
            "permissions TEXT, favorite INTEGER)");
        // Members of a space and members of a kit share this table. The kit column is part of the
        // key, so one user can have a row for the space and another for each kit.
        exec("CREATE INDEX member_key ON member(scope, kit, user)");
        exec(
            "CREATE TABLE kit(pk INTEGER PRIMARY KEY, scope TEXT, kitID TEXT, name TEXT, status TEXT, "
            "useVersion INTEGER, role TEXT, accessStatus TEXT, permissions TEXT, favorite INTEGER)");
        exec("CREATE INDEX kit_key ON kit(scope, kitID)");
        exec(
            "CREATE TABLE version(pk INTEGER PRIMARY KEY, kitID TEXT, versionNumber INTEGER, scope TEXT, "
            "status TEXT, notes TEXT, creator TEXT, createdAt TEXT, updatedAt TEXT)");
        exec("CREATE INDEX version_key ON version(kitID, versionNumber)");
        findSpace_ = prepare("SELECT pk FROM space WHERE id = ?");
        insertSpace_ = prepare("INSERT INTO space(id, uuid, name, status, role, permissions) VALUES(?, ?, ?, ?, ?, ?)");
        findMember_ = prepare("SELECT pk FROM member WHERE scope = ? AND kit = ? AND user = ?");
        insertMember_ = prepare(
            "INSERT INTO member(scope, kit, user, role, status, permissions, favorite) VALUES(?, ?, ?, ?, ?, ?, ?)");
        findKit_ = prepare("SELECT pk FROM kit WHERE scope = ? AND kitID = ?");
        insertKit_ = prepare(
            "INSERT INTO kit(scope, kitID, name, status, useVersion, role, accessStatus, permissions, favorite) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        findVersion_ = prepare("SELECT pk FROM version WHERE kitID = ? AND versionNumber = ?");
        insertVersion_ = prepare(
            "INSERT INTO version(kitID, versionNumber, scope, status, notes, creator, createdAt, updatedAt) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    }
    ~RawPullStore() {
        for (sqlite3_stmt* statement : {findSpace_, insertSpace_, findMember_, insertMember_, findKit_, insertKit_,
                                        findVersion_, insertVersion_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }
    RawPullStore(const RawPullStore&) = delete;
    RawPullStore& operator=(const RawPullStore&) = delete;

    // The key names the array in the reply and picks the handler; anything other than "spaces" or
    // "members" is treated as kits. Both member routes use the key "members". Each call is one
    // transaction, so a page is written as a unit.
    void apply(const std::string& key, const nlohmann::json& objects) {
        exec("BEGIN");
        for (const nlohmann::json& object : objects) {
            if (key == "spaces") {
                applySpace(object);
            } else if (key == "members") {
                applyMember(object);
            } else {
                applyKit(object);
            }
        }
        exec("COMMIT");
    }

private:
    // Strings are taken as they are, since dump() would put quotes around them. Other values
    // become their JSON text, so the number 7 gives "7" and a null gives "null".
    static std::string text(const nlohmann::json& value) {
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    static std::string words(const nlohmann::json& list) {
        std::string joined;
        for (const auto& word : list) {
            joined += (joined.empty() ? "" : ",") + text(word);
        }
        return joined;
    }
    // The keys are bound in the order given, so they must follow the order of the placeholders in
    // the lookup; vector index 0 goes to parameter 1. The statement is reset before returning so
    // that the next call can bind it again.
    bool found(sqlite3_stmt* find, const std::vector<std::string>& keys) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            bindCopiedText(find, static_cast<int>(i) + 1, keys[i]);
        }
        const bool row = sqlite3_step(find) == SQLITE_ROW;
        sqlite3_reset(find);
        return row;
    }
    void applySpace(const nlohmann::json& space) {
        const std::string id = text(space.at("id"));
        if (found(findSpace_, {id})) {
            return;
        }
        const nlohmann::json& access = space.at("access");
        insert(insertSpace_, {id, text(space.at("uuid")), text(space.at("name")), text(space.at("status")),
                              text(access.at("role")), words(access.at("permissions"))});
    }
    void applyMember(const nlohmann::json& member) {
        const std::string scope = text(member.at("space_id"));
        // Members of a space carry no kit_uuid and are stored with an empty string. NULL would not
        // do, because in SQL it equals nothing and the lookup would never find such a row.
        const std::string kit = member.contains("kit_uuid") ? text(member.at("kit_uuid")) : "";
        const std::string user = text(member.at("user").at("id"));
        if (found(findMember_, {scope, kit, user})) {
            return;
        }
        insert(insertMember_, {scope, kit, user, text(member.at("role")), text(member.at("status")),
                               words(member.at("permissions")), member.value("is_favorite", false) ? "1" : "0"});
    }
    void applyKit(const nlohmann::json& kit) {
        const std::string scope = text(kit.at("space_id"));
        const std::string kitID = text(kit.at("kit_uuid"));
        if (!found(findKit_, {scope, kitID})) {
            const nlohmann::json& access = kit.at("access");
            insert(insertKit_, {scope, kitID, text(kit.at("name")), text(kit.at("status")), text(kit.at("use_version")),
                                text(access.at("role")), text(access.at("status")), words(access.at("permissions")),
                                access.at("is_favorite").get<bool>() ? "1" : "0"});
        }
        for (const nlohmann::json& version : kit.at("versions")) {
            // The number is bound as text, yet it matches: SQLite applies the column's INTEGER
            // affinity to the comparison and to the insert, so "7" is stored and compared as 7.
            const std::string number = text(version.at("version"));
            if (found(findVersion_, {kitID, number})) {
                continue;
            }
            insert(insertVersion_,
                   {kitID, number, text(version.at("space_id")), text(version.at("status")), text(version.at("notes")),
                    text(version.at("creator_id")), text(version.at("date_added")), text(version.at("date_updated"))});
        }
    }
    // The values must have the order and number of the statement's placeholders: six for a space,
    // seven for a member, nine for a kit and eight for a version. SQLite keeps old bindings across
    // a reset, so a list that is too short would silently reuse values of an earlier row.
    void insert(sqlite3_stmt* statement, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            bindCopiedText(statement, static_cast<int>(i) + 1, values[i]);
        }
        plimo::bench::stepChecked(db_, statement);
    }
    void exec(const char* sql) { plimo::bench::execChecked(db_, sql); }
    sqlite3_stmt* prepare(const char* sql) { return plimo::bench::prepareChecked(db_, sql); }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* findSpace_ = nullptr;
    sqlite3_stmt* insertSpace_ = nullptr;
    sqlite3_stmt* findMember_ = nullptr;
    sqlite3_stmt* insertMember_ = nullptr;
    sqlite3_stmt* findKit_ = nullptr;
    sqlite3_stmt* insertKit_ = nullptr;
    sqlite3_stmt* findVersion_ = nullptr;
    sqlite3_stmt* insertVersion_ = nullptr;
};

// Walks the four routes in turn, page by page, and writes each page before asking for the next.
// Requests, parsing and writing are all timed; only creating and closing the store are not.
void BM_RawFirstPull(benchmark::State& state) {
    PullEnvironment& env = pullEnvironment();
    const auto session = env.session();
    const std::vector<std::pair<std::string, std::string>> routes = {{"/v4/sync/spaces", "spaces"},
                                                                     {"/v4/sync/spaces/members", "members"},
                                                                     {"/v4/sync/kits", "kits"},
                                                                     {"/v4/sync/kits/members", "members"}};
    // One handle serves all requests of all iterations, which lets libcurl keep its connection
    // open instead of connecting again for each page.
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<RawPullStore>();
        state.ResumeTiming();
        for (const auto& [route, key] : routes) {
            // The token is declared inside the route loop so that each route starts from its first
            // page and never continues with another route's token.
            std::optional<std::string> token;
            for (bool more = true; more;) {
                // The first request of a route sends an empty object and later ones the token of
                // the page before. For the kits, 10,000 in pages of 500, that is one request
                // without a token and 19 with one.
                const nlohmann::json params = token ? nlohmann::json{{"token", *token}} : nlohmann::json::object();
                const std::optional<nlohmann::json> page = plimo::bench::bareSignedGet(curl, session, route, params);
                if (!page) {
                    state.SkipWithError("a bare request failed");
                    return;
                }
                const nlohmann::json& result = *page;
                raw->apply(key, result.at(key));
                // The token is read from the last page too, so the reply must carry it as a string
                // even when has_more is false and ends the loop.
                token = result.at("token").get<std::string>();
                more = result.at("has_more").get<bool>();
            }
        }
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(state.iterations() * kPullKits * (kVersionsPerKit + 1));
}
BENCHMARK(BM_RawFirstPull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
