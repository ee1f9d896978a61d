/*
 * Checks that SKPStorage reads sync pairings, hashes, names, the kit and version levels from a
 * document's plug-in values, and that a commit with nothing changed writes nothing. SavedDocument
 * runs the storage against a real file, so state has to survive a save and a reopen, while
 * MemoryDocument lets a test seed and read the values directly. A typical test seeds values,
 * builds a storage over them, changes it, calls commitChanges() and then looks at the values or
 * the number of writes. Pairings and records reach the document with the commit, whereas kit
 * updates and migrations are checked without one.
 */
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace skp {
namespace {

// A document saved to and opened from a real file, written through a plug-in
// command as the host writes.
class SavedDocument : public sk::PluginCommand {
public:
    // The empty file has to exist before reopen() can open it. The path is built from folder_,
    // which works because folder_ is declared before file_ and members are initialised in
    // declaration order.
    SavedDocument() : file_(std::filesystem::path(folder_.path().toStdString()) / "Doc.sketch") {
        sk::SketchDocument::writeEmpty(file_);
        reopen();
    }
    // The storage is given this object as its plug-in command, so each value written through the
    // command adds one to the counter. The document argument is ignored: the value goes to the
    // model of the document that is open now.
    void setValue(const nlohmann::ordered_json& value, const std::string& key, sk::Document&,
                  const std::string& pluginID) override {
        ++writes;
        document_->model().setUserValue(pluginID, key, value);
    }
    // Saves, closes and opens the file again.
    void saveAndReopen() {
        document_->model().save();
        reopen();
    }
    // Seeds values directly in the model, bypassing setValue(), so the counter does not move. The
    // save and reopen turn the seed into the file's saved state, so a later modified() tells only
    // of changes made after it.
    void setValues(const nlohmann::ordered_json& values) {
        for (const auto& [key, value] : values.items()) {
            document_->model().setUserValue(kPluginIdentifier, key, value);
        }
        saveAndReopen();
    }
    nlohmann::ordered_json values() const { return document_->model().userInfo(kPluginIdentifier); }
    // Whether the document has changes to save.
    bool modified() const { return document_->model().modified(); }
    // The counter is cleared before the storage is built, so writes made while loading are counted
    // as well. The storage is built on the document open at this moment, which saveAndReopen()
    // destroys; load again after reopening.
    std::unique_ptr<SKPStorage> load(std::int64_t version = 1) {
        writes = 0;
        return std::make_unique<SKPStorage>(*document_, *this, version);
    }
    int writes = 0;

private:
    void reopen() {
        // Destroys the old document before the file is opened again. The assignment alone would
        // open the new one while the old one still existed.
        document_.reset();
        document_ = std::make_unique<sk::HostDocument>(sk::SketchDocument::open(file_));
    }
    // Members are destroyed in reverse order, so the document goes before QTemporaryDir removes
    // the folder and the file in it. Keep this order.
    QTemporaryDir folder_;
    std::filesystem::path file_;
    std::unique_ptr<sk::HostDocument> document_;
};

TEST(SKPStorage, NewDocumentGetsVersionsButNoStorage) {
    SavedDocument document;
    auto storage = document.load();
    // first_version takes the version that load() passes, 1 by default. This key and min_version
    // account for the two writes counted at the end of the test.
    EXPECT_EQ(document.values()["first_version"], 1);
    EXPECT_EQ(document.values()["min_version"], LastMigration);
    EXPECT_FALSE(document.values().contains("storage"));
    storage->commitChanges();
    EXPECT_EQ(document.writes, 2);  // nothing changed since loading
}

TEST(SKPStorage, SyncStateSurvivesSaveAndReopen) {
    SavedDocument document;
    std::string symbolID;
    {
        auto storage = document.load();
        // An id without a pairing gets a new sync id here; the second call below must return the
        // same one instead of making another.
        symbolID = storage->syncIDForDocumentID("S1", "symbols");
        EXPECT_TRUE(isCanonicalSyncID(symbolID));
        EXPECT_EQ(storage->syncIDForDocumentID("S1", "symbols"), symbolID);
        // The arguments are name, hash, document id and type. The form without a hash, used
        // further down, leaves the stored hash as it is.
        storage->storeName("Buttons/Primary", "abc", "S1", "symbols");
        // The set is changed in place through the returned reference, so the storage is told of
        // the change separately before the commit.
        storage->unsyncedPool().insert("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        storage->didChangeUnsyncPool();
        storage->commitChanges();
        document.saveAndReopen();
    }
    auto storage = document.load();
    EXPECT_EQ(storage->existingSyncIDForDocumentID("S1", "symbols"), symbolID);
    EXPECT_EQ(storage->documentIDForSyncID(symbolID, "symbols"), "S1");
    EXPECT_EQ(storage->storedHashForObject("S1", "symbols"), "abc");
    EXPECT_EQ(storage->storedNameForObject("S1", "symbols"), "Buttons/Primary");
    EXPECT_TRUE(storage->unsyncedPool().contains("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    // The "existing" lookup makes no pairing for an unknown id. If it did, the commit below would
    // have something to write and the count would not stay at 0.
    EXPECT_EQ(storage->existingSyncIDForDocumentID("unknown", "symbols"), std::nullopt);
    storage->commitChanges();
    EXPECT_EQ(document.writes, 0);
}

TEST(SKPStorage, LevelEightyThreeHashesMigrate) {
    SavedDocument document;
    document.setValues(nlohmann::ordered_json::parse(R"({
        "version": 83, "first_version": 70, "min_version": 70,
        "storage": {"sync": {"layers": {"11111111-1111-1111-1111-111111111111": "L1"}},
                    "hashes": {"layers": {"L1": "oldhash", "L2": {"hash": "h2", "name": "n"}, "L3": 5}}}})"));
    auto storage = document.load();
    // The ids come from the sync pairings, not from the hashes: L2 and L3 have hash entries but no
    // pairing, so they are not listed.
    EXPECT_EQ(storage->layerIDs(), std::vector<std::string>{"L1"});
    // The level passed in becomes the stored version, 83 to 90, and min_version rises from 70 to
    // LastMigration. The result is read without a commit, so the migration itself must have
    // written it.
    storage->performMigrationsToVersion(90);
    const auto values = document.values();
    EXPECT_EQ(values["version"], 90);
    EXPECT_EQ(values["min_version"], LastMigration);
    // The bare string of L1 is wrapped in a record, L2 is already a record and stays as it is, and
    // L3, a number, is dropped.
    EXPECT_EQ(values["storage"]["hashes"]["layers"],
              nlohmann::ordered_json::parse(R"({"L1": {"hash": "oldhash"}, "L2": {"hash": "h2", "name": "n"}})"));
    EXPECT_EQ(storage->storedHashForObject("L1", "layers"), "oldhash");
}

// Migrations that find nothing to change leave the document unchanged; the level
// they reached is recorded with the next sync state written.
TEST(SKPStorage, MigrationsThatChangeNothingLeaveTheDocumentUnchanged) {
    // The first document is already at level 90. The second is at 83, so its level does rise, but
    // its only hash is already a record and there is nothing to convert.
    const char* const cases[] = {
        R"({"version": 90, "first_version": 70, "min_version": 84,
            "storage": {"hashes": {"layers": {"L1": {"hash": "h1"}}}}})",
        R"({"version": 83, "first_version": 70, "min_version": 70,
            "storage": {"hashes": {"layers": {"L1": {"hash": "h1"}}}}})",
    };
    for (const char* values : cases) {
        SCOPED_TRACE(values);
        SavedDocument document;
        document.setValues(nlohmann::ordered_json::parse(values));
        auto storage = document.load();
        storage->performMigrationsToVersion(90);
        // The counter covers writes through the plug-in command; modified() also covers changes
        // made to the model by another route.
        EXPECT_EQ(document.writes, 0);
        EXPECT_FALSE(document.modified());

        // A real change, h1 to h2, makes the commit write the storage, and the level reached
        // earlier must be written along with it.
        storage->storeHash("h2", "L1", "layers");
        storage->commitChanges();
        EXPECT_EQ(document.values()["version"], 90);
        EXPECT_EQ(document.values()["min_version"], LastMigration);
        EXPECT_EQ(document.values()["storage"]["hashes"]["layers"]["L1"]["hash"], "h2");
    }
}

TEST(SKPStorage, StorageIsWrittenOnlyWithItsOwnKey) {
    test::MemoryDocument document;
    auto storage = document.storage();
    storage->addSyncID("11111111-1111-1111-1111-111111111111", "S1", "symbols");
    storage->storeValue(5, "version");  // another key: the change stays pending
    EXPECT_TRUE(storage->hasChanges());
    storage->commitChanges();
    EXPECT_FALSE(storage->hasChanges());
    EXPECT_EQ(document.values["storage"]["sync"]["symbols"]["11111111-1111-1111-1111-111111111111"], "S1");

    // A removal is written with the next commit.
    storage->removeSyncID("11111111-1111-1111-1111-111111111111", "symbols");
    storage->commitChanges();
    // Removing the last pairing leaves an empty "symbols" dictionary in place rather than dropping
    // the key.
    EXPECT_TRUE(document.values["storage"]["sync"]["symbols"].empty());
    const int writes = document.writes;
    storage->removeSyncID("22222222-2222-2222-2222-222222222222", "symbols");  // not paired
    storage->commitChanges();
    EXPECT_EQ(document.writes, writes);
}

TEST(SKPStorage, RepairingDropsTheStalePairing) {
    test::MemoryDocument document;
    auto storage = document.storage();
    const std::string id = "11111111-1111-1111-1111-111111111111";
    storage->addSyncID(id, "OLD", "layers");
    // A sync id is paired with one document id at a time. Pairing it again must also clear the
    // reverse lookup, or OLD would still answer with this id and be listed beside NEW.
    storage->addSyncID(id, "NEW", "layers");
    EXPECT_EQ(storage->existingSyncIDForDocumentID("OLD", "layers"), std::nullopt);
    EXPECT_EQ(storage->existingSyncIDForDocumentID("NEW", "layers"), id);
    EXPECT_EQ(storage->layerIDs(), std::vector<std::string>{"NEW"});
}

TEST(SKPStorage, NewerDocumentIsNeverWritten) {
    test::MemoryDocument document;
    // A min_version of 500 is beyond what this code accepts, which makes the whole storage
    // read-only.
    document.values = {{"min_version", 500}};
    auto storage = document.storage();
    EXPECT_FALSE(storage->canWrite());
    // This call, the kit update and the migration would each lead to a write in a writable
    // document. The closing comparison covers the whole dictionary, so an added version key would
    // fail the test too.
    storage->syncIDForDocumentID("S1", "symbols");
    storage->commitChanges();
    storage->updateKit(SKPKit::withID("K1"));
    storage->performMigrationsToVersion(1);
    EXPECT_EQ(document.writes, 0);
    EXPECT_EQ(document.values, nlohmann::ordered_json({{"min_version", 500}}));
}

TEST(SKPStorage, ClearedKitReturnsOnReopen) {
    SavedDocument document;
    {
        auto storage = document.load();
        storage->updateKit(SKPKit::withCachedData({{"kit_uuid", "K1"}, {"space_id", "7"}, {"version", 3}}));
        // Clearing the kit affects only the storage in memory. The stored kit data stays in the
        // document, and since no commit is made here, the first update must have written it by
        // itself.
        storage->updateKit(std::nullopt);
        EXPECT_FALSE(storage->kit());
        document.saveAndReopen();
    }
    auto storage = document.load();
    // Uses ASSERT because the lines after it dereference the kit.
    ASSERT_TRUE(storage->kit());
    EXPECT_EQ(storage->kit()->kitID(), "K1");
    EXPECT_EQ(storage->kit()->activeVersionNumber(), 3);
}

// The stored hash and name each id answers, in one line ("-" for none).
std::string storedRecordText(const SKPStorage& storage, const std::string& documentID, const std::string& type) {
    return storage.storedHashForObject(documentID, type).value_or("-") + " " +
           storage.storedNameForObject(documentID, type).value_or("-");
}

TEST(SKPStorage, RecordsAreFoundAndWrittenInTheirStoredOrder) {
    test::MemoryDocument document;
    // Ids out of byte order, a record that is not a dictionary, and another type
    // holding an id of this one.
    const std::string stored =
        R"({"sync":{"symbols":{},"layerStyles":{},"textStyles":{},"layers":{},"colors":{}},)"
        R"("hashes":{"symbols":{"S3":{"hash":"h3","name":"Three"},"S1":{"name":"One","hash":"h1"},"S9":"bare",)"
        R"("S2":{"hash":"h2"}},"layerStyles":{},"textStyles":{},"layers":{"S1":{"hash":"layer"}},"colors":{}},)"
        R"("skipped":[]})";
    // ordered_json keeps keys in the order parsed, so the dump at the end can be compared with the
    // stored text character by character.
    document.values = {{"version", 90},
                       {"first_version", 1},
                       {"min_version", LastMigration},
                       {"storage", nlohmann::ordered_json::parse(stored)}};
    auto storage = document.storage();
    // S9 holds a bare string and S4 is absent, yet both answer "- -". S2 has a hash but no name,
    // hence "h2 -".
    const std::vector<std::pair<std::string, std::string>> loaded = {
        {"S3", "h3 Three"}, {"S1", "h1 One"}, {"S9", "- -"}, {"S2", "h2 -"}, {"S4", "- -"}};
    for (const auto& [id, expected] : loaded) {
        EXPECT_EQ(storedRecordText(*storage, id, "symbols"), expected) << id;
    }
    // Records are kept apart by type: S1 under layers must not answer with the symbol's hash,
    // before or after the changes below.
    EXPECT_EQ(storedRecordText(*storage, "S1", "layers"), "layer -");

    // Existing ids change in place; new ones go last, in the order they came.
    storage->storeHash("h1b", "S1", "symbols");
    // The bare value of S9 is replaced by a record in the same place, between S1 and S2.
    storage->storeName("Nine", "h9", "S9", "symbols");
    for (int index = 0; index < 100; ++index) {
        storage->storeName("New " + std::to_string(index), "n" + std::to_string(index), "N" + std::to_string(index),
                           "symbols");
    }
    storage->storeName("Two", "S2", "symbols");
    const std::vector<std::pair<std::string, std::string>> stores = {
        {"S3", "h3 Three"}, {"S1", "h1b One"},     {"S9", "h9 Nine"},     {"S2", "h2 Two"},
        {"N0", "n0 New 0"}, {"N57", "n57 New 57"}, {"N99", "n99 New 99"}, {"N100", "- -"}};
    for (const auto& [id, expected] : stores) {
        EXPECT_EQ(storedRecordText(*storage, id, "symbols"), expected) << id;
    }
    EXPECT_EQ(storedRecordText(*storage, "S1", "layers"), "layer -");

    storage->commitChanges();
    // Key order inside a record counts as well: S1 keeps its name first, the new record of S9 has
    // the name before the hash, and S2 gains its name after the hash it already had.
    std::string symbols = R"({"S3":{"hash":"h3","name":"Three"},"S1":{"name":"One","hash":"h1b"},)"
                          R"("S9":{"name":"Nine","hash":"h9"},"S2":{"hash":"h2","name":"Two"})";
    for (int index = 0; index < 100; ++index) {
        const std::string number = std::to_string(index);
        symbols += R"(,"N)" + number + R"(":{"name":"New )" + number + R"(","hash":"n)" + number + R"("})";
    }
    symbols += "}";
    std::string expected = stored;
    const std::string before = R"({"S3":{"hash":"h3","name":"Three"},"S1":{"name":"One","hash":"h1"},"S9":"bare",)"
                               R"("S2":{"hash":"h2"}})";
    // Only the symbols part is swapped, so every other part must come out unchanged. The text in
    // before has to match stored exactly; if find() failed, replace() would throw.
    expected.replace(expected.find(before), before.size(), symbols);
    EXPECT_EQ(document.values["storage"].dump(), expected);
}

TEST(SKPStorage, MigratedRecordsAreFoundInTheirStoredOrder) {
    test::MemoryDocument document;
    document.values = nlohmann::ordered_json::parse(R"({
        "version": 83, "first_version": 70, "min_version": 70,
        "storage": {"hashes": {"layers": {"L3": "h3", "L1": {"name": "One", "hash": "h1"}, "L2": 5, "L0": "h0"}}}})");
    auto storage = document.storage();
    storage->performMigrationsToVersion(90);
    // Dropping L2 moves L0 from fourth place to third, and lookups must still find the right
    // record after that shift.
    const std::vector<std::pair<std::string, std::string>> migrated = {
        {"L3", "h3 -"}, {"L1", "h1 One"}, {"L2", "- -"}, {"L0", "h0 -"}};
    for (const auto& [id, expected] : migrated) {
        EXPECT_EQ(storedRecordText(*storage, id, "layers"), expected) << id;
    }
    EXPECT_EQ(document.values["storage"]["hashes"]["layers"].dump(),
              R"({"L3":{"hash":"h3"},"L1":{"name":"One","hash":"h1"},"L0":{"hash":"h0"}})");

    // The dropped id comes back last; the others keep their places.
    storage->storeHash("h2", "L2", "layers");
    storage->storeName("Zero", "L0", "layers");
    EXPECT_EQ(storedRecordText(*storage, "L2", "layers"), "h2 -");
    EXPECT_EQ(storedRecordText(*storage, "L0", "layers"), "h0 Zero");
    storage->commitChanges();
    EXPECT_EQ(document.values["storage"]["hashes"]["layers"].dump(),
              R"({"L3":{"hash":"h3"},"L1":{"name":"One","hash":"h1"},"L0":{"hash":"h0","name":"Zero"},)"
              R"("L2":{"hash":"h2"}})");
}

TEST(SKPStorage, LegacyMetadata) {
    test::MemoryDocument document;
    // Only metadata is seeded, not values, so both the pairing and the kit must come from there.
    // The pairing has the same shape as in the storage: type, then sync id, then document id.
    document.metadata["com.plimoapp.sync"] = {{"colors", {{"11111111-1111-1111-1111-111111111111", "C1"}}}};
    document.metadata["com.plimoapp.kitid"] = "LEGACY";
    auto storage = document.storage();
    ASSERT_TRUE(storage->kit());
    EXPECT_EQ(storage->kit()->kitID(), "LEGACY");
    EXPECT_EQ(storage->documentIDForSyncID("11111111-1111-1111-1111-111111111111", "colors"), "C1");
}

}  // namespace
}  // namespace skp
