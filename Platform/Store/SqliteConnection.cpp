/*
 * Opens an SQLite database, lends out prepared statements from a cache keyed by their SQL text,
 * and turns failed SQLite results into StoreError. A caller prepares a statement, binds its
 * parameters, steps it and reads the columns of the current row; when the Statement object dies,
 * the compiled statement goes back to the cache or, if private, is finalized. Statement objects
 * point into both the connection and its cache, so they must be gone before the connection is
 * destroyed. Failures reported through fail() are sorted there by result code, and that is also
 * where damage leaves its marker.
 */
#include "Platform/Store/SqliteConnection.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "Platform/Store/StoreError.hpp"
#include "Platform/Store/TextFolding.hpp"

namespace plimo {
namespace {

// plimo_fold(text, flags): the folding of text searches (flags: 1 case, 2 diacritics).
void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its size: fetching may convert the argument to UTF-8, and the
    // byte count then describes the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    const int size = sqlite3_value_bytes(arguments[0]);
    const int flags = sqlite3_value_int(arguments[1]);
    const std::string folded =
        foldText(std::string_view(text, static_cast<std::size_t>(size)), (flags & 1) != 0, (flags & 2) != 0);
    // SQLITE_TRANSIENT makes SQLite copy the result, since the folded string dies when this
    // function returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// Keeping the cache bounded: predicates with long IN lists make many texts.
constexpr std::size_t kMaxCachedStatements = 200;

}  // namespace

void SqliteConnection::prepareLibrary() {
    // A static local is initialized once even when several threads arrive together; the others
    // wait until it is done. The configuration has to precede sqlite3_initialize().
    static const bool prepared = [] {
        // Refused (and harmless) once the library has started.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    (void)prepared;
}

SqliteConnection::SqliteConnection(const std::string& uri, bool create, int busyTimeoutMilliseconds) {
    prepareLibrary();
    // NOMUTEX leaves the connection without a lock of its own, so its users must not call it from
    // two threads at once.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int result = sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message is copied from
        // it first, then the handle is closed here, because the destructor does not run for a
        // constructor that throws.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError(StoreError::Code::cannotOpen, "Cannot open store: " + message, result);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMilliseconds);
    sqlite3_create_function_v2(db_, "plimo_fold", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               foldFunction, nullptr, nullptr, nullptr);
}

SqliteConnection::~SqliteConnection() {
    // Statements are finalized before the close: sqlite3_close_v2() keeps a connection alive in
    // the background while it still has unfinalized ones.
    for (auto& [sql, cached] : cache_) {
        sqlite3_finalize(cached.statement);
    }
    sqlite3_close_v2(db_);
}

namespace {

// Leaves the damage marker beside the store file `file` (none for a database in
// memory). Best effort: a marker that cannot be made only loses the early check.
void markStoreDamaged(const char* file) {
    // SQLite gives an empty file name for an in-memory or temporary database.
    if (file == nullptr || *file == '\0') {
        return;
    }
    const std::string marker = std::string(file) + kStoreDamageMarkerSuffix;
    // Without O_EXCL a marker that already exists is simply opened, so repeated damage is no
    // error. Nothing is written: the file's existence is the message. O_NOFOLLOW makes the open
    // fail on a symbolic link.
    const int created = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (created >= 0) {
        ::close(created);
    }
}

}  // namespace

void SqliteConnection::fail(std::string_view what, int code) const {
    // SQLite says "disk I/O error" for every failed write; the system's error number
    // tells a full disk from a broken one. SQLite records it only for failures inside
    // a statement, not for those of the commit that ends it; errno, which SQLite never
    // clears, still holds it then (read first, before any other call).
    const int lastErrno = errno;
    int systemError = db_ ? sqlite3_system_errno(db_) : 0;
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR. For other kinds of failure errno may be left over from unrelated
    // work, so it is not used.
    if (systemError == 0 && ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_FULL)) {
        systemError = lastErrno;
    }
    std::string message = std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    if (systemError != 0) {
        message += std::string(" (") + std::strerror(systemError) + ")";
    }
    // Only 0 means writable here: sqlite3_db_readonly() gives 1 for a read-only database and -1
    // for an unknown name.
    if (((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) && db_ != nullptr &&
        sqlite3_db_readonly(db_, "main") == 0) {
        markStoreDamaged(sqlite3_db_filename(db_, "main"));
    }
    // Grouped by primary code, with the extended code kept in the error. SQLITE_BUSY_SNAPSHOT
    // (517) has the low byte 5 and so becomes busy. Of the two damage codes, NOTADB becomes
    // cannotOpen while CORRUPT falls to the default.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT: throw StoreError(StoreError::Code::constraint, message, code, {}, systemError);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: throw StoreError(StoreError::Code::busy, message, code, {}, systemError);
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN: throw StoreError(StoreError::Code::cannotOpen, message, code, {}, systemError);
    default: throw StoreError(StoreError::Code::sqlite, message, code, {}, systemError);
    }
}

// sqlite3_exec() stops at the first statement that fails; earlier ones in the text keep their
// effect unless a surrounding transaction is rolled back.
void SqliteConnection::execute(const std::string& sql) {
    const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        fail("SQL failed", sqlite3_extended_errcode(db_));
    }
}

// Steps once, and a row is accepted and ignored. On failure the error is read while the statement
// is still alive, before its destructor resets it.
void SqliteConnection::executeCached(const std::string& sql) {
    Statement statement = prepare(sql);
    const int result = sqlite3_step(statement.statement_);
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        fail("SQL failed", sqlite3_extended_errcode(db_));
    }
}

// Three outcomes: an idle cached statement is marked in use and lent; a text whose cached
// statement is busy gets a private one; a new text is compiled and cached.
SqliteConnection::Statement SqliteConnection::prepare(const std::string& sql) {
    auto found = cache_.find(sql);
    if (found != cache_.end() && !found->second.inUse) {
        found->second.inUse = true;
        return Statement(this, found->second.statement, &found->second.inUse);
    }
    sqlite3_stmt* statement = nullptr;
    const int result = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail("Cannot prepare " + sql, sqlite3_extended_errcode(db_));
    }
    if (found != cache_.end()) {
        // The cached copy is busy (a nested use of the same query): this one is private.
        return Statement(this, statement, nullptr);
    }
    // A full cache drops every idle statement at once and keeps those in use. With 200 entries and
    // 3 in use, 3 stay and the new one makes 4; with all 200 in use, it grows to 201.
    if (cache_.size() >= kMaxCachedStatements) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->second.inUse) {
                ++it;
            } else {
                sqlite3_finalize(it->second.statement);
                it = cache_.erase(it);
            }
        }
    }
    // The Statement keeps a pointer to this entry's flag. That stays valid because unordered_map
    // does not move its elements when it rehashes, and the eviction above skips entries in use.
    auto& entry = cache_.emplace(sql, CachedStatement{statement, true}).first->second;
    return Statement(this, statement, &entry.inUse);
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE, so it must be read before the
// next one runs.
int SqliteConnection::changes() const { return sqlite3_changes(db_); }

// Autocommit is off between BEGIN and the end of the transaction. SQLite rolls back by itself
// after some errors, and this then turns false without a ROLLBACK.
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

SqliteConnection::Statement::Statement(SqliteConnection* connection, sqlite3_stmt* statement, bool* inUse)
    : connection_(connection), statement_(statement), inUse_(inUse) {}

SqliteConnection::Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_),
      statement_(other.statement_),
      inUse_(other.inUse_),
      ownedTexts_(std::move(other.ownedTexts_)) {
    // A null statement marks the moved-from object, whose destructor then leaves the cache flag
    // alone. The JSON texts keep their addresses, as only their owning pointers move, so existing
    // bindings stay valid.
    other.statement_ = nullptr;
}

SqliteConnection::Statement::~Statement() {
    if (statement_ == nullptr) {
        return;
    }
    if (inUse_ == nullptr) {
        sqlite3_finalize(statement_);
        return;
    }
    // The reset also ends a read still in progress. Bindings are dropped here, before the member
    // ownedTexts_ is destroyed, and the flag is cleared last, once the statement is ready for its
    // next user.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    *inUse_ = false;
}

void SqliteConnection::Statement::reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset() alone keeps the old bindings. Clearing them makes parameters not bound again
    // NULL, and it comes before the JSON texts they point to are freed.
    sqlite3_clear_bindings(statement_);
    ownedTexts_.clear();
}

void SqliteConnection::Statement::bind(int index, const Value& value) {
    int result = SQLITE_OK;
    switch (value.kind()) {
    case Value::Kind::null: result = sqlite3_bind_null(statement_, index); break;
    case Value::Kind::boolean: result = sqlite3_bind_int64(statement_, index, *value.boolean() ? 1 : 0); break;
    case Value::Kind::integer: result = sqlite3_bind_int64(statement_, index, *value.integer()); break;
    case Value::Kind::real: result = sqlite3_bind_double(statement_, index, *value.real()); break;
    case Value::Kind::text:
        // SQLITE_STATIC hands SQLite a pointer into the caller's value, not a copy.
        result = sqlite3_bind_text64(statement_, index, value.text()->data(), value.text()->size(), SQLITE_STATIC,
                                     SQLITE_UTF8);
        break;
    case Value::Kind::date: result = sqlite3_bind_int64(statement_, index, toMicroseconds(*value.date())); break;
    case Value::Kind::binary:
        // A zero-length blob with a null pointer would bind NULL: empty bytes stay bytes.
        result = value.binary()->empty() ? sqlite3_bind_zeroblob(statement_, index, 0)
                                         : sqlite3_bind_blob64(statement_, index, value.binary()->data(),
                                                               value.binary()->size(), SQLITE_STATIC);
        break;
    case Value::Kind::stringMap: {
        // The JSON exists only here, so the statement owns it. Each string has its own allocation
        // because a short one stores its characters inside itself, and growth of the vector would
        // otherwise move them under SQLite.
        auto json = std::make_unique<std::string>(nlohmann::json(*value.stringMap()).dump());
        result = sqlite3_bind_text64(statement_, index, json->data(), json->size(), SQLITE_STATIC, SQLITE_UTF8);
        ownedTexts_.push_back(std::move(json));
        break;
    }
    case Value::Kind::objectID: result = sqlite3_bind_int64(statement_, index, value.objectID()->key()); break;
    }
    if (result != SQLITE_OK) {
        connection_->fail("Cannot bind a parameter", result);
    }
}

void SqliteConnection::Statement::bindInt64(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
}

// A view whose data() is null binds NULL, while a view of an empty string binds empty text.
void SqliteConnection::Statement::bindText(int index, std::string_view text) {
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void SqliteConnection::Statement::bindNull(int index) { sqlite3_bind_null(statement_, index); }

bool SqliteConnection::Statement::step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    connection_->fail("SQL step failed", sqlite3_extended_errcode(connection_->db_));
}

void SqliteConnection::Statement::run() {
    // Rows, if there are some, are passed over unread; a failure leaves the loop as the exception
    // from step().
    while (step()) {
    }
}

bool SqliteConnection::Statement::isNull(int column) const {
    // To be asked before the column is read in another type, since SQLite's answer is undefined
    // after a conversion.
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// NULL reads as 0 here, so a caller that must tell them apart asks isNull() first.
std::int64_t SqliteConnection::Statement::int64(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteConnection::Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string_view SqliteConnection::Statement::text(int column) const {
    // Text before size, as in foldFunction(). The view points into SQLite's memory and lasts at
    // most until the next step or reset; NULL and empty text both give an empty view.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

Value SqliteConnection::Statement::value(int column, AttributeType type) const {
    if (isNull(column)) {
        return {};
    }
    return presentValue(column, type);
}

Value SqliteConnection::Statement::presentValue(int column, AttributeType type) const {
    switch (type) {
    // Copied into a string of its own, so the value outlives the row.
    case AttributeType::text: return Value(std::string(text(column)));
    case AttributeType::integer: return Value(sqlite3_column_int64(statement_, column));
    case AttributeType::real: return Value(sqlite3_column_double(statement_, column));
    case AttributeType::boolean: return Value(sqlite3_column_int64(statement_, column) != 0);
    case AttributeType::date: return Value(dateFromMicroseconds(sqlite3_column_int64(statement_, column)));
    case AttributeType::binary: {
        // An empty blob comes back as a null pointer with size 0, which makes an empty range and
        // so an empty Binary.
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        return Value(Binary(data, data + size));
    }
    case AttributeType::stringMap: {
        // A map that no longer parses reads as absent rather than failing the fetch.
        const nlohmann::json json = nlohmann::json::parse(text(column), nullptr, false);
        // With exceptions turned off, a failed parse yields a discarded value, which is no object
        // either; arrays and plain numbers end here too.
        if (!json.is_object()) {
            return {};
        }
        StringMap map;
        for (const auto& [key, entry] : json.items()) {
            // Entries that are not strings are skipped: {"a":"x","b":1} gives a map holding only
            // "a".
            if (entry.is_string()) {
                map.emplace(key, entry.get<std::string>());
            }
        }
        return Value(std::move(map));
    }
    }
    return {};
}

}  // namespace plimo
