// Small model versions of our own for migration tests: "DataModel 18" and "DataModel
// 19" hold notes in a table of their own (19 adds a title); the step to 20 turns
// each note into an "AppState" Meta row of the current model ("note-" + its number
// → its body). Stores are written and read through raw sqlite3, version 20 through
// the store layer, so a test checks what each step carried over in one line.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/MigrationStep.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

#include "tests/support/FileSizeLimit.hpp"

namespace plimo::test {

namespace fs = std::filesystem;

// Runs `sql` on the database at `path` (created when missing); throws on failure.
inline void runSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    int result = sqlite3_open(path.c_str(), &db);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    const std::string message = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    if (result != SQLITE_OK) {
        throw std::runtime_error("SQL failed on " + path.string() + ": " + message);
    }
}

// The single-column rows of `query` on the database at `path`, as texts. Opened
// for writing (never created), so that closing leaves no log beside the file.
inline std::vector<std::string> queryTexts(const fs::path& path, const std::string& query) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return rows;
}

inline int fileVersion(const fs::path& path) { return PersistentStore::modelVersionOfFile(path).value_or(-1); }

inline std::string integrity(const fs::path& path) {
    const auto rows = queryTexts(path, "PRAGMA integrity_check");
    return rows.empty() ? "unreadable" : rows.front();
}

// The body of note `n`: long enough that a few thousand notes take a moment to copy.
inline std::string noteBody(int n) { return "note " + std::to_string(n) + " " + std::string(400, 'a' + n % 26); }

// Writes a store of test version 18 or 19 holding notes 1...count, in the WAL journal.
inline void writeNotesStore(const fs::path& path, int version, int count) {
    std::string sql = "PRAGMA journal_mode=WAL; BEGIN; CREATE TABLE Note (pk INTEGER PRIMARY KEY, body TEXT" +
                      std::string(version >= 19 ? ", title TEXT" : "") + ");";
    for (int n = 1; n <= count; ++n) {
        sql += "INSERT INTO Note (pk, body) VALUES (" + std::to_string(n) + ", '" + noteBody(n) + "');";
    }
    sql += "PRAGMA user_version = " + std::to_string(version) + "; COMMIT;";
    runSql(path, sql);
}

// The note bodies a store holds, in note order, whatever its version.
inline std::vector<std::string> notesOf(const fs::path& path) {
    if (fileVersion(path) == kCurrentModelVersion) {
        return queryTexts(path,
                          "SELECT \"value\" FROM \"Meta\" WHERE \"group\" = 'AppState' AND \"key\" LIKE 'note-%' "
                          "ORDER BY CAST(substr(\"key\", 6) AS INTEGER)");
    }
    return queryTexts(path, "SELECT body FROM Note ORDER BY pk");
}

inline std::vector<std::string> expectedNotes(int count) {
    std::vector<std::string> notes;
    for (int n = 1; n <= count; ++n) {
        notes.push_back(noteBody(n));
    }
    return notes;
}

// The step of the test versions to the next one. `failure` makes it fail the way
// a real step can.
class NoteStep : public MigrationStep {
public:
    enum class Failure { none, throws, fullDisk, unwritableDestination };

    explicit NoteStep(Failure failure = Failure::none) : failure_(failure) {}

    void migrate(const fs::path& source, const fs::path& destination, MigrationManager& manager) const override {
        const std::string* user = manager.userInfoValue<std::string>("userID");
        if (user == nullptr || user->empty()) {
            throw std::runtime_error("no userID in the user info");
        }
        if (failure_ == Failure::unwritableDestination) {
            fs::create_directories(destination);  // nothing can be written under the store's name
        }
        std::unique_ptr<FileSizeLimit> limit;
        if (failure_ == Failure::fullDisk) {
            limit = std::make_unique<FileSizeLimit>(64 * 1024);
        }
        const auto bodies = notesOf(source);
        if (manager.destinationVersion() == kCurrentModelVersion) {
            writeCurrent(destination, bodies);
        } else {
            std::string sql = "BEGIN; CREATE TABLE Note (pk INTEGER PRIMARY KEY, body TEXT, title TEXT);";
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                const std::string n = std::to_string(i + 1);
                sql += "INSERT INTO Note VALUES (" + n + ", '" + bodies[i] + "', 'title " + n + "');";
            }
            sql += "PRAGMA user_version = " + std::to_string(manager.destinationVersion()) + "; COMMIT;";
            runSql(destination, sql);
        }
        if (failure_ == Failure::throws) {
            throw std::runtime_error("the step gave up");
        }
    }

private:
    static void writeCurrent(const fs::path& destination, const std::vector<std::string>& bodies) {
        auto store = PersistentStore::open(currentModel(), destination);
        auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::privateQueue, "NoteStep");
        context->performAndWait([&] {
            for (std::size_t i = 0; i < bodies.size(); ++i) {
                auto row = context->insertNewObject<Meta>(Meta::entityName);
                row->setGroup("AppState");
                row->setKey("note-" + std::to_string(i + 1));
                row->setValue(bodies[i]);
            }
            context->save();
        });
        // The inserts scheduled a processing block on the context's queue, which holds
        // the context (and its connection to `destination`) while it runs: on a loaded
        // machine it could still run once the step has returned, and the driver rightly
        // refuses to replace the store with a file still in use. It has run once this
        // later block has.
        context->performAndWait([] {});
    }

    const Failure failure_;
};

// Registers test versions 18 and 19 with the shared manager, and the note steps
// 18 → 19 → 20, while it lives.
class TestModelVersions {
public:
    explicit TestModelVersions(std::string name18 = "DataModel 18") : name18_(std::move(name18)) {
        auto& manager = SessionManager::sharedManager();
        manager.modelVersionRegistry().add({name18_, 18, [] { return nullptr; }});
        manager.modelVersionRegistry().add({"DataModel 19", 19, [] { return nullptr; }});
        setStep(18, std::make_shared<NoteStep>());
        setStep(19, std::make_shared<NoteStep>());
    }
    ~TestModelVersions() {
        auto& manager = SessionManager::sharedManager();
        manager.modelVersionRegistry().remove(name18_);
        manager.modelVersionRegistry().remove("DataModel 19");
        manager.migrationSteps().remove(18, 19);
        manager.migrationSteps().remove(19, 20);
        manager.migrationSteps().setInferrer({});
    }
    TestModelVersions(const TestModelVersions&) = delete;
    TestModelVersions& operator=(const TestModelVersions&) = delete;

    // Replaces the step from `from` to the next version (nullptr: none).
    static void setStep(int from, std::shared_ptr<const MigrationStep> step) {
        auto& steps = SessionManager::sharedManager().migrationSteps();
        if (step) {
            steps.add(from, from + 1, std::move(step));
        } else {
            steps.remove(from, from + 1);
        }
    }

private:
    const std::string name18_;
};

}  // namespace plimo::test
