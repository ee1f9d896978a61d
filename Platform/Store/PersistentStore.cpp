#include "Platform/Store/PersistentStore.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "Platform/Crypto/Random.hpp"
#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Store/OpenStoreFiles.hpp"
#include "Platform/Store/SqliteConnection.hpp"
#include "Platform/Store/StoreError.hpp"

namespace plimo {
namespace {

// Long enough for another process's checkpoint or save; a save that still cannot
// get the lock fails with StoreError(busy) and keeps its changes.
constexpr int kBusyTimeoutMilliseconds = 10000;

std::atomic<std::uint64_t> nextStoreIdentifier{1};

// The store files this process has open, each with the number of its stores.
struct OpenFiles {
    Mutex mutex;
    std::map<std::string, int> stores PLIMO_GUARDED_BY(mutex);
};

// Never destroyed: a store held by a static may close after the namespace statics.
OpenFiles& openFiles() {
    static auto* const files = new OpenFiles();
    return *files;
}

// A store file's path as the working directory now makes it, so that a relative path
// keeps naming the same file after the directory changes.
std::filesystem::path absoluteFilePath(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal();
}

// The same file's entry among the open ones, however it is spelt (through a link, or
// relative to another directory).
std::string openFileKey(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absoluteFilePath(path), error);
    return error ? absoluteFilePath(path).string() : canonical.string();
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : separator) + parts[i];
    }
    return text;
}

// Makes the store file at `path` private to its user before SQLite opens it: a
// missing file is created empty with mode 0600 (SQLite would make it 0644, and
// gives its "-wal" and "-shm" the database file's mode), and an existing one, with
// its side files, loses every right of the group and others. A store holds team
// members' addresses and share-link tokens. Failures are left to the open, which
// reports them.
void holdPrivately(const std::filesystem::path& path) {
    const int created = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (created >= 0) {
        ::close(created);
        return;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string part = path.string() + suffix;
        struct stat status {};
        if (::stat(part.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0) {
            ::chmod(part.c_str(), status.st_mode & 0700);
        }
    }
}

// SQLite's word for a file whose pages do not hold what its structure says.
bool isStoreDamage(const StoreError& error) {
    const int primary = error.sqliteCode() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// `error` as the cannotOpen of a damaged file, which callers set aside like a
// foreign one; any other error as it is.
[[noreturn]] void rethrowAsStoreDamage(const StoreError& error) {
    if (isStoreDamage(error)) {
        throw StoreError(StoreError::Code::cannotOpen, std::string("The store file is damaged: ") + error.what(),
                         error.sqliteCode());
    }
    throw error;
}

// The SQLite URI of the file at `path` with `parameters` ("mode=ro"; none when
// empty). What a URI treats specially is percent-encoded, so any file name works.
// An absolute path gets an empty authority ("file://" + "/..."): otherwise a path
// beginning "//" would have its first component read as a host.
std::string storeFileURI(const std::filesystem::path& path, const std::string& parameters) {
    const std::string text = path.string();
    std::string uri = text.starts_with('/') ? "file://" : "file:";
    for (const unsigned char c : text) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            static const char* digits = "0123456789ABCDEF";
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return parameters.empty() ? uri : uri + "?" + parameters;
}

// How a reader opens the store file at `path` without changing it or anything
// beside it. A reader of a WAL file needs its "-shm", which SQLite would create
// (and leave) when it is missing; it is missing only while no connection has the
// store open, and then the file alone holds every commit.
std::string readOnlyStoreParameters(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path.string() + "-shm", error) ? "mode=ro" : "immutable=1";
}

// Removes the temporary copies to `destination` ("<name>.tmp-<process id>", with
// SQLite's journal or log beside each) that processes killed in the middle of a
// copy left beside it.
void removeCopiesOfEndedProcesses(const std::filesystem::path& destination) {
    const std::string prefix = destination.filename().string() + ".tmp-";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(destination.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        const std::string_view writer = rest.substr(0, rest.find('-'));
        const std::string_view side = rest.substr(writer.size());
        if ((side.empty() || side == "-journal" || side == "-wal" || side == "-shm") && processHasEnded(writer)) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

void runBackup(sqlite3* source, const std::filesystem::path& destination) {
    // Copy into a temporary file beside the destination, then rename over it.
    const std::filesystem::path temporary =
        destination.parent_path() / (destination.filename().string() + ".tmp-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    removeCopiesOfEndedProcesses(destination);
    holdPrivately(temporary);
    sqlite3* target = nullptr;
    SqliteConnection::prepareLibrary();
    int result = sqlite3_open_v2(temporary.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(target, kBusyTimeoutMilliseconds);
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (backup == nullptr) {
            result = sqlite3_extended_errcode(target);
        } else {
            do {
                result = sqlite3_backup_step(backup, -1);
                if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
                    sqlite3_sleep(10);
                }
            } while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED);
            const int finish = sqlite3_backup_finish(backup);
            result = result == SQLITE_DONE ? finish : result;
        }
    }
    const std::string message = target ? sqlite3_errmsg(target) : sqlite3_errstr(result);
    // The copy keeps the rollback journal of a plain file: it stands alone, no WAL beside it.
    if (result == SQLITE_OK) {
        result = sqlite3_exec(target, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(target);
    if (result != SQLITE_OK) {
        std::filesystem::remove(temporary, ignored);
        throw StoreError(StoreError::Code::sqlite, "Store copy failed: " + message, result);
    }
    std::filesystem::rename(temporary, destination, ignored);
    if (ignored) {
        std::filesystem::remove(temporary, ignored);
        throw StoreError(StoreError::Code::sqlite, "Store copy could not replace " + destination.string());
    }
}

// Settings of every connection a context works through.
void prepareContextConnection(SqliteConnection& connection) {
    connection.execute(PersistentStore::contextConnectionSettings());
}

}  // namespace

std::string quoteIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

const char* sqlColumnType(AttributeType type) {
    switch (type) {
    case AttributeType::text:
    case AttributeType::stringMap: return "TEXT";
    case AttributeType::integer:
    case AttributeType::boolean:
    case AttributeType::date: return "INTEGER";
    case AttributeType::real: return "REAL";
    case AttributeType::binary: return "BLOB";
    }
    return "";
}

PersistentStore::PersistentStore(std::shared_ptr<const Model> model, std::filesystem::path path, bool inMemory)
    : model_(std::move(model)),
      path_(inMemory ? std::move(path) : absoluteFilePath(path)),
      inMemory_(inMemory),
      identifier_(nextStoreIdentifier.fetch_add(1)),
      openingToken_(randomNonce()) {
    if (!model_ || !model_->isFinalized()) {
        fatal("A store needs a finalised model");
    }
    if (identifier_ > std::numeric_limits<std::uint32_t>::max()) {
        fatal("Too many stores opened in this process for object IDs to tell them apart");
    }
    for (const auto& entity : model_->entities()) {
        EntitySql sql;
        sql.table = quoteIdentifier(entity->name());
        std::vector<std::string> insertColumns = {"\"pk\"", "\"row_version\""};
        std::vector<std::string> selected = {"t0.\"pk\"", "t0.\"row_version\""};
        for (std::size_t slot = 0; slot < entity->slotCount(); ++slot) {
            sql.columns.push_back(quoteIdentifier(entity->slotName(slot)));
            insertColumns.push_back(sql.columns.back());
            selected.push_back("t0." + sql.columns.back());
        }
        sql.selectColumns = joined(selected, ", ");
        std::vector<std::string> placeholders(insertColumns.size(), "?");
        sql.insert = "INSERT INTO " + sql.table + " (" + joined(insertColumns, ", ") + ") VALUES (" +
                     joined(placeholders, ", ") + ")";
        sql.deleteRow = "DELETE FROM " + sql.table + " WHERE \"pk\" = ? AND \"row_version\" = ?";
        sql.selectRow = "SELECT " + sql.selectColumns + " FROM " + sql.table + " t0 WHERE t0.\"pk\" = ?";
        sql_.push_back(std::move(sql));
    }
    // Counted last: the destructor, which uncounts it, runs only for a whole store.
    if (!inMemory_) {
        openFileKey_ = openFileKey(path_);
        OpenFiles& files = openFiles();
        const MutexLock lock(files.mutex);
        ++files.stores[openFileKey_];
    }
}

PersistentStore::~PersistentStore() {
    if (inMemory_) {
        return;
    }
    anchor_.reset();  // the contexts' connections closed before: each holds the store
    OpenFiles& files = openFiles();
    const MutexLock lock(files.mutex);
    const auto found = files.stores.find(openFileKey_);
    if (found != files.stores.end() && --found->second == 0) {
        files.stores.erase(found);
    }
}

bool isStoreFileOpen(const std::filesystem::path& path) {
    const std::string key = openFileKey(path);
    OpenFiles& files = openFiles();
    const MutexLock lock(files.mutex);
    return files.stores.contains(key);
}

std::string PersistentStore::uri() const {
    if (inMemory_) {
        return "file:plimo-memory-" + std::to_string(identifier_) + "?mode=memory&cache=shared";
    }
    return storeFileURI(path_, readOnlyParameters_);
}

const char* PersistentStore::contextConnectionSettings() {
    // WAL keeps the file whole when the process dies mid-save; NORMAL syncing is
    // enough under WAL for that (only a power loss may drop the last commits).
    return "PRAGMA synchronous=NORMAL;"
           // The indexes a large library's saves and look-ups walk stay in memory: with
           // SQLite's default of 2 MB each insert of a 50,000-asset sync went back to the
           // file for pages it had just read. A ceiling, not a reservation.
           "PRAGMA cache_size=-65536;"
           // Fewer, larger checkpoints: the index pages a sync's saves touch again and
           // again reach the file once per checkpoint, not once per thousand pages written.
           "PRAGMA wal_autocheckpoint=10000;";
}

std::unique_ptr<SqliteConnection> PersistentStore::openConnection() const {
    auto connection = std::make_unique<SqliteConnection>(uri(), false, kBusyTimeoutMilliseconds);
    if (!inMemory_) {
        prepareContextConnection(*connection);
    }
    return connection;
}

std::unique_ptr<SqliteConnection> PersistentStore::connectionForContext() {
    // A read-only store keeps its own: its parameters differ from a context's.
    if (!inMemory_ && readOnlyParameters_.empty()) {
        const MutexLock lock(anchorMutex_);
        if (anchor_) {
            std::unique_ptr<SqliteConnection> opened = std::move(anchor_);
            prepareContextConnection(*opened);  // as openConnection() prepares it
            return opened;
        }
    }
    return openConnection();
}

std::shared_ptr<PersistentStore> PersistentStore::open(std::shared_ptr<const Model> model,
                                                       const std::filesystem::path& path) {
    std::shared_ptr<PersistentStore> store(new PersistentStore(std::move(model), path, false));
    holdPrivately(path);
    store->anchor_ = std::make_unique<SqliteConnection>(store->uri(), true, kBusyTimeoutMilliseconds);
    try {
        store->prepareSchema();
    } catch (const StoreError& error) {
        // A damaged file is as unusable as a foreign one: callers move both aside.
        rethrowAsStoreDamage(error);
    }
    return store;
}

std::shared_ptr<PersistentStore> PersistentStore::openReadOnly(std::shared_ptr<const Model> model,
                                                               const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0) {
        throw StoreError(StoreError::Code::cannotOpen, "There is no store in " + path.string());
    }
    std::shared_ptr<PersistentStore> store(new PersistentStore(std::move(model), path, false));
    store->readOnlyParameters_ = readOnlyStoreParameters(path);
    try {
        store->anchor_ = std::make_unique<SqliteConnection>(store->uri(), false, kBusyTimeoutMilliseconds);
        SqliteConnection& db = *store->anchor_;
        const int version = versionAndTables(db).first;
        if (version == 0) {
            throw StoreError(StoreError::Code::cannotOpen, "The file " + path.string() + " holds no store of ours");
        }
        store->checkOwnership(db);
        store->readIdentity(db);
    } catch (const StoreError& failure) {
        rethrowAsStoreDamage(failure);
    }
    return store;
}

void PersistentStore::readIdentity(SqliteConnection& db) {
    auto found = db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'store_identity'");
    if (!found.step()) {
        return;
    }
    auto statement = db.prepare("SELECT \"uuid\" FROM \"store_identity\" LIMIT 1");
    if (statement.step()) {
        uuid_ = std::string(statement.text(0));
    }
}

std::shared_ptr<PersistentStore> PersistentStore::openInMemory(std::shared_ptr<const Model> model) {
    std::shared_ptr<PersistentStore> store(new PersistentStore(std::move(model), {}, true));
    store->anchor_ = std::make_unique<SqliteConnection>(store->uri(), true, kBusyTimeoutMilliseconds);
    store->prepareSchema();
    return store;
}

std::pair<int, int> PersistentStore::versionAndTables(SqliteConnection& db) {
    int version = 0;
    int tables = 0;
    {
        auto statement = db.prepare("PRAGMA user_version");
        if (statement.step()) {
            version = static_cast<int>(statement.int64(0));
        }
    }
    {
        auto statement = db.prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
        if (statement.step()) {
            tables = static_cast<int>(statement.int64(0));
        }
    }
    return {version, tables};
}

void PersistentStore::checkOwnership(SqliteConnection& db) const {
    const auto [version, tables] = versionAndTables(db);
    if (version == 0 && tables > 0) {
        throw StoreError(StoreError::Code::cannotOpen, "The file holds tables of another program");
    }
    if (version != 0 && version != model_->version()) {
        throw StoreError(StoreError::Code::incompatibleModel, "The store has model version " + std::to_string(version) +
                                                                  ", not " + std::to_string(model_->version()));
    }
}

void PersistentStore::prepareSchema() {
    SqliteConnection& db = *anchor_;
    if (!inMemory_) {
        // A file SQLite may only read would fail at the first save instead.
        if (sqlite3_db_readonly(db.handle(), "main") == 1) {
            throw StoreError(StoreError::Code::cannotOpen, "The store file is read-only: " + path_.string());
        }
        // Judged before the journal switch, which writes to the file: a file that
        // is not ours is left exactly as it was.
        checkOwnership(db);
        auto mode = db.prepare("PRAGMA journal_mode=WAL");
        if (!mode.step() || mode.text(0) != "wal") {
            throw StoreError(StoreError::Code::cannotOpen, "Store cannot use the WAL journal: " + path_.string());
        }
    }
    db.execute("BEGIN IMMEDIATE");
    try {
        const auto [version, tables] = versionAndTables(db);
        if (version == 0 && tables == 0) {
            for (const auto& entity : model_->entities()) {
                const EntitySql& sql = sql_[entity->index()];
                std::vector<std::string> columns = {"\"pk\" INTEGER PRIMARY KEY", "\"row_version\" INTEGER NOT NULL"};
                for (std::size_t slot = 0; slot < entity->slotCount(); ++slot) {
                    const char* type =
                        entity->isToOneSlot(slot) ? "INTEGER" : sqlColumnType(entity->attributes()[slot].type);
                    columns.push_back(sql.columns[slot] + " " + type);
                }
                db.execute("CREATE TABLE " + sql.table + " (" + joined(columns, ", ") + ")");
                std::set<std::string> leadingKeys;
                for (const IndexDescription& index : entity->indexes()) {
                    std::vector<std::string> keys;
                    for (const std::string& key : index.keys) {
                        keys.push_back(quoteIdentifier(key));
                    }
                    leadingKeys.insert(index.keys.front());
                    db.execute(std::string(index.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                               quoteIdentifier(entity->name() + "_" + joined(index.keys, "_")) + " ON " + sql.table +
                               " (" + joined(keys, ", ") + ")");
                }
                // Every to-one key is searched when its to-many side loads.
                for (const RelationshipDescription& relationship : entity->toOnes()) {
                    if (!leadingKeys.contains(relationship.name)) {
                        db.execute("CREATE INDEX " + quoteIdentifier(entity->name() + "_" + relationship.name) +
                                   " ON " + sql.table + " (" + quoteIdentifier(relationship.name) + ")");
                    }
                }
            }
            db.execute("CREATE TABLE \"key_counter\" (\"entity\" TEXT PRIMARY KEY, \"max_key\" INTEGER NOT NULL)");
            db.execute("PRAGMA user_version = " + std::to_string(model_->version()));
        } else {
            checkOwnership(db);
        }
        ensureNaturalKeys(db);
        prepareIdentity(db);
        db.execute("COMMIT");
    } catch (...) {
        if (db.inTransaction()) {
            db.execute("ROLLBACK");
        }
        throw;
    }
}

void PersistentStore::prepareIdentity(SqliteConnection& db) {
    db.execute("CREATE TABLE IF NOT EXISTS \"store_identity\" (\"uuid\" TEXT NOT NULL)");
    {
        auto statement = db.prepare("SELECT \"uuid\" FROM \"store_identity\" LIMIT 1");
        if (statement.step()) {
            uuid_ = std::string(statement.text(0));
        }
    }
    if (uuid_.empty()) {
        uuid_ = randomNonce();
        auto insert = db.prepare("INSERT INTO \"store_identity\" (\"uuid\") VALUES (?)");
        insert.bindText(1, uuid_);
        insert.step();
    }
}

std::optional<int> PersistentStore::modelVersionOfFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return std::nullopt;
    }
    try {
        // Read as openReadOnly() reads: nothing is made beside the file, so a full
        // disk cannot pass for a file that is no store.
        SqliteConnection db(storeFileURI(path, readOnlyStoreParameters(path)), false, kBusyTimeoutMilliseconds);
        return versionAndTables(db).first;
    } catch (const StoreError& failure) {
        if (failure.code() == StoreError::Code::cannotOpen || isStoreDamage(failure)) {
            throw StoreError(StoreError::Code::cannotOpen,
                             "Cannot read the store file " + path.string() + ": " + failure.what(),
                             failure.sqliteCode());
        }
        throw;  // busy, or a failure of the disk (full, say): nothing is wrong with the file
    }
}

void PersistentStore::checkStoreFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        return;  // no file, or a new store that SQLite fills in
    }
    const auto refuse = [&path](const std::string& why) {
        throw StoreError(StoreError::Code::cannotOpen, "The store file " + path.string() + " " + why);
    };
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string part = path.string() + suffix;
        if (::access(part.c_str(), F_OK) == 0 && ::access(part.c_str(), R_OK | W_OK) != 0) {
            refuse(std::string("cannot be read and written here: ") + std::strerror(errno));
        }
    }
    unsigned char header[100] = {};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(header), sizeof header);
    if (file.gcount() < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) {
        refuse("is not a store");
    }
    if (file.gcount() < static_cast<std::streamsize>(sizeof header)) {
        refuse("is cut short");
    }
    const auto bigEndian = [&header](std::size_t offset, std::size_t bytes) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            value = (value << 8) | header[offset + i];
        }
        return value;
    };
    const std::uint32_t pageSizeField = bigEndian(16, 2);
    const std::uintmax_t pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const std::uint32_t pages = bigEndian(28, 4);
    // The page count is only SQLite's own when the change counter matches the
    // version it was written with; older writers leave it stale.
    const bool pagesValid = pages != 0 && bigEndian(24, 4) == bigEndian(92, 4);
    const std::uintmax_t log = std::filesystem::file_size(path.string() + "-wal", error);
    const bool logMayFillIn = !error && log > 0;
    if (pagesValid && !logMayFillIn && size < pageSize * pages) {
        refuse("is cut short (" + std::to_string(size) + " of " + std::to_string(pageSize * pages) + " bytes)");
    }
}

void PersistentStore::checkStoreContents(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        return;
    }
    std::string problem;
    bool foreign = false;
    try {
        // Read as openReadOnly() reads: this check must not be what changes the file.
        SqliteConnection db(storeFileURI(path, readOnlyStoreParameters(path)), false, kBusyTimeoutMilliseconds);
        // Every statement of the schema is parsed before the first one runs.
        const auto [version, tables] = versionAndTables(db);
        foreign = version == 0 && tables > 0;
        const bool damageSeen = std::filesystem::exists(path.string() + kStoreDamageMarkerSuffix, error);
        if (size <= kFullCheckLimit || damageSeen) {
            auto check = db.prepare("PRAGMA quick_check(1)");
            if (check.step() && check.text(0) != "ok") {
                problem = check.text(0);
            }
        }
    } catch (const StoreError& failure) {
        if (!isStoreDamage(failure)) {
            return;  // not damage (busy, say): the open that follows says what it is
        }
        problem = failure.what();
    }
    if (!problem.empty()) {
        throw StoreError(StoreError::Code::cannotOpen, "The store file " + path.string() + " is damaged: " + problem,
                         SQLITE_CORRUPT);
    }
    if (foreign) {
        // Our stores get their model version in the transaction that makes their
        // tables: tables without one are another program's.
        throw StoreError(StoreError::Code::cannotOpen,
                         "The file " + path.string() + " holds tables of another program, not a store");
    }
}

void PersistentStore::clearDamageMarker(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path.string() + kStoreDamageMarkerSuffix, ignored);
}

void PersistentStore::copyStoreFile(const std::filesystem::path& source, const std::filesystem::path& destination) {
    sqlite3* db = nullptr;
    SqliteConnection::prepareLibrary();
    const int result = sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (result != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        sqlite3_close_v2(db);
        throw StoreError(StoreError::Code::cannotOpen, "Cannot open " + source.string() + ": " + message, result);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    try {
        runBackup(db, destination);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
}

void PersistentStore::checkpointStoreFile(const std::filesystem::path& path) {
    // SQLite takes a short file of other bytes for a database and drops a log it
    // cannot read: such files are refused before SQLite sees them.
    {
        std::ifstream file(path, std::ios::binary);
        char header[16] = {};
        file.read(header, sizeof header);
        if (!file && file.gcount() != 0) {
            throw StoreError(StoreError::Code::cannotOpen, "The file " + path.string() + " is no store");
        }
        if (file && std::memcmp(header, "SQLite format 3", sizeof header) != 0) {
            throw StoreError(StoreError::Code::cannotOpen, "The file " + path.string() + " is no store");
        }
    }
    sqlite3* db = nullptr;
    SqliteConnection::prepareLibrary();
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::string message;
    if (result == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
        // Reading the header first rolls back a hot journal and replays the log.
        result = sqlite3_exec(db, "PRAGMA user_version", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        if (result == SQLITE_OK) {
            result = sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement, nullptr);
        }
        if (result == SQLITE_OK) {
            result = sqlite3_step(statement);
            // The first column is 1 when a reader or writer kept the checkpoint short.
            if (result == SQLITE_ROW) {
                result = sqlite3_column_int(statement, 0) == 0 ? SQLITE_OK : SQLITE_BUSY;
            } else if (result == SQLITE_DONE) {
                result = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
    }
    if (result != SQLITE_OK) {
        message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    }
    // Closing the last connection removes the emptied log and the shared-memory file.
    sqlite3_close_v2(db);
    if (result != SQLITE_OK) {
        const auto code = (result & 0xff) == SQLITE_BUSY ? StoreError::Code::busy : StoreError::Code::cannotOpen;
        throw StoreError(code, "Cannot checkpoint the store file " + path.string() + ": " + message, result);
    }
    std::error_code error;
    for (const char* suffix : {"-wal", "-shm"}) {
        if (std::filesystem::exists(path.string() + suffix, error)) {
            throw StoreError(StoreError::Code::busy,
                             "The store file " + path.string() + " is still in use: its " + suffix + " file remains");
        }
    }
}

void PersistentStore::backup(const std::filesystem::path& destination) const {
    const auto connection = openConnection();
    if (inMemory_) {
        // The shared cache would make the copy fail while a context writes.
        MutexLock lock(memoryAccessMutex_);
        runBackup(connection->handle(), destination);
        return;
    }
    runBackup(connection->handle(), destination);
}

void PersistentStore::recordPermanentKeys(const std::vector<std::pair<std::int64_t, std::int64_t>>& keys) {
    MutexLock lock(aliasMutex_);
    for (const auto& [temporary, permanent] : keys) {
        permanentKeys_[temporary] = permanent;
    }
}

std::optional<std::int64_t> PersistentStore::permanentKey(std::int64_t temporaryKey) const {
    MutexLock lock(aliasMutex_);
    const auto found = permanentKeys_.find(temporaryKey);
    if (found == permanentKeys_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace plimo
