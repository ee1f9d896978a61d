// The catalog's readers of service records and its local search against the same
// work done with nlohmann-json and raw sqlite3 statements, in one run. Each Catalog*
// benchmark has a Raw* twin; the ratio of their times is the catalog's overhead:
//   ApplyAssetPage   a page of 1,000 asset records (two colours and two meta entries
//                    each) read into an empty store and saved (target: within 3x)
//   ApplyItemPage    a page of 1,000 item records, each with its nested asset, read
//                    into a store that holds their kit version and sections, and
//                    saved (target: within 3x)
//   Both pages also at 5,000 and 10,000 records: within 3x of raw at every size,
//   and 10,000 records within 12x of the time of 1,000 (a look-up costs the same
//   however many records came before it).
//   Search/<form>    the in-kit search over 20,000 items, 10,000 assets and 30,000
//                    meta entries for "logo", "logo blue", "-draft", "type:png" and
//                    "orientation:portrait", the matching items read whole (reported)
//   KitSync          the content sync of a kit version of 5,000 items, each with its
//                    nested asset, from the stand-in service on loopback in pages of
//                    500, through KitSyncOperation into a fresh store; its twin sends
//                    the same requests (signed by the client's signer) with bare
//                    libcurl and writes each page like RawApplyItemPage (target: within 3x)
//   SpaceSearch      a space search answer of 20 kit versions with 50 items each
//                    (nested assets) from the stand-in service on loopback, applied in
//                    the background context and handed over as main-context objects;
//                    its twin fetches the same answer with bare libcurl, writes it like
//                    RawApplyItemPage (the kit versions first) and selects the written
//                    rows again by key, as the hand-over fetches them (target: within 3x)
// The raw twins look each record's objects up as the readers do (by id), insert the
// rows with prepared statements, and search with one SQL query of the same shape
// (LIKE for the case-insensitive containment the store folds in Unicode), on
// connections with the store's own settings (page cache, syncing, checkpoints).
#include <curl/curl.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/PersistentStore.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Search.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "bench/support/BenchFolder.hpp"
#include "bench/support/RawSqlite.hpp"
#include "bench/support/StandInEnvironment.hpp"

namespace {

using nlohmann::json;
using plimo::ObjectContext;
using plimo::PersistentStore;

// The page sizes: the ratio to raw must stay the same at each.
constexpr int kPageSizes[] = {1'000, 5'000, 10'000};
// Both search counts belong together: searchStore() makes kSearchItems / kSearchAssets items for
// each asset, which is 2 here. The division is an integer one, so the number of items must stay a
// multiple of the number of assets.
constexpr int kSearchAssets = 10'000;
constexpr int kSearchItems = 20'000;

using plimo::bench::benchFolder;
using plimo::bench::bindCopiedText;
using plimo::bench::openRaw;
using plimo::bench::removeStoreFiles;

// Identifiers as the service makes them, random-looking from the first character
// (the look-ups compare them), fixed per `i` and `kind`.
std::string uuid(int i, char kind) {
    // The multiplication binds tighter than the exclusive or, so `kind` alters only the low byte
    // of the product. Uniqueness does not rest on this mixing: the last group carries `kind` and
    // `i` themselves. For i = 0 and kind 'A' the text is "00000000-0000-4041-8000-A00000000000".
    std::uint64_t bits = static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(kind);
    // Folds the high bits into the low ones, which the second to fourth groups are cut from.
    bits ^= bits >> 29;
    // The text takes 36 characters and its terminator, as the last group is one letter and eleven
    // digits, which holds every non-negative int.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-4%03X-8%03X-%c%011d", static_cast<unsigned>(bits >> 32),
                  static_cast<unsigned>((bits >> 16) & 0xFFFF), static_cast<unsigned>(bits & 0xFFF),
                  static_cast<unsigned>((bits >> 12) & 0xFFF), kind, i);
    return text;
}

// The records keep the shape that writeAsset() reads: "count", "size" and "meta" must be present,
// "dimensions" must be two numbers around an x, and the meta values must be strings. The ids,
// names, tokens, hashes and sizes follow from `i`, so a page of a given size has the same text on
// each run.
json assetRecord(int i) {
    return {{"uuid", uuid(i, 'A')},
            {"type", "PNG"},
            {"space_id", "S1"},
            {"name", "Logo " + std::to_string(i)},
            {"notes", "Use on white"},
            {"keywords", "brand,mark"},
            {"uploader_id", "U1"},
            {"token", "tok" + std::to_string(i)},
            {"count", {{"items", 1}}},
            {"file_id", uuid(i, 'F')},
            {"file_hash", "hash" + std::to_string(i)},
            {"size", 2048 + i},
            {"dimensions", "640x480"},
            {"date_added", "2020-09-13 12:00:00.000000"},
            {"date_updated", "2020-09-13 12:26:40.000000"},
            {"colors", json::array({{{"name", "Red"}, {"hue", 0}, {"saturation", 100}, {"brightness", 100}},
                                    {{"name", "Sea"}, {"hue", 200}, {"saturation", 50}, {"brightness", 80}}})},
            {"meta", {{"external_id", "ext" + std::to_string(i)}, {"sketch_pathname", "icons/logo"}}}};
}

// Gives text instead of a json value, because both twins parse the page inside their timed part.
std::string makeAssetPage(int size) {
    json page = json::array();
    for (int i = 0; i < size; ++i) {
        page.push_back(assetRecord(i));
    }
    return page.dump();
}

// The text of a page of `size` records made by `make`, made once per size.
template <std::string (*make)(int)>
const std::string& pageText(int size) {
    // Each `make` has its own instantiation and so its own map. The returned reference stays good
    // when other sizes are added later, since a std::map does not move its elements.
    static std::map<int, std::string> made;
    auto found = made.find(size);
    if (found == made.end()) {
        found = made.emplace(size, make(size)).first;
    }
    return found->second;
}

std::string makeItemPage(int size) {
    json page = json::array();
    for (int i = 0; i < size; ++i) {
        json asset = assetRecord(i);
        // Item pages have nested assets without colours. writeAsset() looks for the key before it
        // reads it, so these assets get their row and meta rows only.
        asset.erase("colors");
        // The elements of a braced list are evaluated in order, so "asset_uuid" is copied out of
        // `asset` before the last element moves it away. Item 13 is put in section G3 with display
        // order 130; the remainder by 10 keeps every section among the G0 to G9 that freshStore()
        // makes.
        page.push_back({{"uuid", uuid(i, 'I')},
                        {"version", 0},
                        {"kit_uuid", "K1"},
                        {"type", "asset"},
                        {"status", "active"},
                        {"asset_uuid", asset["uuid"]},
                        {"section_uuid", "G" + std::to_string(i % 10)},
                        {"display_order", i * 10},
                        {"date_added", "2020-09-13 12:00:00.000000"},
                        {"date_updated", "2020-09-13 12:26:40.000000"},
                        {"data", {{"display_size", 2}}},
                        {"asset", std::move(asset)}});
    }
    return page.dump();
}

// A new store file of the current model holding kit K1's draft and its sections
// G0...G9, made through the store.
std::filesystem::path freshStore(const std::string& name) {
    const auto path = benchFolder() / name;
    // Files of an earlier iteration under the same name go first. The raw twins count their keys
    // from fixed starting values, so rows left behind would collide with the new ones.
    removeStoreFiles(path);
    auto store = PersistentStore::open(plimo::currentModel(), path);
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue, "CatalogBench");
    // The draft is the first version made in the store. RawSearch() relies on that when it binds 1
    // as the version's row key.
    auto version = context->insertNewObject<plimo::KitVersion>(plimo::KitVersion::entityName);
    version->setKitID("K1");
    version->setScopeID("S1");
    for (int s = 0; s < 10; ++s) {
        auto section = context->insertNewObject<plimo::Section>(plimo::Section::entityName);
        section->setID("G" + std::to_string(s));
        section->setKitID("K1");
        section->setVersion(version);
    }
    // The rows must be in the file before the path is handed out, because the callers open it
    // again through a connection or store of their own.
    context->save();
    return path;
}

// A missing key and a value that is not a string both give an empty string, so the raw twins bind
// empty text for such a field and do not throw. Fields read with at() are the required ones.
std::string textOf(const json& value, const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The prepared statements of the raw twins.
struct RawStatements {
    // Prepares each statement once for the life of the object, to be bound, stepped and reset for
    // every record. The tables must exist by then, so `db` has to be open on a store file that the
    // model has already set up.
    explicit RawStatements(sqlite3* db) : db(db) {
        prepare(&findAsset, "SELECT \"pk\" FROM \"Asset\" WHERE \"id\" = ? LIMIT 1");
        // "row_version" is the literal 1 in the inserts, so parameter numbers run one behind
        // column numbers after the key: parameter 2 fills "id", the third column. The binding code
        // in the write methods counts parameters, and a column added here shifts every number
        // after it.
        prepare(&insertAsset,
                "INSERT INTO \"Asset\" (\"pk\", \"row_version\", \"id\", \"scopeID\", \"type\", \"name\", \"notes\", "
                "\"keywords\", \"createdBy\", \"accessToken\", \"globalItemCount\", \"fileID\", \"fileHash\", "
                "\"fileSize\", \"width\", \"height\", \"createdAt\", \"updatedAt\", \"lastSync\", \"isDownloaded\", "
                "\"isFileNew\", \"hasUpdates\", \"syncError\") VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, 0, 0, 0, 0)");
        prepare(&insertColor,
                "INSERT INTO \"Color\" (\"pk\", \"row_version\", \"name\", \"hue\", \"saturation\", \"brightness\", "
                "\"alpha\", \"coverage\", \"asset\") VALUES (?, 1, ?, ?, ?, ?, 100, 0, ?)");
        prepare(&insertMeta,
                "INSERT INTO \"AssetMeta\" (\"pk\", \"row_version\", \"key\", \"stringValue\", \"asset\") "
                "VALUES (?, 1, ?, ?, ?)");
        // An item, a version and a section are each known by an id together with a version number,
        // so the same id may be stored once per version. Assets are looked up by id alone.
        prepare(&findItem, "SELECT \"pk\" FROM \"Item\" WHERE \"id\" = ? AND \"versionNumber\" = ? LIMIT 1");
        prepare(&findVersion,
                "SELECT \"pk\" FROM \"KitVersion\" WHERE \"kitID\" = ? AND \"versionNumber\" = ? LIMIT 1");
        prepare(&findSection, "SELECT \"pk\" FROM \"Section\" WHERE \"id\" = ? AND \"versionNumber\" = ? LIMIT 1");
        prepare(&insertItem,
                "INSERT INTO \"Item\" (\"pk\", \"row_version\", \"id\", \"kitID\", \"versionNumber\", \"type\", "
                "\"status\", \"assetID\", \"sectionID\", \"displayOrder\", \"displaySize\", \"createdAt\", "
                "\"updatedAt\", \"lastSync\", \"hasUpdates\", \"syncError\", \"version\", \"section\", \"asset\") "
                "VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)");
        prepare(&insertVersion,
                "INSERT INTO \"KitVersion\" (\"pk\", \"row_version\", \"kitID\", \"versionNumber\", "
                "\"versionIdentifier\", \"scopeID\", \"status\", \"storeStatus\", \"installStatus\", \"notes\", "
                "\"createdBy\", \"createdAt\", \"updatedAt\", \"lastSync\", \"hasUpdates\", \"count_assets\", "
                "\"count_size\", \"count_groups\") VALUES (?, 1, ?, ?, '', ?, ?, 'inactive', 'new', ?, ?, ?, ?, ?, 0, "
                "0, 0, 0)");
    }
    // Must run before the connection is closed, which is why the callers keep this object in an
    // inner block that ends ahead of sqlite3_close_v2().
    ~RawStatements() {
        for (sqlite3_stmt* statement : all) {
            sqlite3_finalize(statement);
        }
    }

    void prepare(sqlite3_stmt** statement, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, statement, nullptr);
        // The handle is copied into the list after sqlite3_prepare_v2() has set it; pushed
        // earlier, the list would hold the null the member began with and the statement would not
        // be finalized.
        all.push_back(*statement);
    }
    // Expects the parameters to be bound already. 0 can stand for "no row" because the counters
    // below are raised before use, so the keys they give start at 1. The column is read before the
    // reset, which ends the row's validity and frees the statement for the next look-up.
    static std::int64_t lookUp(sqlite3_stmt* statement) {
        const std::int64_t key = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_reset(statement);
        return key;
    }
    // The key of the row with `id` (or kit id) in version `number`; 0 when none.
    static std::int64_t lookUp(sqlite3_stmt* statement, const std::string& id, std::int64_t number) {
        bindCopiedText(statement, 1, id);
        sqlite3_bind_int64(statement, 2, number);
        return lookUp(statement);
    }

    // What the asset reader writes for a new asset: its row, colours and meta rows.
    std::int64_t writeAsset(const json& record) {
        // The look-up also sees rows inserted earlier in the same open transaction, so an asset
        // repeated within a page is written once. For an id already stored the old key is returned
        // and none of the row's fields are updated.
        bindCopiedText(findAsset, 1, textOf(record, "uuid"));
        if (const std::int64_t existing = lookUp(findAsset)) {
            return existing;
        }
        const std::int64_t key = ++assetKey;
        sqlite3_bind_int64(insertAsset, 1, key);
        // `column` walks the parameters from 2 to 18, so the order of the bindings below is the
        // order of the columns in the insert. The field list must follow it: "space_id" goes to
        // "scopeID", "uploader_id" to "createdBy" and "token" to "accessToken".
        int column = 2;
        for (const char* field : {"uuid", "space_id", "type", "name", "notes", "keywords", "uploader_id", "token"}) {
            bindCopiedText(insertAsset, column++, textOf(record, field));
        }
        sqlite3_bind_int64(insertAsset, column++, record.at("count").at("items").get<std::int64_t>());
        bindCopiedText(insertAsset, column++, textOf(record, "file_id"));
        bindCopiedText(insertAsset, column++, textOf(record, "file_hash"));
        sqlite3_bind_int64(insertAsset, column++, record.at("size").get<std::int64_t>());
        // For "640x480" the x is at position 3, so the two parts are "640" and "480". std::stod
        // throws when a part holds no number, so the record must carry both.
        const std::string dimensions = textOf(record, "dimensions");
        const std::size_t x = dimensions.find('x');
        sqlite3_bind_double(insertAsset, column++, std::stod(dimensions.substr(0, x)));
        sqlite3_bind_double(insertAsset, column++, std::stod(dimensions.substr(x + 1)));
        // One fixed value fills "createdAt", "updatedAt" and "lastSync"; the record's own date
        // strings are not parsed here.
        for (int dates = 0; dates < 3; ++dates) {
            sqlite3_bind_int64(insertAsset, column++, 1'600'000'000'000'000);
        }
        sqlite3_step(insertAsset);
        // Readies the statement for the next record. SQLite refuses new bindings on a statement
        // that has been stepped and not reset.
        sqlite3_reset(insertAsset);
        // The asset row comes first because colours and meta rows refer to its key. A record
        // without "colors", as in the item pages, gets no colour rows.
        if (const auto colors = record.find("colors"); colors != record.end()) {
            for (const json& color : *colors) {
                sqlite3_bind_int64(insertColor, 1, ++colorKey);
                bindCopiedText(insertColor, 2, textOf(color, "name"));
                // The double default makes value() convert whole numbers such as 100 too, and
                // stands in for a missing part. "alpha" and "coverage" are constants of the
                // insert.
                sqlite3_bind_double(insertColor, 3, color.value("hue", 0.0));
                sqlite3_bind_double(insertColor, 4, color.value("saturation", 0.0));
                sqlite3_bind_double(insertColor, 5, color.value("brightness", 0.0));
                sqlite3_bind_int64(insertColor, 6, key);
                sqlite3_step(insertColor);
                sqlite3_reset(insertColor);
            }
        }
        // "meta" is required, and a value in it that is not a string makes get() throw. The row
        // keys run on across assets: with two entries each, the first asset takes 1 and 2, the
        // second 3 and 4.
        for (const auto& [metaKey, value] : record.at("meta").items()) {
            sqlite3_bind_int64(insertMeta, 1, ++metaKeyCounter);
            bindCopiedText(insertMeta, 2, metaKey);
            bindCopiedText(insertMeta, 3, value.get<std::string>());
            sqlite3_bind_int64(insertMeta, 4, key);
            sqlite3_step(insertMeta);
            sqlite3_reset(insertMeta);
        }
        return key;
    }

    // The item's row: the one already stored, else a new one.
    std::int64_t writeItem(const json& record) {
        const std::string id = textOf(record, "uuid");
        const std::int64_t number = record.at("version").get<std::int64_t>();
        // Checked before anything else, so a repeated item costs one look-up and its nested asset
        // is not looked at again.
        if (const std::int64_t existing = lookUp(findItem, id, number)) {
            return existing;
        }
        // The version and section rows must already be stored, as this method does not make them.
        // When one is not found its key is 0, and 0 is what the item's row then holds in that
        // column.
        const std::int64_t version = lookUp(findVersion, textOf(record, "kit_uuid"), number);
        const std::string sectionID = textOf(record, "section_uuid");
        const std::int64_t section = lookUp(findSection, sectionID, number);
        // Written ahead of the item so that its key is there to bind as parameter 16. The asset
        // may have been stored already, through another item or in another version; then this
        // gives the existing key.
        const std::int64_t asset = writeAsset(record.at("asset"));
        sqlite3_bind_int64(insertItem, 1, ++itemKey);
        bindCopiedText(insertItem, 2, id);
        bindCopiedText(insertItem, 3, textOf(record, "kit_uuid"));
        sqlite3_bind_int64(insertItem, 4, number);
        bindCopiedText(insertItem, 5, textOf(record, "type"));
        bindCopiedText(insertItem, 6, textOf(record, "status"));
        bindCopiedText(insertItem, 7, textOf(record, "asset_uuid"));
        bindCopiedText(insertItem, 8, sectionID);
        sqlite3_bind_double(insertItem, 9, record.at("display_order").get<double>());
        sqlite3_bind_int64(insertItem, 10, record.at("data").at("display_size").get<std::int64_t>());
        // Parameters 11 to 13 are "createdAt", "updatedAt" and "lastSync", filled with the same
        // fixed value as in writeAsset().
        for (int column = 11; column <= 13; ++column) {
            sqlite3_bind_int64(insertItem, column, 1'600'000'000'000'000);
        }
        sqlite3_bind_int64(insertItem, 14, version);
        sqlite3_bind_int64(insertItem, 15, section);
        sqlite3_bind_int64(insertItem, 16, asset);
        sqlite3_step(insertItem);
        sqlite3_reset(insertItem);
        // Still the key bound above, since nothing between the two lines raises the counter.
        return itemKey;
    }

    // What the kit version reader writes for a new version record.
    std::int64_t writeVersion(const json& record) {
        const std::string kitID = textOf(record, "kit_uuid");
        const std::int64_t number = record.at("version").get<std::int64_t>();
        // Stored versions are returned as they are. RawSpaceSearch() calls this before it writes a
        // group's items, because writeItem() looks the version up by the same kit id and number.
        if (const std::int64_t existing = lookUp(findVersion, kitID, number)) {
            return existing;
        }
        sqlite3_bind_int64(insertVersion, 1, ++versionKey);
        bindCopiedText(insertVersion, 2, kitID);
        sqlite3_bind_int64(insertVersion, 3, number);
        // The space id may come as a string or as another JSON value. textOf() would turn a number
        // into empty text, whereas dump() keeps it: the number 12 becomes "12". A string is taken
        // with get(), as dump() would put quotes around it.
        const json& space = record.at("space_id");
        bindCopiedText(insertVersion, 4, space.is_string() ? space.get<std::string>() : space.dump());
        bindCopiedText(insertVersion, 5, textOf(record, "status"));
        bindCopiedText(insertVersion, 6, textOf(record, "notes"));
        bindCopiedText(insertVersion, 7, textOf(record, "creator_id"));
        for (int column = 8; column <= 10; ++column) {
            sqlite3_bind_int64(insertVersion, column, 1'600'000'000'000'000);
        }
        sqlite3_step(insertVersion);
        sqlite3_reset(insertVersion);
        return versionKey;
    }

    // Borrowed: whoever opened the connection closes it, after this object is gone.
    sqlite3* db;
    // Every prepared statement once, for the destructor.
    std::vector<sqlite3_stmt*> all;
    sqlite3_stmt* findAsset = nullptr;
    sqlite3_stmt* insertAsset = nullptr;
    sqlite3_stmt* insertColor = nullptr;
    sqlite3_stmt* insertMeta = nullptr;
    sqlite3_stmt* findItem = nullptr;
    sqlite3_stmt* findVersion = nullptr;
    sqlite3_stmt* findSection = nullptr;
    sqlite3_stmt* insertItem = nullptr;
    sqlite3_stmt* insertVersion = nullptr;
    // The last key used in each table; a write raises the counter and then binds it. Starting from
    // 0 fits a store that holds no assets, colours, meta rows or items yet, so one object serves
    // one fresh store. A second object on the same file would begin again at the same keys.
    std::int64_t assetKey = 0;
    std::int64_t versionKey = 1'000;  // past the versions freshStore() made
    std::int64_t colorKey = 0;
    std::int64_t metaKeyCounter = 0;
    std::int64_t itemKey = 0;
};

// Applies one page of records with bare nlohmann-json and sqlite3 prepared statements.
template <auto write>
void rawApplyPage(benchmark::State& state, const char* file, const std::string& pageText) {
    // Each iteration needs a store of its own: on a second pass over the same file every record
    // would be found and nothing would be inserted. Making the file and opening the connection are
    // kept out of the time.
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshStore(file);
        sqlite3* db = openRaw(path);
        state.ResumeTiming();
        {
            // Preparing the statements counts towards the time, and so does finalizing them, as
            // the block ends before the timer is paused.
            RawStatements raw(db);
            const json page = json::parse(pageText);
            // One transaction around the whole page, matching the single save() of the catalog's
            // side. Without it SQLite would commit after each insert.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const json& record : page) {
                (raw.*write)(record);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    // The benchmark's argument is the page size, so this yields records per second, not pages.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Applies the same page through the entity's reader and saves once.
template <typename Entity>
void catalogApplyPage(benchmark::State& state, const char* file, const std::string& pageText) {
    for (auto _ : state) {
        state.PauseTiming();
        // freshStore() has let go of its own store by now, so this one opens the finished file.
        // The time of both is left out, as on the raw side.
        auto store = PersistentStore::open(plimo::currentModel(), freshStore(file));
        auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue, "CatalogBench");
        state.ResumeTiming();
        const json page = json::parse(pageText);
        for (const json& record : page) {
            // Keeps the compiler from dropping the result, which is otherwise unused.
            benchmark::DoNotOptimize(Entity::insertOrUpdate(record, context.get(), false));
        }
        // The counterpart of the raw twin's COMMIT, and therefore inside the timed part.
        context->save();
        state.PauseTiming();
        // Drops the pointer to the context before the one to the store it was made on. Whatever
        // this tears down is not timed.
        context.reset();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// --- A page of asset records

void RawApplyAssetPage(benchmark::State& state) {
    // The page text is an argument, so it is made before the first iteration and its cost does not
    // reach the timer.
    rawApplyPage<&RawStatements::writeAsset>(state, "raw-assets.sqlite",
                                             pageText<makeAssetPage>(static_cast<int>(state.range(0))));
}

void CatalogApplyAssetPage(benchmark::State& state) {
    catalogApplyPage<plimo::Asset>(state, "catalog-assets.sqlite",
                                   pageText<makeAssetPage>(static_cast<int>(state.range(0))));
}

// --- A pull page of items with their assets

void RawApplyItemPage(benchmark::State& state) {
    rawApplyPage<&RawStatements::writeItem>(state, "raw-items.sqlite",
                                            pageText<makeItemPage>(static_cast<int>(state.range(0))));
}

// The store from freshStore() holds K1's draft and the sections G0 to G9, which are the ones the
// records of makeItemPage() name.
void CatalogApplyItemPage(benchmark::State& state) {
    catalogApplyPage<plimo::Item>(state, "catalog-items.sqlite",
                                  pageText<makeItemPage>(static_cast<int>(state.range(0))));
}

// --- The kit sync of a version of 5,000 items with their assets, over HTTP

constexpr int kSyncItems = 5'000;
// 5,000 items in pages of 500 take at least ten requests for each sync.
constexpr int kSyncPage = 500;

// 20 versions of 50 items give 1,000 items in a full answer, the number the "items" counter should
// show on both sides.
constexpr int kSearchVersions = 20;
constexpr int kSearchVersionItems = 50;

// The stand-in holding one kit whose draft has kSyncItems asset items, and a space
// of kSearchVersions kits whose drafts hold kSearchVersionItems asset items each;
// every asset has the keyword "logo".
struct ServiceEnvironment : plimo::bench::StandInEnvironment {
    ServiceEnvironment() {
        plimo::test::CloudSyncData& data = cloud.data();
        // The page size is set on the service and not sent by the raw twin, so both twins are
        // served pages of the same length.
        data.setPageSize(kSyncPage);
        // The same constant sets the group limit and the number of items added to each search kit,
        // so the two change together.
        data.setSearchGroupLimit(kSearchVersionItems);
        const std::string space = data.addSpace(user, "Bench");
        kit = data.addKit(space, user, "Bench Kit");
        addAssets(kit, kSyncItems);
        searchSpace = data.addSpace(user, "Search");
        // The search kits have a space of their own, apart from the large kit, so the search
        // benchmarks ask for this space and the sync benchmarks for `kit`.
        for (int k = 0; k < kSearchVersions; ++k) {
            addAssets(data.addKit(searchSpace, user, "Search Kit " + std::to_string(k)), kSearchVersionItems);
        }
    }

    void addAssets(const std::string& kitID, int count) {
        plimo::test::CloudSyncData& data = cloud.data();
        // The 0 here and in addAssetItem() below is the version number of the draft, which the
        // sync benchmarks ask for as version 0.
        const std::string section = data.addSection(kitID, 0, "All");
        const json colors = json::array({{{"name", "Blue"}, {"hue", 0.6}, {"saturation", 0.5}, {"brightness", 0.4}},
                                         {{"name", "Ink"}, {"hue", 0.1}, {"saturation", 0.2}, {"brightness", 0.1}}});
        // Names and file texts differ within a kit but start again at 0 for the next one. The
        // names do not contain "logo"; it is the keywords that make each asset match the space
        // query.
        for (int i = 0; i < count; ++i) {
            data.addAssetItem(kitID, 0, section,
                              {.type = "PNG",
                               .name = "Asset " + std::to_string(i),
                               .file = "PNG bytes of asset " + std::to_string(i),
                               .dimensions = "640x480",
                               .colors = colors,
                               .keywords = "logo, blue"});
        }
    }

    std::string kit;
    std::string searchSpace;
};

ServiceEnvironment& serviceEnvironment() {
    // Made on the first call and then shared by the sync and space search benchmarks until the
    // program ends. They call this before their loops, so filling the service is not timed.
    static ServiceEnvironment instance;
    return instance;
}

void CatalogKitSync(benchmark::State& state) {
    ServiceEnvironment& env = serviceEnvironment();
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = benchFolder() / "catalog-sync.sqlite";
        // The sync must meet an empty store each time, or it would find the items of the iteration
        // before.
        removeStoreFiles(path);
        auto stack = plimo::ManagedObjectContext::make(path, plimo::ManagedObjectContext::StoreType::sqlite,
                                                       plimo::currentModel());
        auto session = env.session(stack);
        plimo::Session::setCurrent(session);
        auto pull = plimo::PullTask::make(session);  // brings the kit version
        session->syncQueue()->addOperation(pull);
        // The version has to be there before the items are synced, so the pull is finished while
        // the timer stands still. The wait has a time limit, and its outcome is checked further
        // down.
        session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::minutes(5));
        state.ResumeTiming();

        // Version number 0 of the kit is its draft, the same one that the raw twin asks for with
        // "v".
        auto sync = std::make_shared<plimo::KitSyncOperation>(plimo::KitSyncOperation::VersionRef{env.kit, 0}, session);
        session->syncQueue()->addOperation(sync);
        session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::minutes(10));
        // An empty block on the background context: the timed part does not end until that context
        // has taken its turn.
        stack->backgroundContext()->performAndWait([] {});
        // Both waits can end by their time limits, so their return alone does not show that the
        // work was done. Without this check a stalled sync would be reported as a time.
        if (!pull->state().isCompleted() || !sync->state().isCompleted()) {
            state.SkipWithError("the kit sync did not complete");
            break;
        }

        state.PauseTiming();
        // Taken apart in the reverse order of making: the current session, the session, then the
        // stack it was made on.
        plimo::Session::setCurrent(nullptr);
        session.reset();
        stack.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSyncItems);
}

void RawKitSync(benchmark::State& state) {
    ServiceEnvironment& env = serviceEnvironment();
    // Made without a stack, because here it serves to sign the requests and nothing is stored
    // through it.
    const auto session = env.session();
    // One handle for all iterations, which lets libcurl keep its connection to the service open
    // between requests.
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshStore("raw-sync.sqlite");
        sqlite3* db = openRaw(path);
        state.ResumeTiming();
        {
            RawStatements raw(db);
            // Empty for the first request. Each later one sends the token of the page before,
            // which tells the service where to go on, so the pages can't be fetched out of order
            // or side by side.
            std::optional<std::string> token;
            for (bool more = true; more;) {
                json params = {{"v", "0"}};
                if (token) {
                    params["token"] = *token;
                }
                const std::optional<json> page =
                    plimo::bench::bareSignedGet(curl, session, "/v4/sync/kits/" + env.kit + "/items", params);
                if (!page) {
                    state.SkipWithError("a bare request failed");
                    break;
                }
                const json& result = *page;
                // One transaction per page, opened after the page has arrived, so the write lock
                // is not held while waiting for the network.
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                for (const json& record : result.at("items")) {
                    raw.writeItem(record);
                }
                sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                // Every page must bring a string token, the last one included: get() throws on
                // null. "has_more" alone decides whether another request follows.
                token = result.at("token").get<std::string>();
                more = result.at("has_more").get<bool>();
            }
        }
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    state.SetItemsProcessed(state.iterations() * kSyncItems);
}

// --- A space search answer of 20 kit versions with 50 items each, over HTTP

constexpr const char* kSpaceQuery = "logo";

// The time covers the request, the applying of the answer and the handing over of its objects, and
// also the short count of the results at the end.
void CatalogSpaceSearch(benchmark::State& state) {
    ServiceEnvironment& env = serviceEnvironment();
    using Groups = std::vector<plimo::SearchResultContainer<plimo::KitVersion>>;
    std::size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = benchFolder() / "catalog-search-answer.sqlite";
        removeStoreFiles(path);
        auto stack = plimo::ManagedObjectContext::make(path, plimo::ManagedObjectContext::StoreType::sqlite,
                                                       plimo::currentModel());
        auto session = env.session(stack);
        plimo::Session::setCurrent(session);
        // The callback holds its own share of this slot, so a late answer still has somewhere to
        // go after the wait has given up. The outer optional tells whether an answer came at all,
        // the Result inside it whether the search succeeded.
        auto answer = std::make_shared<std::optional<plimo::Result<Groups>>>();
        state.ResumeTiming();

        plimo::Search::itemsInSpace(kSpaceQuery, env.searchSpace,
                                    [answer](plimo::Result<Groups> groups) { answer->emplace(std::move(groups)); });
        // The answer is handed over on the main queue, which nobody else runs here. This thread
        // has to drain it itself, or the callback would not be called; after 60 seconds it stops
        // waiting.
        plimo::drainMainQueueUntil([&answer] { return answer->has_value(); }, std::chrono::seconds(60));
        // The order matters: the Result may be looked at only once the optional holds one.
        if (!answer->has_value() || !(*answer)->ok()) {
            state.SkipWithError("the space search failed");
            break;
        }
        found = 0;
        for (const auto& group : *(*answer)->value()) {
            found += group.results.size();
        }

        state.PauseTiming();
        // The answer holds objects that belong to the stack, so it is let go first, then the
        // session and the stack.
        answer.reset();
        plimo::Session::setCurrent(nullptr);
        session.reset();
        stack.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(found);
}

void RawSpaceSearch(benchmark::State& state) {
    ServiceEnvironment& env = serviceEnvironment();
    const auto session = env.session();
    // Needed for its SQL text alone: the raw twin selects rows with the statements the store makes
    // for this model, and so reads the same columns. No rows are put into it, and the texts are
    // taken before the loop.
    const auto memory = PersistentStore::openInMemory(plimo::currentModel());
    const std::string selectItem = memory->sql(memory->model().entityNamed("Item").index()).selectRow;
    const std::string selectVersion = memory->sql(memory->model().entityNamed("KitVersion").index()).selectRow;
    CURL* curl = curl_easy_init();
    std::size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto path = freshStore("raw-search-answer.sqlite");
        sqlite3* db = openRaw(path);
        state.ResumeTiming();
        {
            RawStatements raw(db);
            const std::optional<json> answer = plimo::bench::bareSignedGet(
                curl, session, "/v4/spaces/" + env.searchSpace + "/search", {{"query", kSpaceQuery}});
            if (!answer) {
                state.SkipWithError("a bare request failed");
                break;
            }
            std::vector<std::int64_t> versions;
            std::vector<std::int64_t> items;
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const json& group : answer->at("kits")) {
                // The version goes in before its items, since writeItem() looks up its key. The
                // keys are gathered for the read-back below, in the order of the answer.
                versions.push_back(raw.writeVersion(group.at("kit")));
                for (const json& record : group.at("items")) {
                    items.push_back(raw.writeItem(record));
                }
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

            // The written rows read back by key, each column as text.
            std::vector<std::vector<std::string>> rows;
            // The pairs hold pointers, so neither the SQL texts nor the key lists are copied.
            // Versions are read first, then items: 20 and 1,000 rows for a full answer, each by a
            // select of its own.
            for (const auto& [sql, keys] : {std::pair{&selectVersion, &versions}, std::pair{&selectItem, &items}}) {
                sqlite3_stmt* select = plimo::bench::prepareChecked(db, sql->c_str());
                for (const std::int64_t key : *keys) {
                    sqlite3_bind_int64(select, 1, key);
                    plimo::bench::appendRowsAsText(select, rows);
                    // Without the reset the next key could not be bound.
                    sqlite3_reset(select);
                }
                sqlite3_finalize(select);
            }
            found = items.size();
            benchmark::DoNotOptimize(rows);
        }
        state.PauseTiming();
        sqlite3_close_v2(db);
        state.ResumeTiming();
    }
    curl_easy_cleanup(curl);
    state.counters["items"] = static_cast<double>(found);
}

// --- The in-kit search

// 10,000 assets with three meta entries each (half with a colour), placed by 20,000
// items: one active draft item per asset, and one more in the trash or in another
// version.
const std::filesystem::path& searchStore() {
    // Built once, by whichever search benchmark runs first, and then read by all of them. Both
    // twins call this before their loops, so the long filling is not timed.
    static const std::filesystem::path path = [] {
        const auto made = freshStore("search.sqlite");
        auto store = PersistentStore::open(plimo::currentModel(), made);
        auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue, "CatalogBench");
        const auto draft = plimo::KitVersion::fetch("K1", 0, context.get());
        auto released = context->insertNewObject<plimo::KitVersion>(plimo::KitVersion::entityName);
        released->setKitID("K1");
        released->setVersionNumber(1);
        // The words are spread by remainders, so each form finds a steady share. Asset 10 is named
        // "poster icon 10" (10 % 8 = 2, 10 / 8 = 1), has the keywords "banner,brand" (10 / 3 = 3)
        // and the type "JPG".
        const char* words[] = {"logo", "icon", "poster", "banner", "draft", "mark", "badge", "symbol"};
        const char* types[] = {"PNG", "SVG", "JPG", "PDF"};
        for (int i = 0; i < kSearchAssets; ++i) {
            auto asset = context->insertNewObject<plimo::Asset>(plimo::Asset::entityName);
            asset->setID(uuid(i, 'A'));
            asset->setScopeID("S1");
            asset->setName(std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i));
            asset->setKeywords(std::string(words[(i / 3) % 8]) + ",brand");
            asset->setType(types[i % 4]);
            // Both sides lie between 100 and 499. Asset 1 is 137 by 153 and counts as portrait;
            // asset 10 is 470 by 230 and does not.
            asset->setWidth(static_cast<float>(100 + (i * 37) % 400));
            asset->setHeight(static_cast<float>(100 + (i * 53) % 400));
            asset->setMeta({{"external_id", "ext" + std::to_string(i)},
                            {"sketch_pathname", "icons/" + std::to_string(i)},
                            {"embedded_cuts", "PNG,SVG"}});
            // Assets 0, 4, 8 and so on are blue, 2, 6, 10 and so on red, the odd ones have no
            // colour. No name or keyword contains "blue", so in "logo blue" the second word can be
            // met by a colour alone.
            if (i % 2 == 0) {
                auto color = context->insertNewObject<plimo::Color>(plimo::Color::entityName);
                color->setName(std::string(i % 4 == 0 ? "Blue" : "Red"));
                color->setAsset(asset);
            }
            for (int copy = 0; copy < kSearchItems / kSearchAssets; ++copy) {
                auto item = context->insertNewObject<plimo::Item>(plimo::Item::entityName);
                // Twice the index plus the copy gives each item a number of its own: asset 3 has
                // items 6 and 7.
                item->setID(uuid(i * 2 + copy, 'I'));
                item->setKitID("K1");
                item->setType("asset");
                item->setAsset(asset);
                // The first copy is active in the draft. The second is trashed, in the draft for
                // each third asset and in the released version for the others, so it tests the
                // status filter in the first case and fails both filters in the second. That
                // leaves one candidate per asset, 10,000 in all, for the search words to narrow
                // down.
                item->setVersion(copy == 0 || i % 3 == 0 ? draft : released);
                item->setStatus(copy == 0 ? "active" : "trashed");
                item->setDisplayOrder(i);
            }
        }
        context->save();
        return made;
    }();
    return path;
}

// The raw query of each search form: LIKE patterns, one per "?" of the form.
struct SearchForm {
    const char* text;
    // In the order of the "?" marks in the condition; the version and status in front of them are
    // bound separately.
    std::vector<std::string> parameters;
};

// Each use takes three parameters, all with the same pattern. The outer parentheses keep the ORs
// together when the text is joined with AND. EXISTS asks whether a colour matches, so an asset
// with several matching colours still gives its item once, where a join would repeat it.
const std::string kMatch =
    "(t1.\"name\" LIKE ? ESCAPE '\\' OR t1.\"keywords\" LIKE ? ESCAPE '\\' OR EXISTS (SELECT 1 FROM \"Color\" c "
    "WHERE c.\"asset\" = t1.\"pk\" AND c.\"name\" LIKE ? ESCAPE '\\'))";

const std::vector<SearchForm>& searchForms() {
    // The position in this list is the benchmark's argument and the case number in rawSearchSQL();
    // a new form needs an entry here, a case there and a wider range where the benchmarks are
    // registered. The negated form looks at name and keywords only and so has two patterns, and
    // the type is compared for equality, so it has no percent signs.
    static const std::vector<SearchForm> searches = {
        {"logo", {"%logo%", "%logo%", "%logo%"}},
        {"logo blue", {"%logo%", "%logo%", "%logo%", "%blue%", "%blue%", "%blue%"}},
        {"-draft", {"%draft%", "%draft%"}},
        {"type:png", {"PNG"}},
        {"orientation:portrait", {}},
    };
    return searches;
}

std::string rawSearchSQL(std::size_t form, const std::string& columns) {
    std::string condition;
    switch (form) {
    case 0: condition = kMatch; break;
    case 1: condition = kMatch + " AND " + kMatch; break;
    case 2:
        // LIKE on a NULL name or keywords gives NULL, and a plain NOT would lose the row. Turned
        // into 0 it counts as "does not contain", so the item stays in the result.
        condition =
            "COALESCE(t1.\"name\" LIKE ? ESCAPE '\\', 0) = 0 AND COALESCE(t1.\"keywords\" LIKE ? ESCAPE '\\', 0) = 0";
        break;
    case 3: condition = "t1.\"type\" = ?"; break;
    default: condition = "t1.\"width\" < t1.\"height\""; break;
    }
    // The left join keeps items without an asset, whose asset columns are then NULL. They pass the
    // negated form but none of the others. The version and status are parameters 1 and 2, ahead of
    // those of the condition.
    return "SELECT " + columns + " FROM \"Item\" t0 LEFT JOIN \"Asset\" t1 ON t1.\"pk\" = t0.\"asset\" " +
           "WHERE t0.\"version\" = ? AND t0.\"status\" = ? AND " + condition;
}

void RawSearch(benchmark::State& state) {
    const auto form = static_cast<std::size_t>(state.range(0));
    const SearchForm& search = searchForms()[form];
    state.SetLabel(search.text);
    const auto memory = PersistentStore::openInMemory(plimo::currentModel());
    // Taken from the store's own SQL for items, so that the raw query reads the columns the
    // catalog reads.
    const std::string columns = memory->sql(memory->model().entityNamed("Item").index()).selectColumns;
    sqlite3* db = openRaw(searchStore());
    sqlite3_stmt* select = nullptr;
    // Prepared once before the loop, so the raw time covers binding, running and reading, but not
    // the making of the statement.
    sqlite3_prepare_v2(db, rawSearchSQL(form, columns).c_str(), -1, &select, nullptr);
    std::size_t found = 0;
    for (auto _ : state) {
        // The row key of the draft, the first version made in the store, and not its version
        // number, which is 0.
        sqlite3_bind_int64(select, 1, 1);
        bindCopiedText(select, 2, "active");
        // The first parameter after the two fixed ones. "logo blue" fills 3 to 8; the portrait
        // form has none and skips the loop.
        int index = 3;
        for (const std::string& parameter : search.parameters) {
            bindCopiedText(select, index++, parameter);
        }
        std::vector<std::vector<std::string>> rows;
        plimo::bench::appendRowsAsText(select, rows);
        sqlite3_reset(select);
        found = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["items"] = static_cast<double>(found);
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
}

void CatalogSearch(benchmark::State& state) {
    const SearchForm& search = searchForms()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(search.text);
    auto store = PersistentStore::open(plimo::currentModel(), searchStore());
    auto context = ObjectContext::make(store, ObjectContext::ConcurrencyType::mainQueue, "CatalogBench");
    const auto draft = plimo::KitVersion::fetch("K1", 0, context.get());
    std::size_t found = 0;
    for (auto _ : state) {
        // Built anew in each iteration, so turning the search text into a predicate is part of the
        // catalog's time.
        const auto predicate = plimo::Item::searchPredicate(*draft, search.text);
        auto items = plimo::Item::query(predicate, {}, 0, context.get());
        found = items.size();
        benchmark::DoNotOptimize(items);
        // The results are let go before the context is cleared of its objects. The next line calls
        // the context's own reset(); it does not drop the shared pointer, as context.reset() does
        // in catalogApplyPage().
        items.clear();
        context->reset();  // the next search makes its objects afresh, as the raw twin does its rows
    }
    state.counters["items"] = static_cast<double>(found);
}

// The page benchmarks: every page size, ten applications each, three repetitions.
void pageRuns(benchmark::internal::Benchmark* run) {
    for (const int size : kPageSizes) {
        run->Arg(size);
    }
    // The fixed count keeps the library from running the benchmark again and again to find one,
    // which would be slow with a new store made for each iteration. Three repetitions of ten give
    // 30 pages per size, of which the mean, median and spread are shown.
    run->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true);
}

BENCHMARK(RawApplyAssetPage)->Apply(pageRuns);
BENCHMARK(CatalogApplyAssetPage)->Apply(pageRuns);
BENCHMARK(RawApplyItemPage)->Apply(pageRuns);
BENCHMARK(CatalogApplyItemPage)->Apply(pageRuns);
// Real time, because the work includes waiting for the service and runs partly on other threads,
// which the CPU time of the calling thread would miss.
BENCHMARK(RawKitSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(CatalogKitSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(RawSpaceSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
BENCHMARK(CatalogSpaceSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(3);
// The range includes both ends: 0 to 4 are the five entries of searchForms().
BENCHMARK(RawSearch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(CatalogSearch)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
