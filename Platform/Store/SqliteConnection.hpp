// One SQLite connection with a cache of prepared statements: the store's only
// contact with the sqlite3 C API. Used by one context (or the store itself) at a
// time; not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/Value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace plimo {

// Beside a store file ("user_1.sqlite-damaged"): a connection that may write the
// store met damage in it, so the next check of its contents reads every page.
inline constexpr const char* kStoreDamageMarkerSuffix = "-damaged";

class SqliteConnection {
public:
    class Statement;

    // Opens `uri` (a file name or an SQLite URI) read-write, creating the file when
    // `create` is set. Throws StoreError(cannotOpen) when it cannot. Every
    // connection waits up to `busyTimeoutMilliseconds` for a lock held by another
    // connection and knows the folding function of text searches.
    SqliteConnection(const std::string& uri, bool create, int busyTimeoutMilliseconds);
    ~SqliteConnection();

    // Sets SQLite up for this process, once, before anything of ours opens a
    // database: without memory statistics, which SQLite keeps under one lock that
    // every allocation of every connection takes, so connections reading side by
    // side would wait for each other there. Nothing here reads them. Has no effect
    // when something else in the process used SQLite first. Any thread.
    static void prepareLibrary();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return db_; }

    // Runs one or more statements without results. Throws StoreError on failure.
    void execute(const std::string& sql);
    // Runs one statement without results through the statement cache, so that one run
    // often (BEGIN, COMMIT) is parsed once. Throws as execute() does.
    void executeCached(const std::string& sql);

    // The statement for `sql`, prepared once and then reused. The returned object
    // resets the statement when it goes away. Throws StoreError when `sql` does not
    // compile.
    Statement prepare(const std::string& sql);

    int changes() const;
    bool inTransaction() const;

    // Throws the StoreError that SQLite's result `code` stands for. Damage (a corrupt
    // page, a file that is no database) met by a connection that may write its file
    // also leaves the damage marker beside that file.
    [[noreturn]] void fail(std::string_view what, int code) const;

private:
    struct CachedStatement {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
    };

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, CachedStatement> cache_;
};

// A prepared statement in use; move-only. Bound texts and bytes must stay alive and
// unchanged until the statement is done with (the values are not copied).
class SqliteConnection::Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    // Binds parameter `index` (from 1). Maps are written as JSON, dates as
    // microseconds, object IDs as their row key, Booleans as 0 or 1.
    void bind(int index, const Value& value);
    void bindInt64(int index, std::int64_t value);
    void bindText(int index, std::string_view text);
    void bindNull(int index);

    // Advances: true when a row is ready, false when done. Throws StoreError.
    bool step();
    // Runs the statement to its end, for statements without rows.
    void run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string_view text(int column) const;
    // The column read as a value of `type`; NULL reads as null.
    Value value(int column, AttributeType type) const;
    // The same for a column known not to be NULL (isNull() said so), without asking again.
    Value presentValue(int column, AttributeType type) const;

private:
    friend class SqliteConnection;
    // `inUse` is the cache entry's flag, cleared when done; nullptr for a private statement.
    Statement(SqliteConnection* connection, sqlite3_stmt* statement, bool* inUse);

    SqliteConnection* connection_;
    sqlite3_stmt* statement_;
    bool* inUse_;
    std::vector<std::unique_ptr<std::string>> ownedTexts_;  // JSON of bound maps
};

}  // namespace plimo
