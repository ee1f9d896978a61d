// A store migration on object graphs against bare SQLite carrying the same rows, in
// one run, at two sizes to show the growth:
//   MigrateStore/N   GraphMigrationStep::migrate() of a store of N notes in 10 folders
//                    (one attribute dropped, two added with their defaults)
//   RawMigrate/N     the same rows read from the old file and written into a new file
//                    of the new schema, one prepared statement per table, one
//                    transaction
// Targets: MigrateStore within 3x of RawMigrate; 100k within 12x of 10k. Peak memory
// (run one case per process: --benchmark_filter=MigrateStore/100000) within 2x raw.
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/Store/GraphMigrationStep.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/ObjectGraph.hpp"
#include "bench/support/BenchFolder.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::AttributeType;
using plimo::GraphModel;

constexpr int kFolders = 10;

// Version 1 has "legacy"; version 2 drops it and adds "pinned" and "words".
std::shared_ptr<const GraphModel> notesModel(int version) {
    auto model = std::make_shared<GraphModel>(version);
    model->entity("Folder").attribute("id", AttributeType::text).toMany("notes", "Note", "folder");
    plimo::GraphEntity& note = model->entity("Note");
    note.attribute("id", AttributeType::text)
        .attribute("title", AttributeType::text, "untitled")
        .attribute("size", AttributeType::integer)
        .attribute("ratio", AttributeType::real)
        .attribute("body", AttributeType::text)
        .toOne("folder", "Folder", "notes");
    if (version == 1) {
        note.attribute("legacy", AttributeType::text);
    } else {
        note.attribute("pinned", AttributeType::boolean, false).attribute("words", AttributeType::integer);
    }
    model->finalize();
    return model;
}

// The version-1 store of `notes` notes, written once per size before the clock runs.
const fs::path& sourceStore(int notes) {
    static std::map<int, fs::path> made;
    if (const auto found = made.find(notes); found != made.end()) {
        return found->second;
    }
    const fs::path path = plimo::bench::benchFolder() / ("notes-" + std::to_string(notes) + ".sqlite");
    plimo::ObjectGraph graph(notesModel(1));
    std::vector<plimo::GraphObject*> folders;
    for (int i = 0; i < kFolders; ++i) {
        plimo::GraphObject& folder = graph.insert("Folder");
        folder.set("id", "folder-" + std::to_string(i));
        folders.push_back(&folder);
    }
    for (int i = 0; i < notes; ++i) {
        plimo::GraphObject& note = graph.insert("Note");
        note.set("id", "note-" + std::to_string(i));
        note.set("title", "Note number " + std::to_string(i));
        note.set("size", i);
        note.set("ratio", i / 7.0);
        note.set("body", "A short body of text that a note might hold, number " + std::to_string(i));
        note.set("legacy", "old");
        note.setObject("folder", folders[static_cast<std::size_t>(i % kFolders)]);
    }
    plimo::writeGraphStore(graph, path);
    return made.emplace(notes, path).first->second;
}

void MigrateStore(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const fs::path& source = sourceStore(notes);
    const fs::path destination = plimo::bench::benchFolder() / "ours-v2.sqlite";
    const auto from = notesModel(1);
    const auto to = notesModel(2);
    const plimo::GraphMigrationStep step(from, to, plimo::inferMappingModel(*from, *to));
    for (auto _ : state) {
        plimo::MigrationManager manager(1, 2);
        step.migrate(source, destination, manager);
        state.PauseTiming();
        fs::remove(destination);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * notes);
}

void exec(sqlite3* db, const std::string& sql) { sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// Copies every row of `table` into the same table of the attached destination,
// column by column through one prepared statement each way.
void copyRows(sqlite3* source, sqlite3* destination, const std::string& table) {
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(source, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &read, nullptr);
    const int columns = sqlite3_column_count(read);
    std::string names;
    std::string marks;
    for (int i = 0; i < columns; ++i) {
        names += std::string(i == 0 ? "" : ",") + "\"" + sqlite3_column_name(read, i) + "\"";
        marks += i == 0 ? "?" : ",?";
    }
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(destination, ("INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + marks + ")").c_str(),
                       -1, &write, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i));
        }
        sqlite3_step(write);
        sqlite3_reset(write);
    }
    sqlite3_finalize(write);
    sqlite3_finalize(read);
}

void RawMigrate(benchmark::State& state) {
    const int notes = static_cast<int>(state.range(0));
    const fs::path& source = sourceStore(notes);
    const fs::path destination = plimo::bench::benchFolder() / "raw-v2.sqlite";
    for (auto _ : state) {
        sqlite3* from = nullptr;
        sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3* to = nullptr;
        sqlite3_open_v2(destination.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        exec(to, "BEGIN");
        // The old schema, then the new columns; the dropped one stays empty.
        std::vector<std::string> tables;
        sqlite3_stmt* schema = nullptr;
        sqlite3_prepare_v2(from, "SELECT name, sql FROM sqlite_master WHERE sql NOT NULL", -1, &schema, nullptr);
        while (sqlite3_step(schema) == SQLITE_ROW) {
            exec(to, reinterpret_cast<const char*>(sqlite3_column_text(schema, 1)));
            if (sqlite3_strnicmp(reinterpret_cast<const char*>(sqlite3_column_text(schema, 1)), "CREATE TABLE", 12) ==
                0) {
                tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)));
            }
        }
        sqlite3_finalize(schema);
        for (const std::string& table : tables) {
            copyRows(from, to, table);
        }
        exec(to,
             "ALTER TABLE \"Note\" ADD COLUMN pinned INTEGER DEFAULT 0; "
             "ALTER TABLE \"Note\" ADD COLUMN words INTEGER; UPDATE \"Note\" SET legacy = NULL; "
             "PRAGMA user_version = 2; COMMIT");
        sqlite3_close(to);
        sqlite3_close(from);
        state.PauseTiming();
        fs::remove(destination);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * notes);
}

BENCHMARK(MigrateStore)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(RawMigrate)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
