/*
 * Loads a document's plug-in values into memory, answers lookups from there and writes the state
 * back as a single "storage" value. Each type key has an id pairing in storage_ and a set of
 * records in hashStorage_. Changes to either add the type to modified_, and commitChanges()
 * rebuilds the whole value when that set is not empty. Top-level values pass through the
 * two-argument storeValue(), which drops them when canWrite() is false. Migration is a separate
 * step after construction, and it can leave its level to be written by a later commit.
 */
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "SKPlimoPlugin/Core/JSONNumbers.hpp"
#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {
namespace {

// Answers 0 for a missing or non-numeric value, which the constructor takes to mean that no
// version was recorded.
std::int64_t storedInteger(const nlohmann::ordered_json& entry, const char* key) {
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number()) {
        return 0;
    }
    return integerFromJSON(*found);
}

// The result refers into `parent` or to the static empty object, so `parent` must outlive its use;
// don't pass a temporary.
const nlohmann::ordered_json& objectOrEmpty(const nlohmann::ordered_json& parent, const char* key) {
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    if (!parent.is_object()) {
        return empty;
    }
    const auto found = parent.find(key);
    return found != parent.end() && found->is_object() ? *found : empty;
}

bool isStorageTypeKey(const std::string& type) {
    return std::find_if(kStorageTypeKeys.begin(), kStorageTypeKeys.end(),
                        [&](const char* key) { return type == key; }) != kStorageTypeKeys.end();
}

// The entries of a stored object, in order; appending to them directly skips the
// scan for an existing key that the object's own insertions make.
nlohmann::ordered_json::object_t& storedRecordEntries(nlohmann::ordered_json& object) {
    // get_ref throws unless the value is an object, so callers pass only values that were set up
    // as objects.
    return object.get_ref<nlohmann::ordered_json::object_t&>();
}

const nlohmann::ordered_json::object_t& storedRecordEntries(const nlohmann::ordered_json& object) {
    return object.get_ref<const nlohmann::ordered_json::object_t&>();
}

}  // namespace

SKPStorage::StoredRecords::StoredRecords(nlohmann::ordered_json records) {
    // Anything but an object is ignored, and records_ stays the empty object it starts as.
    if (records.is_object()) {
        records_ = std::move(records);
    }
    const auto& entries = storedRecordEntries(records_);
    positions_.reserve(entries.size());
    for (std::size_t position = 0; position < entries.size(); ++position) {
        // The ordered object's own operator[] looks up by key, so access by position goes through
        // the iterator.
        positions_.emplace(entries.begin()[static_cast<std::ptrdiff_t>(position)].first, position);
    }
}

// The pointer is good only until the next append, which may move the entries to new memory.
const nlohmann::ordered_json* SKPStorage::StoredRecords::find(const std::string& documentID) const {
    const auto position = positions_.find(documentID);
    if (position == positions_.end()) {
        return nullptr;
    }
    return &storedRecordEntries(records_).begin()[static_cast<std::ptrdiff_t>(position->second)].second;
}

// A new id is given the current entry count as its position: with three records it gets 3, the
// index at which emplace_back then puts it. The reference is good only until the next append.
nlohmann::ordered_json& SKPStorage::StoredRecords::operator[](const std::string& documentID) {
    auto& entries = storedRecordEntries(records_);
    const auto [position, added] = positions_.try_emplace(documentID, entries.size());
    if (added) {
        try {
            entries.emplace_back(documentID, nullptr);
        } catch (...) {
            // Without this, a failed append would leave a position that points past the last
            // entry.
            positions_.erase(position);
            throw;
        }
    }
    return entries.begin()[static_cast<std::ptrdiff_t>(position->second)].second;
}

SKPStorage::SKPStorage(sk::Document& document, sk::PluginCommand& command, std::int64_t pluginVersion)
    : document_(&document), command_(&command), pluginVersion_(pluginVersion) {
    // Kept as a local for the whole constructor, because `stored` and `hashes` refer into it.
    const nlohmann::ordered_json entry = document.documentData().userInfo(kPluginIdentifier);
    const bool hasEntry = entry.is_object() && !entry.empty();
    const nlohmann::ordered_json& stored = objectOrEmpty(entry, "storage");
    // A copy, unlike its neighbours, since the legacy map may replace it below.
    nlohmann::ordered_json syncMaps = objectOrEmpty(stored, "sync");
    const nlohmann::ordered_json& hashes = objectOrEmpty(stored, "hashes");
    if (const auto skipped = stored.find("skipped"); skipped != stored.end() && skipped->is_array()) {
        for (const auto& id : *skipped) {
            if (id.is_string()) {
                unsyncedPool_.insert(id.get<std::string>());
            }
        }
    }
    std::optional<std::string> kitID;
    if (const auto legacy = entry.find("kitID"); legacy != entry.end() && legacy->is_string()) {
        kitID = legacy->get<std::string>();
    }
    // The older metadata keys count only for a document with no entry under kPluginIdentifier;
    // once there is one, they are not read.
    if (!hasEntry) {
        const nlohmann::ordered_json legacyMap = document.documentData().metadataForKey("com.plimoapp.sync");
        if (legacyMap.is_object()) {
            syncMaps = legacyMap;
        }
        const nlohmann::ordered_json legacyKit = document.documentData().metadataForKey("com.plimoapp.kitid");
        if (legacyKit.is_string()) {
            kitID = legacyKit.get<std::string>();
        }
    }
    // A "connected_kit" object wins over a kit id from either older place.
    if (const auto connected = entry.find("connected_kit"); connected != entry.end() && connected->is_object()) {
        SKPLog("Initializing with connected kit");
        // Going through text turns the ordered value into the plain json type.
        kit_ = SKPKit::withCachedData(nlohmann::json::parse(connected->dump()));
    } else if (kitID) {
        SKPLog("Initializing with kitID " + *kitID);
        kit_ = SKPKit::withID(*kitID);
    }
    SKPLog("Created Kit");

    lastVersion_ = storedInteger(entry, "version");
    firstVersion_ = storedInteger(entry, "first_version");
    minVersion_ = storedInteger(entry, "min_version");
    // The missing versions are written only after "min_version" was read, so a
    // document from a newer plug-in receives nothing at all.
    if (firstVersion_ == 0) {
        firstVersion_ = pluginVersion_;
        storeValue(firstVersion_, "first_version");
    }
    if (minVersion_ == 0) {
        minVersion_ = pluginVersion_;
        storeValue(LastMigration, "min_version");
    }
    // Gives every type key an entry in both maps, even when the document has nothing for it.
    // commitChanges() relies on this when it reads them with at().
    for (const char* type : kStorageTypeKeys) {
        storage_[type] = IndexedSet::withDictionary(objectOrEmpty(syncMaps, type));
        hashStorage_[type] = StoredRecords(objectOrEmpty(hashes, type));
    }
    // Loaded state counts as already stored. A map taken from the legacy metadata is not marked
    // either, so it reaches "storage" only with a later change.
    modified_.clear();
    SKPLog("Initialized storage");
}

bool SKPStorage::canWrite() const {
    // Bundle versions restarted below the storage level that documents record as
    // the oldest writer; this plug-in writes the level-84 format, so it counts as
    // at least that level.
    return std::max<std::int64_t>(pluginVersion_, LastMigration) >= minVersion_;
}

// The kit is kept in memory even when the document cannot be written, since only storeValue()
// checks that.
void SKPStorage::updateKit(std::optional<SKPKit> kit) {
    kit_ = std::move(kit);
    if (kit_) {
        SKPLog("Setting kit: " + std::to_string(kit_->activeVersionNumber()));
        storeValue(
            {{"kit_uuid", kit_->kitID()}, {"space_id", kit_->spaceID()}, {"version", kit_->activeVersionNumber()}},
            "connected_kit");
        SKPLog("Set kit");
    } else {
        storeValue(nullptr, "kitID");
    }
}

// A document without a recorded version has lastVersion_ 0 and so goes through the conversion too.
void SKPStorage::performMigrationsToVersion(std::int64_t target) {
    bool migrated = false;
    if (lastVersion_ <= 83) {
        for (const char* type : kStorageTypeKeys) {
            StoredRecords& hashes = hashStorage_[type];
            SKPLog(std::string("Before ") + type + " - " + hashes.records().dump());
            if (hashes.records().empty()) {
                continue;
            }
            // The stored ids are distinct, so each is appended without a search.
            nlohmann::ordered_json converted = nlohmann::ordered_json::object();
            auto& entries = storedRecordEntries(converted);
            bool changed = false;
            // A record "a": "h1" becomes "a": {"hash": "h1"}, an object is copied as it is, and
            // any other value is dropped.
            for (const auto& [documentID, value] : hashes.records().items()) {
                if (value.is_string()) {
                    entries.emplace_back(documentID, nlohmann::ordered_json{{"hash", value}});
                    changed = true;
                } else if (value.is_object()) {
                    entries.emplace_back(documentID, value);
                } else {
                    changed = true;
                }
            }
            // Records that are records already change nothing in the document.
            if (changed) {
                // Replaced only after the loop, which is still walking the old records.
                hashes = StoredRecords(std::move(converted));
                modified_.insert(type);
                migrated = true;
            }
        }
    }
    // Comes before levelPending_ is set, so on a first migration this commit writes "storage"
    // without the level, and the end of the method decides when that follows.
    commitChanges();
    // Must be worked out before lastVersion_ is overwritten, or the comparison with `target` would
    // find no difference.
    levelPending_ = lastVersion_ != target || minVersion_ != LastMigration;
    lastVersion_ = target;
    // A level recorded alone would mark an unchanged document as changed: it is
    // written with the document's next sync state, which it describes.
    if (migrated) {
        writeMigrationLevel();
    }
}

// Does nothing once the level has been handled, so commitChanges() can call it after each write.
void SKPStorage::writeMigrationLevel() {
    if (!levelPending_) {
        return;
    }
    levelPending_ = false;
    storeValue(lastVersion_, "version");
    storeValue(LastMigration, "min_version");
}

// The key is checked first because operator[] on the map would quietly create a pairing for an
// unknown type.
IndexedSet& SKPStorage::setFor(const std::string& type) {
    if (!isStorageTypeKey(type)) {
        throw std::invalid_argument("no storage type " + type);
    }
    return storage_[type];
}

// Needs no key list: the constructor entered every valid type, so a missing entry means an invalid
// key.
const IndexedSet& SKPStorage::setFor(const std::string& type) const {
    const auto found = storage_.find(type);
    if (found == storage_.end()) {
        throw std::invalid_argument("no storage type " + type);
    }
    return found->second;
}

SKPStorage::StoredRecords& SKPStorage::hashesFor(const std::string& type) {
    if (!isStorageTypeKey(type)) {
        throw std::invalid_argument("no storage type " + type);
    }
    return hashStorage_[type];
}

// A stored value that is not an object, such as a plain hash text before migration, counts as no
// record. An unknown type throws instead.
const nlohmann::ordered_json* SKPStorage::recordFor(const std::string& documentID, const std::string& type) const {
    const auto hashes = hashStorage_.find(type);
    if (hashes == hashStorage_.end()) {
        throw std::invalid_argument("no storage type " + type);
    }
    const nlohmann::ordered_json* record = hashes->second.find(documentID);
    return record != nullptr && record->is_object() ? record : nullptr;
}

// Despite reading like a lookup, this can change the state: a new id is paired and the type
// marked, so later calls answer the same id. It reaches the document only with the next commit.
std::string SKPStorage::syncIDForDocumentID(const std::string& documentID, const std::string& type) {
    IndexedSet& set = setFor(type);
    if (auto existing = set.indexForObject(documentID)) {
        return *existing;
    }
    std::string syncID = makeSyncID();
    set.insertObject(documentID, syncID);
    modified_.insert(type);
    return syncID;
}

std::optional<std::string> SKPStorage::existingSyncIDForDocumentID(const std::string& documentID,
                                                                   const std::string& type) const {
    return setFor(type).indexForObject(documentID);
}

std::optional<std::string> SKPStorage::documentIDForSyncID(const std::string& syncID, const std::string& type) const {
    return setFor(type).objectForIndex(syncID);
}

void SKPStorage::addSyncID(const std::string& syncID, const std::string& documentID, const std::string& type) {
    setFor(type).insertObject(documentID, syncID);
    modified_.insert(type);
}

void SKPStorage::removeSyncID(const std::string& syncID, const std::string& type) {
    // An id that was not paired leaves the type unmarked, which avoids a needless write.
    if (setFor(type).removeIndex(syncID)) {
        modified_.insert(type);
    }
}

// Returns copies, so the caller may change the pairings while going through the result.
std::vector<std::string> SKPStorage::layerIDs() const {
    std::vector<std::string> ids;
    for (const auto& [syncID, documentID] : setFor("layers").byIndex()) {
        ids.push_back(documentID);
    }
    return ids;
}

// Empty when the object has no record or the record lacks `key`. A stored null is different: it
// comes back as a json null inside a filled optional.
std::optional<nlohmann::ordered_json> SKPStorage::storedValueForKey(const std::string& key,
                                                                    const std::string& documentID,
                                                                    const std::string& type) const {
    const nlohmann::ordered_json* record = recordFor(documentID, type);
    if (record == nullptr) {
        return std::nullopt;
    }
    const auto value = record->find(key);
    return value == record->end() ? std::nullopt : std::optional<nlohmann::ordered_json>(*value);
}

// A "hash" that is not text is answered as if it were missing.
std::optional<std::string> SKPStorage::storedHashForObject(const std::string& documentID,
                                                           const std::string& type) const {
    const auto value = storedValueForKey("hash", documentID, type);
    return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

std::optional<std::string> SKPStorage::storedNameForObject(const std::string& documentID,
                                                           const std::string& type) const {
    const auto value = storedValueForKey("name", documentID, type);
    return value && value->is_string() ? std::optional<std::string>(value->get<std::string>()) : std::nullopt;
}

void SKPStorage::storeValue(const nlohmann::ordered_json& value, const std::string& key, const std::string& documentID,
                            const std::string& type) {
    SKPDebugLog("Storing value for object " + documentID);
    // operator[] appends null for a new id, and the check below turns it into an empty record. An
    // existing value that is not an object is discarded the same way.
    nlohmann::ordered_json& record = hashesFor(type)[documentID];
    if (!record.is_object()) {
        record = nlohmann::ordered_json::object();
    }
    record[key] = value;
    // The type is marked even when the new value equals the old one.
    modified_.insert(type);
}

// Stores both values, while the three-argument overload stores the name alone. All parameters are
// strings, so the compiler can't notice swapped arguments; only their number picks the overload.
void SKPStorage::storeName(const std::string& name, const std::string& hash, const std::string& documentID,
                           const std::string& type) {
    storeValue(name, "name", documentID, type);
    storeValue(hash, "hash", documentID, type);
}

void SKPStorage::storeHash(const std::string& hash, const std::string& documentID, const std::string& type) {
    storeValue(hash, "hash", documentID, type);
}

void SKPStorage::storeName(const std::string& name, const std::string& documentID, const std::string& type) {
    storeValue(name, "name", documentID, type);
}

// modified_ decides only whether to write, not what. "storage" is one value that is replaced as a
// whole, so all types and the pool go into it; a type left out would be lost from the document.
void SKPStorage::commitChanges() {
    if (modified_.empty()) {
        return;
    }
    nlohmann::ordered_json sync = nlohmann::ordered_json::object();
    nlohmann::ordered_json hashes = nlohmann::ordered_json::object();
    for (const char* type : kStorageTypeKeys) {
        sync[type] = storage_.at(type).dictionary();
        hashes[type] = hashStorage_.at(type).records();
    }
    nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
    for (const std::string& id : unsyncedPool_) {
        skipped.push_back(id);
    }
    // modified_ is cleared inside this call, and only if the value was handed to the command.
    storeValue({{"sync", std::move(sync)}, {"hashes", std::move(hashes)}, {"skipped", std::move(skipped)}}, "storage");
    // A level held back by performMigrationsToVersion() goes out here, right after the state it
    // describes.
    writeMigrationLevel();
}

void SKPStorage::storeValue(const nlohmann::ordered_json& value, const std::string& key) {
    // Returning here leaves modified_ as it was, so on a newer document hasChanges() stays true
    // after a commit.
    if (!canWrite()) {
        return;
    }
    command_->setValue(value, key, *document_, kPluginIdentifier);
    // Only a written "storage" holds the pending changes; other keys leave them.
    if (key == "storage") {
        modified_.clear();
    }
}

}  // namespace skp
