// Applying a page of the kit pull against the same work done with the bare
// libraries, in one run:
//   StoreApplyKitPage  the JSON text of 500 kit objects, each with its user access
//                      and 10 version objects, read and applied with the kit
//                      reader to a fresh store, then saved (target: within 3x);
//                      also 2,000 kits, whose ratio stays within 1.2x of the 500's
//   RawApplyKitPage    the same text parsed with nlohmann-json and written with
//                      sqlite3 prepared statements: each kit and version looked up
//                      by its key, then inserted, in one transaction
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace {

// Two page sizes: the ratio to raw at the large one must stay near the small one's.
constexpr int kKits = 500;
constexpr int kLargeKits = 2'000;
constexpr int kVersionsPerKit = 10;

std::string makePage(int kits) {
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

const std::string& pageText(std::int64_t kits) {
    static const std::string small = makePage(kKits);
    static const std::string large = makePage(kLargeKits);
    return kits == kKits ? small : large;
}

void BM_StoreApplyKitPage(benchmark::State& state) {
    const std::string& text = pageText(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto stack = plimo::ManagedObjectContext::make({}, plimo::ManagedObjectContext::StoreType::inMemory,
                                                       plimo::currentModel());
        auto session = std::make_shared<plimo::Session>("42", std::nullopt, stack);
        plimo::Session::setCurrent(session);
        plimo::ObjectContext& context = *stack->mainContext();
        plimo::Account::insertOrUpdate({{"id", "42"}}, &context);
        plimo::Scope::insertOrUpdate({{"uuid", "S1"}, {"id", "S1"}}, &context);
        context.save();
        state.ResumeTiming();

        for (const nlohmann::json& kit : plimo::readJSON(text)) {
            plimo::ScopeKit::insertOrUpdate(kit, &context, false);
        }
        context.save();

        state.PauseTiming();
        plimo::Session::setCurrent(nullptr);
        session.reset();
        stack.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * (kVersionsPerKit + 1));
}
BENCHMARK(BM_StoreApplyKitPage)
    ->Arg(kKits)
    ->Arg(kLargeKits)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The bare twin: one prepared statement per step, bound parameters, one transaction.
class RawStore {
public:
    RawStore() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) {
            throw std::runtime_error("sqlite3_open");
        }
        exec(
            "CREATE TABLE kit(pk INTEGER PRIMARY KEY, scope TEXT, kitID TEXT, name TEXT, status TEXT, "
            "useVersion INTEGER, media TEXT, invites INTEGER, members INTEGER, accessRole TEXT, "
            "accessStatus TEXT, permissions TEXT, favorite INTEGER, accessUpdatedAt INTEGER, syncError INTEGER)");
        exec("CREATE INDEX kit_key ON kit(scope, kitID)");
        exec(
            "CREATE TABLE version(pk INTEGER PRIMARY KEY, kitID TEXT, versionNumber INTEGER, scopeID TEXT, "
            "status TEXT, identifier TEXT, storeStatus TEXT, notes TEXT, createdBy TEXT, size INTEGER, "
            "groups INTEGER, assets INTEGER, createdAt TEXT, updatedAt TEXT, lastSync INTEGER, hasUpdates INTEGER)");
        exec("CREATE INDEX version_key ON version(kitID, versionNumber)");
        findKit_ = prepare("SELECT pk FROM kit WHERE scope = ? AND kitID = ?");
        insertKit_ = prepare(
            "INSERT INTO kit(scope, kitID, name, status, useVersion, media, invites, members, accessRole, "
            "accessStatus, permissions, favorite, accessUpdatedAt, syncError) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0)");
        findVersion_ = prepare("SELECT pk FROM version WHERE kitID = ? AND versionNumber = ?");
        insertVersion_ = prepare(
            "INSERT INTO version(kitID, versionNumber, scopeID, status, identifier, storeStatus, notes, createdBy, "
            "size, groups, assets, createdAt, updatedAt, lastSync, hasUpdates) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)");
    }
    ~RawStore() {
        for (sqlite3_stmt* statement : {findKit_, insertKit_, findVersion_, insertVersion_}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db_);
    }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    void apply(const std::string& text) {
        const nlohmann::json page = nlohmann::json::parse(text);
        exec("BEGIN");
        for (const nlohmann::json& kit : page) {
            const std::string scope = kit.at("space_id").get<std::string>();
            const std::string kitID = kit.at("kit_uuid").get<std::string>();
            bindText(findKit_, 1, scope);
            bindText(findKit_, 2, kitID);
            const bool found = sqlite3_step(findKit_) == SQLITE_ROW;
            sqlite3_reset(findKit_);
            if (!found) {
                const nlohmann::json& access = kit.at("access");
                bindText(insertKit_, 1, scope);
                bindText(insertKit_, 2, kitID);
                bindText(insertKit_, 3, kit.at("name").get<std::string>());
                bindText(insertKit_, 4, kit.at("status").get<std::string>());
                sqlite3_bind_int64(insertKit_, 5, kit.at("use_version").get<std::int64_t>());
                bindText(insertKit_, 6, kit.at("images").dump());
                sqlite3_bind_int64(insertKit_, 7, kit.at("counts").at("invites").get<std::int64_t>());
                sqlite3_bind_int64(insertKit_, 8, kit.at("counts").at("members").get<std::int64_t>());
                bindText(insertKit_, 9, access.at("role").get<std::string>());
                bindText(insertKit_, 10, access.at("status").get<std::string>());
                std::string permissions;
                for (const auto& word : access.at("permissions")) {
                    permissions += (permissions.empty() ? "" : ",") + word.get<std::string>();
                }
                bindText(insertKit_, 11, permissions);
                sqlite3_bind_int(insertKit_, 12, access.at("is_favorite").get<bool>() ? 1 : 0);
                step(insertKit_);
            }
            for (const nlohmann::json& version : kit.at("versions")) {
                const std::int64_t number = version.at("version").get<std::int64_t>();
                bindText(findVersion_, 1, kitID);
                sqlite3_bind_int64(findVersion_, 2, number);
                const bool versionFound = sqlite3_step(findVersion_) == SQLITE_ROW;
                sqlite3_reset(findVersion_);
                if (versionFound) {
                    continue;
                }
                bindText(insertVersion_, 1, kitID);
                sqlite3_bind_int64(insertVersion_, 2, number);
                bindText(insertVersion_, 3, version.at("space_id").get<std::string>());
                bindText(insertVersion_, 4, version.at("status").get<std::string>());
                bindText(insertVersion_, 5, version.at("version_identifier").get<std::string>());
                bindText(insertVersion_, 6, version.at("store_status").get<std::string>());
                bindText(insertVersion_, 7, version.at("notes").get<std::string>());
                bindText(insertVersion_, 8, version.at("creator_id").get<std::string>());
                const nlohmann::json& counts = version.at("counts");
                sqlite3_bind_int64(insertVersion_, 9, counts.at("filesize").get<std::int64_t>());
                sqlite3_bind_int64(insertVersion_, 10, counts.at("groups").get<std::int64_t>());
                sqlite3_bind_int64(insertVersion_, 11, counts.at("assets").get<std::int64_t>());
                bindText(insertVersion_, 12, version.at("date_added").get<std::string>());
                bindText(insertVersion_, 13, version.at("date_updated").get<std::string>());
                step(insertVersion_);
            }
        }
        exec("COMMIT");
    }

private:
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        return statement;
    }
    static void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        sqlite3_reset(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* findKit_ = nullptr;
    sqlite3_stmt* insertKit_ = nullptr;
    sqlite3_stmt* findVersion_ = nullptr;
    sqlite3_stmt* insertVersion_ = nullptr;
};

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
BENCHMARK(BM_RawApplyKitPage)
    ->Arg(kKits)
    ->Arg(kLargeKits)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
