// What a "sync" push reads out of a real document model: masters, then the shared
// layers with the masters and styles they use, then styles and colours, each a
// copy as text with its keys in byte order; also from a host that hands every layer over
// as a temporary.
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Script/DocumentGatherer.hpp"
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A host without a walk of its own: the interface's walk asks for each layer
// alone and hands over a temporary.
class LayerByLayerDocument : public sk::HostDocument {
public:
    using sk::HostDocument::HostDocument;
    // The qualified call turns virtual dispatch off, so the interface's own body runs even though
    // the host class sits between; an unqualified call here would call itself without end.
    void forEachLayerJSON(const std::function<void(const ordered_json&)>& visit) const override {
        sk::Document::forEachLayerJSON(visit);
    }
};

// Keys out of byte order, as a document file may hold them.
ordered_json gatherMaster() {
    // The numbers and strings are picked for what a rewrite of the text could change: a third,
    // 1e-3, a negative, a slash, letters outside ASCII, and 18446744073709551615, the largest
    // unsigned 64-bit value, which a detour through a double would round. The symbolID is what the
    // card's instance points at.
    return {{"_class", "symbolMaster"},
            {"do_objectID", "M1"},
            {"symbolID", "SYM-1"},
            {"name", "Buttons/Primary"},
            {"frame", {{"y", 0}, {"x", 0}, {"width", 80}, {"height", 32}}},
            {"layers",
             {{{"_class", "text"},
               {"do_objectID", "T1"},
               {"name", "\u00c9tiquette \u2713"},
               {"isLocked", true},
               {"frame", {{"y", 1.25}, {"x", -3}, {"width", 1e-3}, {"height", 18446744073709551615ULL}}},
               {"style", {{"opacity", 1.0 / 3}, {"name", "s"}, {"fills", {{{"b", {}}, {"a", "/"}}}}}}}}}};
}

// The card needs one object of both kinds that travel with a layer: its style names LS1 through
// sharedObjectID, and the instance nested inside it names the master by symbolID SYM-1, not by its
// do_objectID M1.
ordered_json gatherCard() {
    return {{"_class", "group"},
            {"do_objectID", "G1"},
            {"name", "Card"},
            {"style", {{"sharedObjectID", "LS1"}, {"opacity", 1}}},
            {"layers", {{{"_class", "symbolInstance"}, {"do_objectID", "I1"}, {"symbolID", "SYM-1"}}}}};
}

const ordered_json kLayerStyle = {{"_class", "sharedStyle"}, {"do_objectID", "LS1"}, {"name", "Shadow"}};
const ordered_json kTextStyle = {{"_class", "sharedStyle"}, {"do_objectID", "TS1"}, {"name", "Body"}};
const ordered_json kColor = {{"_class", "MSImmutableColorAsset"},
                             {"name", "Sky"},
                             {"do_objectID", "C1"},
                             {"color", {{"red", 0.5}, {"green", 0.25}, {"blue", 1}, {"alpha", 1}}}};

// The text of the document's copy of an object as nlohmann::json writes it (keys in byte order).
std::string sortedForm(const ordered_json& object) { return json::parse(object.dump()).dump(); }

// Builds the host on a real file inside the folder, so the caller must keep the folder alive for
// as long as it uses the host.
template <typename Host>
std::unique_ptr<Host> gatherDocument(const QTemporaryDir& folder) {
    const auto file = std::filesystem::path(folder.path().toStdString()) / "Gather.sketch";
    sk::SketchDocument::writeEmpty(file);
    auto host = std::make_unique<Host>(sk::SketchDocument::open(file));
    // The card goes in before the master on purpose: the snapshot is expected to list the master
    // first, so its order cannot simply be the order of the document.
    host->model().addLayer(gatherCard(), std::nullopt);
    host->model().addLayer(gatherMaster(), std::nullopt);
    host->model().putDocumentObject("layerStyles", kLayerStyle);
    host->model().putDocumentObject("layerTextStyles", kTextStyle);
    host->model().putDocumentObject("colorAssets", kColor);
    return host;
}

// Runs the same expectations for both host types, so the two ways of walking the layers must give
// the same snapshot.
template <typename Host>
void expectSyncSnapshot() {
    // Declared before the host so that it is destroyed after it; QTemporaryDir deletes its files
    // when it goes.
    QTemporaryDir folder;
    auto host = gatherDocument<Host>(folder);
    test::MemoryDocument values;
    SKPStorage storage(*host, values, 1);
    // Only the card has a sync id beforehand. The other four objects must be given theirs while
    // gathering, which the canonical form and the storage lookup below check.
    storage.addSyncID(test::syncIDNumber(7), "G1", "layers");

    const DocumentSnapshot snapshot = snapshotForPush(*host, storage, "sync");
    // One pair of type and document id for each object, in the order the snapshot must have. The
    // checks further down use these positions: 0 is the master, 1 the card, 2 the layer style and
    // 4 the colour.
    const std::vector<std::pair<std::string, std::string>> expected = {{"SKETCH_SYMBOL", "M1"},
                                                                       {"SKETCH_LAYER", "G1"},
                                                                       {"SKETCH_LAYER_STYLE", "LS1"},
                                                                       {"SKETCH_TEXT_STYLE", "TS1"},
                                                                       {"COLOR", "C1"}};
    // An assertion rather than an expectation, since the loop and the later checks index into the
    // objects.
    ASSERT_EQ(snapshot.objects.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const GatheredObject& object = snapshot.objects[index];
        EXPECT_EQ(object.type, expected[index].first) << index;
        EXPECT_EQ(object.documentID, expected[index].second) << index;
        EXPECT_TRUE(isCanonicalSyncID(object.syncID)) << object.syncID;
        // An id that was handed out but not stored under the key for the object's type would pass
        // the check of its form and fail here.
        EXPECT_EQ(object.syncID, storage.syncIDForDocumentID(object.documentID, storageKeyForType(object.type)));
    }
    // The id registered above must be kept, not replaced by a new one.
    EXPECT_EQ(snapshot.objects[1].syncID, test::syncIDNumber(7));

    const auto& master = snapshot.objects[0];
    EXPECT_EQ(master.content, sortedForm(host->model().layerJSON("M1")));
    EXPECT_EQ(master.name, "Buttons/Primary");
    const auto& card = snapshot.objects[1];
    EXPECT_EQ(card.content, sortedForm(host->model().layerJSON("G1")));
    // The card carries its master as the very text that the master's own entry holds, so the two
    // copies have to agree byte for byte.
    EXPECT_EQ(card.symbols, std::vector<std::string>{master.content});
    ASSERT_EQ(card.styles.size(), 1u);
    EXPECT_EQ(json::parse(card.styles[0]).value("name", ""), "Shadow");
    EXPECT_EQ(snapshot.objects[2].content, sortedForm(host->model().layerStyles()[0]));
    EXPECT_EQ(snapshot.objects[4].content, sortedForm(host->model().colorAssets()[0]));

    // A second gathering finds the ids the first gave.
    const DocumentSnapshot again = snapshotForPush(*host, storage, "sync");
    ASSERT_EQ(again.objects.size(), snapshot.objects.size());
    for (std::size_t index = 0; index < again.objects.size(); ++index) {
        EXPECT_EQ(again.objects[index].syncID, snapshot.objects[index].syncID) << index;
    }
}

// The archives are put together and hashed as text: the same bytes and hashes as
// the trees they stand for.
TEST(DocumentGatherer, SessionEntriesAreTheirTreesTextAndHashes) {
    QTemporaryDir folder;
    auto host = gatherDocument<sk::HostDocument>(folder);
    test::MemoryDocument values;
    SKPStorage storage(*host, values, 1);
    storage.addSyncID(test::syncIDNumber(7), "G1", "layers");

    const DocumentSnapshot snapshot = snapshotForPush(*host, storage, "sync");
    ASSERT_EQ(snapshot.objects.size(), 5u);
    // For each object the expected archive is built as a JSON tree from the gathered texts, then
    // dumped and hashed to compare with the entry made from the text alone.
    for (const GatheredObject& object : snapshot.objects) {
        const auto parsedList = [](const std::vector<std::string>& texts) {
            // Starts as an array because a default json is null: an object without symbols or
            // styles would otherwise dump "null" where the archive has "[]".
            json list = json::array();
            for (const std::string& text : texts) {
                list.push_back(json::parse(text));
            }
            return list;
        };
        const bool isStyle = object.type == "SKETCH_LAYER_STYLE" || object.type == "SKETCH_TEXT_STYLE";
        // The archive has one of three shapes: a colour or a style stands alone under its key,
        // while a layer or master also carries its symbols and styles. The json type sorts its
        // keys, so a layer's archive dumps as layer, styles, symbols.
        const json archive = object.type == "COLOR" ? json{{"color", json::parse(object.content)}}
                             : isStyle              ? json{{"style", json::parse(object.content)}}
                                                    : json{{"layer", json::parse(object.content)},
                                              {"symbols", parsedList(object.symbols)},
                                              {"styles", parsedList(object.styles)}};
        const SessionEntry entry = sessionEntryFor(object, snapshot.formatVersion);
        EXPECT_EQ(entry.archive.text(), archive.dump()) << object.documentID;
        // Plimo finds the object's item by it when the document lost its sync ids.
        EXPECT_EQ(entry.data.value("object_id", std::string()), object.documentID);
        if (object.type != "COLOR") {
            // Styles and layers have separate hash functions, and both take the parsed tree here,
            // so a hash made from text has to match the one made from the tree.
            EXPECT_EQ(entry.data["hash"], isStyle ? hashForStyleArchive(archive) : hashForLayerArchive(archive))
                << object.documentID;
        }
    }
    // The accented letter must stand in the text as itself; a writer that escapes non-ASCII
    // characters would leave a backslash sequence and the search would find nothing.
    EXPECT_NE(snapshot.objects[0].content.find("\u00c9tiquette"), std::string::npos);
}

TEST(DocumentGatherer, SyncSnapshotFromTheModelsWalk) { expectSyncSnapshot<sk::HostDocument>(); }

// A temporary layer is gone once the visit returns, so what the gatherer needs from it has to be
// copied during the visit.
TEST(DocumentGatherer, SyncSnapshotFromLayersHandedOverOneByOne) { expectSyncSnapshot<LayerByLayerDocument>(); }

}  // namespace
}  // namespace skp
