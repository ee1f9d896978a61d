// One store: an SQLite file (or an in-memory database) that holds the objects of a
// model, one table per entity. Contexts read and write it through connections of
// their own; the store serialises their saves, hands out temporary object keys and
// remembers which permanent key each saved temporary key became.
//
// The file uses the WAL journal, so readers never wait for a writer; the model's
// version is the file's `PRAGMA user_version`. Any thread; shared by the contexts
// that work on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Store/Model.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {

class SqliteConnection;

class PersistentStore {
public:
    // The SQL texts of one entity, made once.
    struct EntitySql {
        std::string table;                 // the quoted table name
        std::vector<std::string> columns;  // quoted column names, by slot
        std::string selectColumns;         // pk, row_version and every slot of alias t0, in that order
        std::string insert;                // all columns, pk first
        std::string deleteRow;             // by pk and row_version
        std::string selectRow;             // selectColumns by pk
    };

    // Opens the store file at `path`, creating it with the model's tables when it
    // does not exist or is empty. Throws StoreError: cannotOpen when the file cannot
    // be opened, is damaged, may only be read, or is no store of ours (a refused
    // file is left byte for byte as it was), incompatibleModel when it was written
    // with another model version (it must be migrated first).
    // Requires: `model` is finalised.
    static std::shared_ptr<PersistentStore> open(std::shared_ptr<const Model> model, const std::filesystem::path& path);
    // A store that lives in memory only, gone with its last connection.
    static std::shared_ptr<PersistentStore> openInMemory(std::shared_ptr<const Model> model);
    // Opens the store file at `path` for reading only: no lock file, no schema, no
    // merge, nothing written to the file or beside it. While another connection has
    // the store open (its "-shm" exists) the commits still in its log are read too;
    // otherwise the file is read as it lies. Saves through it fail. Throws
    // StoreError: cannotOpen when there is no store at `path` or it is damaged or no
    // store of ours, incompatibleModel for another model version.
    static std::shared_ptr<PersistentStore> openReadOnly(std::shared_ptr<const Model> model,
                                                         const std::filesystem::path& path);

    // The model version recorded in the store file at `path` without opening it as a
    // store, read as openReadOnly() reads (nothing is made beside it): none when
    // there is no file, 0 for an empty file. Throws StoreError(cannotOpen) when the
    // file is no SQLite database or is damaged; any other failure (busy, a full or
    // failing disk) as the StoreError that says it.
    static std::optional<int> modelVersionOfFile(const std::filesystem::path& path);

    // Looks at the store file at `path` without opening it as a store, and throws
    // StoreError(cannotOpen) saying why when it plainly cannot serve: a file of other
    // bytes, one shorter than its own header says it is (cut short, with no log
    // beside it that could still fill it in), or one that this process may not both
    // read and write (nor its "-wal" and "-shm"). Nothing when there is no file or
    // it is empty. Cheap: reads the first page's header only.
    static void checkStoreFile(const std::filesystem::path& path);

    // Stores up to this size are checked page by page when they open; a larger one
    // only has its schema read, unless damage was met while it was in use (the check
    // of 16 MiB takes some 60 ms: StoreBench's OpenChecked).
    static constexpr std::uintmax_t kFullCheckLimit = 16 * 1024 * 1024;

    // Looks inside the store file at `path`, damage to which checkStoreFile() cannot
    // see: reads its whole schema and every page (SQLite's quick check) when the file
    // is at most kFullCheckLimit bytes or its damage marker (kStoreDamageMarkerSuffix)
    // lies beside it. Throws StoreError(cannotOpen) saying what is damaged, or that
    // the file holds another program's tables (tables without a model version); any
    // other failure to read is left to the open. Writes nothing. Nothing when there
    // is no file or it is empty.
    static void checkStoreContents(const std::filesystem::path& path);
    // Removes the damage marker beside the store file at `path`, once
    // checkStoreContents() found the store sound. Nothing when there is none.
    static void clearDamageMarker(const std::filesystem::path& path);

    // Writes a consistent copy of the store file at `source` to `destination`, even
    // while others write to it (SQLite's online backup). The copy replaces
    // `destination` in one step; a failure leaves whatever was there. The temporary
    // copies that killed processes left beside `destination` go first. Throws StoreError.
    static void copyStoreFile(const std::filesystem::path& source, const std::filesystem::path& destination);

    // Moves every commit of the write-ahead log of the store file at `path` into the
    // file and closes it, so the file alone holds the store: no "-wal" or "-shm" is
    // left beside it. Throws StoreError: cannotOpen when the file cannot be opened,
    // busy when another connection keeps the log in use. Requires: a file exists
    // at `path`.
    static void checkpointStoreFile(const std::filesystem::path& path);

    // The settings every connection a context works through runs with, as PRAGMA
    // statements for sqlite3_exec(): a bare connection that runs them works on the
    // file as ours do (the benchmarks' twins).
    static const char* contextConnectionSettings();

    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // Writes a consistent copy of this store to `destination`, as copyStoreFile().
    void backup(const std::filesystem::path& destination) const;

    const Model& model() const { return *model_; }
    // Unique within the process and never reused: object IDs carry it.
    std::uint64_t identifier() const { return identifier_; }
    // The store's lasting identity: random text made with the store (or at the first
    // open of a store made without one) and kept in the file, so it survives restarts.
    const std::string& uuid() const { return uuid_; }
    // Random text of this opening of the store: temporary keys are only meaningful
    // within it.
    const std::string& openingToken() const { return openingToken_; }
    bool isInMemory() const { return inMemory_; }
    const std::filesystem::path& path() const { return path_; }
    const EntitySql& sql(std::uint32_t entityIndex) const { return sql_[entityIndex]; }

    // A new connection to this store, for one context.
    std::unique_ptr<SqliteConnection> openConnection() const;
    // The connection for one context. The first context of a store file takes the
    // connection that opened the file, whose schema is already read, so that opening
    // a store and its first context read the schema once; later ones get new ones.
    std::unique_ptr<SqliteConnection> connectionForContext();

    // A fresh temporary key (negative, never handed out twice by this store).
    std::int64_t nextTemporaryKey() { return nextTemporaryKey_.fetch_sub(1, std::memory_order_relaxed); }
    // Records which permanent key each temporary key became in a save.
    void recordPermanentKeys(const std::vector<std::pair<std::int64_t, std::int64_t>>& temporaryToPermanent);
    // The permanent key that `temporaryKey` became, or none while it is unsaved.
    std::optional<std::int64_t> permanentKey(std::int64_t temporaryKey) const;

    // How many rows equal to another on their natural key the open merged away
    // (non-zero only for a store made before the keys were kept unique).
    std::size_t mergedDuplicates() const { return mergedDuplicates_; }

    // Held for the whole of a save, so the saves of this store's contexts never
    // wait on each other inside SQLite.
    Mutex& saveMutex() { return saveMutex_; }
    // Counts the saves of every context of this store, twice each: before its
    // transaction begins and after it has ended, so the count is odd while one is under
    // way. A context that only reads compares it to tell whether what it holds may be
    // out of date. Any thread.
    std::uint64_t saveCount() const { return saveCount_.load(std::memory_order_acquire); }
    // Requires: holding saveMutex(), before and after each save's transaction.
    void countSave() { saveCount_.fetch_add(1, std::memory_order_acq_rel); }
    // An in-memory database shares one cache between its connections, where a
    // reader would fail rather than wait while another connection writes: there
    // every read and every save holds this lock. File stores need no such lock.
    Mutex& memoryAccessMutex() const { return memoryAccessMutex_; }

private:
    PersistentStore(std::shared_ptr<const Model> model, std::filesystem::path path, bool inMemory);
    void prepareSchema();
    // Reads the lasting identity, making it first when the file has none.
    // Requires: inside prepareSchema's transaction.
    void prepareIdentity(SqliteConnection& db);
    // Makes the unique index of every entity's natural key that the file lacks,
    // merging first the rows equal on the whole key (see NaturalKeyDescription).
    // Requires: inside prepareSchema's transaction.
    void ensureNaturalKeys(SqliteConnection& db);
    // Merges the rows of `entity` equal on its natural key; the number of rows dropped.
    std::size_t mergeDuplicates(SqliteConnection& db, const EntityDescription& entity);
    std::vector<std::string> naturalKeyColumns(const EntityDescription& entity) const;
    // The file's user_version and its number of tables.
    static std::pair<int, int> versionAndTables(SqliteConnection& db);
    // Throws cannotOpen for a file holding another program's tables and
    // incompatibleModel for another model version; a new, empty file passes.
    void checkOwnership(SqliteConnection& db) const;
    std::string uri() const;
    // Reads the lasting identity of a store opened read-only, when it has one.
    void readIdentity(SqliteConnection& db);

    const std::shared_ptr<const Model> model_;
    const std::filesystem::path path_;  // absolute for a file: connections open it after a change of directory
    std::string openFileKey_;           // its entry among the open files, taken at the open
    const bool inMemory_;
    // The URI parameters of a store opened read-only ("mode=ro" or "immutable=1"); empty otherwise.
    std::string readOnlyParameters_;
    const std::uint64_t identifier_;
    std::vector<EntitySql> sql_;
    std::string uuid_;                  // read or made by prepareSchema()
    std::size_t mergedDuplicates_ = 0;  // set by prepareSchema()
    const std::string openingToken_;
    // Keeps an in-memory database alive; makes the schema. The connection of a file
    // store goes to its first context (connectionForContext(), under anchorMutex_).
    std::unique_ptr<SqliteConnection> anchor_;
    Mutex anchorMutex_;

    std::atomic<std::int64_t> nextTemporaryKey_{-1};
    std::atomic<std::uint64_t> saveCount_{0};
    Mutex saveMutex_;
    mutable Mutex memoryAccessMutex_;
    mutable Mutex aliasMutex_;
    std::unordered_map<std::int64_t, std::int64_t> permanentKeys_ PLIMO_GUARDED_BY(aliasMutex_);
};

// The SQLite column type that holds attributes of `type`.
const char* sqlColumnType(AttributeType type);

// Quotes an SQL identifier ("group" stays a column name, not a keyword).
std::string quoteIdentifier(std::string_view name);

}  // namespace plimo
