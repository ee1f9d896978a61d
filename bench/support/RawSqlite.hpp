// The bare sqlite3 side of the store benchmarks: files opened with the store's own
// settings, texts bound as the store binds them. Header-only, for bench/ programs.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Platform/Store/PersistentStore.hpp"

namespace plimo::bench {

// Gives a bare connection the settings of the store's own connections (syncing,
// page cache, checkpoints), so that a twin works on its file as the store does.
inline void applyStoreSettings(sqlite3* db) {
    if (sqlite3_exec(db, plimo::PersistentStore::contextConnectionSettings(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// Opens an existing store file read-write with the store's connection settings.
inline sqlite3* openRaw(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    applyStoreSettings(db);
    return db;
}

// Removes a store file with its write-ahead log and shared-memory companions.
inline void removeStoreFiles(const std::filesystem::path& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(path.string() + suffix);
    }
}

// Binds a text that outlives the statement's next step, without a copy.
inline void bindStableText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds a copy of a text that may go before the statement runs.
inline void bindCopiedText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Runs `sql`, throwing sqlite's message when it fails.
inline void execChecked(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// A new database file at `path` (what was there goes first) for a twin with a
// schema of its own, in the store's journal mode and with its connection settings.
inline sqlite3* createRawFile(const std::filesystem::path& path) {
    removeStoreFiles(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    execChecked(db, "PRAGMA journal_mode=WAL");
    applyStoreSettings(db);
    return db;
}

// Prepares `sql`, throwing sqlite's message when it fails.
inline sqlite3_stmt* prepareChecked(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    return statement;
}

// Runs a statement that returns no rows and resets it for the next run, throwing
// sqlite's message when it fails.
inline void stepChecked(sqlite3* db, sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_reset(statement);
}

// Steps `statement` to its end, appending each row's columns as text (none as ""),
// the way a bare reader hands rows over; the statement is left for a reset.
inline void appendRowsAsText(sqlite3_stmt* statement, std::vector<std::vector<std::string>>& rows) {
    const int count = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(count));
        for (int c = 0; c < count; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
}

}  // namespace plimo::bench
