// The sync state that a design document carries for the plug-in: the connected
// kit, the sync id of each document object per type, the hash and name each object
// had at its last sync, and the new objects the user chose to leave out of the kit
// (the unsynced pool). Loaded once from the document's plug-in values under
// "com.plimoapp.plimo", changed in memory, and written back only through the
// host's plug-in command: commitChanges() writes "storage" when something changed.
//
// A document whose "min_version" is above what this plug-in writes is read but
// never written, not even while loading.
//
// One per open document, owned by its toolbar; main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPKit.hpp"
#include "SKPlimoPlugin/Sync/IndexedSet.hpp"

namespace sk {
class Document;
class PluginCommand;
}  // namespace sk

namespace skp {

inline constexpr const char* kPluginIdentifier = "com.plimoapp.plimo";
// The type keys, in the order they are always handled.
inline constexpr std::array<const char*, 5> kStorageTypeKeys = {"symbols", "layerStyles", "textStyles", "layers",
                                                                "colors"};

class SKPStorage {
public:
    // Loads the state of `document`; writes "first_version" and "min_version" when
    // missing (unless the document is newer than this plug-in). `document` and
    // `command` must outlive the storage. `pluginVersion` is the running bundle's.
    SKPStorage(sk::Document& document, sk::PluginCommand& command, std::int64_t pluginVersion);

    SKPStorage(const SKPStorage&) = delete;
    SKPStorage& operator=(const SKPStorage&) = delete;

    const std::optional<SKPKit>& kit() const { return kit_; }
    // Keeps `kit` and records it under "connected_kit"; none removes only the
    // legacy "kitID", so the kit named by "connected_kit" returns on the next load.
    void updateKit(std::optional<SKPKit> kit);

    std::int64_t lastVersion() const { return lastVersion_; }
    std::int64_t firstVersion() const { return firstVersion_; }
    std::int64_t minVersion() const { return minVersion_; }
    // Whether top-level writes reach the document (it is not newer than this plug-in).
    bool canWrite() const;

    // Turns plain hash texts of documents below level 84 into records, commits,
    // then records `target` under "version" and 84 under "min_version": at once
    // when hashes were migrated, else with the next commit that writes "storage",
    // so a document the migrations leave as it was is not changed by them.
    void performMigrationsToVersion(std::int64_t target);

    // The sync id of a document object, created (and the type marked) when missing.
    // Throws std::invalid_argument for a type key not in kStorageTypeKeys (also below).
    std::string syncIDForDocumentID(const std::string& documentID, const std::string& type);
    std::optional<std::string> existingSyncIDForDocumentID(const std::string& documentID,
                                                           const std::string& type) const;
    std::optional<std::string> documentIDForSyncID(const std::string& syncID, const std::string& type) const;
    // Pairs the two, dropping the earlier pairings of either.
    void addSyncID(const std::string& syncID, const std::string& documentID, const std::string& type);
    // Unpairs `syncID`; the removal is written with the next commit.
    void removeSyncID(const std::string& syncID, const std::string& type);
    // Every document id of the "layers" map.
    std::vector<std::string> layerIDs() const;

    std::optional<std::string> storedHashForObject(const std::string& documentID, const std::string& type) const;
    std::optional<std::string> storedNameForObject(const std::string& documentID, const std::string& type) const;
    std::optional<nlohmann::ordered_json> storedValueForKey(const std::string& key, const std::string& documentID,
                                                            const std::string& type) const;
    void storeName(const std::string& name, const std::string& hash, const std::string& documentID,
                   const std::string& type);
    void storeHash(const std::string& hash, const std::string& documentID, const std::string& type);
    void storeName(const std::string& name, const std::string& documentID, const std::string& type);
    void storeValue(const nlohmann::ordered_json& value, const std::string& key, const std::string& documentID,
                    const std::string& type);

    // The pool itself: sessions add and remove ids, then call didChangeUnsyncPool().
    std::set<std::string>& unsyncedPool() { return unsyncedPool_; }
    void didChangeUnsyncPool() { modified_.insert("skipped"); }
    bool hasChanges() const { return !modified_.empty(); }

    // Writes "storage" when anything changed since the last write of it.
    void commitChanges();
    // Writes one top-level value (null removes the key); nothing on a newer document.
    void storeValue(const nlohmann::ordered_json& value, const std::string& key);

private:
    // One type's records, {document id: record} in the order the document holds
    // them, with each id's position so that a lookup does not scan the object.
    // Records are only ever replaced or appended, so positions stay valid.
    class StoredRecords {
    public:
        StoredRecords() = default;
        explicit StoredRecords(nlohmann::ordered_json records);
        const nlohmann::ordered_json& records() const { return records_; }
        // The stored value of `documentID`, if any (it may be a record or not).
        const nlohmann::ordered_json* find(const std::string& documentID) const;
        // The stored value of `documentID`, appended as null when missing.
        nlohmann::ordered_json& operator[](const std::string& documentID);

    private:
        nlohmann::ordered_json records_ = nlohmann::ordered_json::object();
        std::unordered_map<std::string, std::size_t> positions_;
    };

    IndexedSet& setFor(const std::string& type);
    const IndexedSet& setFor(const std::string& type) const;
    StoredRecords& hashesFor(const std::string& type);
    const nlohmann::ordered_json* recordFor(const std::string& documentID, const std::string& type) const;
    // Writes the migration level when it is still to be recorded.
    void writeMigrationLevel();

    sk::Document* document_;
    sk::PluginCommand* command_;
    std::int64_t pluginVersion_;
    std::optional<SKPKit> kit_;
    std::int64_t lastVersion_ = 0;
    std::int64_t firstVersion_ = 0;
    std::int64_t minVersion_ = 0;
    std::map<std::string, IndexedSet> storage_;         // type key -> pairing
    std::map<std::string, StoredRecords> hashStorage_;  // type key -> {document id: record}
    std::set<std::string> unsyncedPool_;
    std::set<std::string> modified_;  // type keys and "skipped" changed since "storage" was written
    bool levelPending_ = false;       // the level of the last migration is not written yet
};

}  // namespace skp
