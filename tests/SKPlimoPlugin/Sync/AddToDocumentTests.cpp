// Pulled objects put into a real document model: layers bring the masters they
// use, once, also when an earlier object of the same pull brought or was that master.
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Script/SessionActions.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SketchHost/Document/SketchDocument.hpp"
#include "tests/SKPlimoPlugin/Sync/MemoryDocument.hpp"
#include "tools/plimo-sketch-host/HostDocument.hpp"

namespace skp {
namespace {

using nlohmann::json;

// An empty document on disk, opened as the host opens it, with the storage that a pull session
// needs. It also plays the plug-in command, because the storage writes its values through one.
class PulledIntoDocument : public sk::PluginCommand {
public:
    PulledIntoDocument() {
        const auto file = std::filesystem::path(folder.path().toStdString()) / "Pulled.sketch";
        sk::SketchDocument::writeEmpty(file);
        document = std::make_unique<sk::HostDocument>(sk::SketchDocument::open(file));
        // Gets this object as its command, so the storage must not outlive it. The pull helpers
        // therefore borrow the whole object by reference.
        storage = std::make_shared<SKPStorage>(*document, *this, 1);
    }
    void setValue(const nlohmann::ordered_json& value, const std::string& key, sk::Document&,
                  const std::string& pluginID) override {
        // Goes straight into the document's model, so what the storage writes during a pull can be
        // read back from the same document.
        document->model().setUserValue(pluginID, key, value);
    }
    int count(const std::string& className) const {
        int found = 0;
        for (const sk::DocumentObject& layer : document->layers()) {
            found += layer.className == className ? 1 : 0;
        }
        return found;
    }

    // First, so that it is destroyed last: the open document lies inside this folder.
    QTemporaryDir folder;
    std::unique_ptr<sk::HostDocument> document;
    std::shared_ptr<SKPStorage> storage;
};

// The object id is derived from the symbol id, so two archives of the same symbol agree in both.
// That is how the kit sends one master several times, and tests can name the placed object, such
// as "M-SYM-ICON".
json pulledMaster(const std::string& symbolID) {
    return {{"_class", "symbolMaster"},
            {"do_objectID", "M-" + symbolID},
            {"symbolID", symbolID},
            {"name", "Master " + symbolID},
            {"frame", {{"x", 0}, {"y", 0}, {"width", 20}, {"height", 20}}},
            {"layers", json::array()}};
}

// The instance sits one level down, inside the group, so the master it uses has to be found
// through the nested layers.
json pulledGroupUsing(const std::string& id, const std::string& symbolID) {
    return {{"_class", "group"},
            {"do_objectID", id},
            {"name", "Card " + id},
            {"layers", {{{"_class", "symbolInstance"}, {"do_objectID", id + "-I"}, {"symbolID", symbolID}}}}};
}

TEST(AddToDocument, PulledLayersBringTheMastersTheyUseOnce) {
    PulledIntoDocument pulled;
    auto session = std::make_shared<SKPPullSession>("sync", pulled.storage);
    struct Pulled {
        const char* type;
        json archive;
    };
    // SYM-A comes first as an object of its own and then again with G1. SYM-B never comes on its
    // own: G2 brings it, and G3 brings it once more. Each repeat must find the master that is
    // already there.
    const std::vector<Pulled> objects = {
        {"SKETCH_SYMBOL", {{"layer", pulledMaster("SYM-A")}, {"symbols", json::array()}}},
        {"SKETCH_LAYER", {{"layer", pulledGroupUsing("G1", "SYM-A")}, {"symbols", {pulledMaster("SYM-A")}}}},
        {"SKETCH_LAYER", {{"layer", pulledGroupUsing("G2", "SYM-B")}, {"symbols", {pulledMaster("SYM-B")}}}},
        {"SKETCH_LAYER", {{"layer", pulledGroupUsing("G3", "SYM-B")}, {"symbols", {pulledMaster("SYM-B")}}}},
    };
    for (std::size_t index = 0; index < objects.size(); ++index) {
        auto object = std::make_shared<SKPSyncObject>(
            SKPSyncObject::withPlimoData({{"sync_id", test::syncIDNumber(static_cast<int>(index) + 1)},
                                          {"type", objects[index].type},
                                          {"uuid", "A" + std::to_string(index)},
                                          {"display_order", index}}));
        object->setPlimoArchiveData(objects[index].archive.dump());
        session->addSyncObject(object);
    }
    // The order matters: the diff must exist before a resolution can be chosen for each object,
    // and committing turns the choices into the list of objects to add.
    session->populateDiff();
    for (const auto& object : session->allObjects()) {
        object->setResolutionType(resolutionUpdate);
    }
    session->commitResolutions();
    // All four must be up for adding, or the counts below would not say anything about the
    // masters.
    ASSERT_EQ(session->objectsToAdd().size(), objects.size());

    const AddToDocumentOutcome outcome = addToDocument(*pulled.document, *session);
    // Counts the pulled objects, not the layers that result. The document gains five: SYM-A, SYM-B
    // as a companion of G2, and the three groups.
    EXPECT_EQ(outcome.inserted, 4);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(pulled.count("symbolMaster"), 2);  // SYM-A and SYM-B, each once
    EXPECT_EQ(pulled.count("group"), 3);
}

// The masters of a document by symbol id, and the symbol ids its instances use.
struct DocumentSymbols {
    std::map<std::string, std::string> masters;  // symbol id -> name
    // Keeps duplicates, so two instances of one symbol count as two.
    std::multiset<std::string> used;
};

DocumentSymbols symbolsIn(sk::Document& document) {
    DocumentSymbols found;
    // Visits nested layers too, which is how an instance inside a master or group is found.
    document.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
        if (layer.value("_class", "") == "symbolMaster") {
            // Two masters with the same symbol id would fall together into one entry here, so a
            // test that compares the number of entries also notices such a clash.
            found.masters[layer.value("symbolID", "")] = layer.value("name", "");
        } else if (layer.value("_class", "") == "symbolInstance") {
            found.used.insert(layer.value("symbolID", ""));
        }
    });
    return found;
}

// A master that itself contains an instance of another symbol, in place of the empty layer list.
json masterUsing(const std::string& symbolID, const std::string& used) {
    json master = pulledMaster(symbolID);
    master["layers"] = {{{"_class", "symbolInstance"}, {"do_objectID", "I-" + symbolID}, {"symbolID", used}}};
    return master;
}

// A kit object of a pull: its type, archive and resolution, and the document
// object it is paired with.
struct Pulled {
    const char* type;
    json archive;
    // By default a pulled object is taken over and has no partner in the document, so it counts as
    // new.
    std::int32_t resolution = resolutionUpdate;
    std::optional<std::string> pairedWith = std::nullopt;
};

// Takes the objects through the whole pull: build them, pair them where asked, compute the diff,
// choose the resolutions, commit, and add to the document. Sync ids count from 100 in the order
// given, so a test can work out the id of the object at a given index.
AddToDocumentOutcome pull(PulledIntoDocument& into, const std::vector<Pulled>& objects) {
    auto session = std::make_shared<SKPPullSession>("sync", into.storage);
    for (std::size_t index = 0; index < objects.size(); ++index) {
        const std::string syncID = test::syncIDNumber(static_cast<int>(index) + 100);
        auto object = std::make_shared<SKPSyncObject>(SKPSyncObject::withPlimoData({{"sync_id", syncID},
                                                                                    {"type", objects[index].type},
                                                                                    {"uuid", "A" + syncID},
                                                                                    {"hash", "H" + syncID},
                                                                                    {"display_order", index}}));
        if (objects[index].pairedWith) {
            // The document's side gets the hash "other" while the kit's side has "H" and the sync
            // id. The two differ, so the pair shows up as changed and there is something to
            // update.
            object->populateSketchObject(*objects[index].pairedWith,
                                         {{"sync_id", syncID}, {"type", objects[index].type}, {"hash", "other"}}, {});
        }
        object->setPlimoArchiveData(objects[index].archive.dump());
        session->addSyncObject(object);
    }
    session->populateDiff();
    for (std::size_t index = 0; index < objects.size(); ++index) {
        // Matches by index, which relies on the session listing the objects in the order given;
        // their display_order is set to the same sequence.
        session->allObjects()[index]->setResolutionType(objects[index].resolution);
    }
    session->commitResolutions();
    return addToDocument(*into.document, *session);
}

TEST(AddToDocument, AMasterPulledWithASymbolThatUsesItIsPlacedOnceWhateverTheOrder) {
    // The card's archive carries the icon's master as a companion, and the icon is also pulled as
    // an object of its own. The document must end up with one icon whichever comes first.
    const json card = {{"layer", masterUsing("SYM-CARD", "SYM-ICON")}, {"symbols", {pulledMaster("SYM-ICON")}}};
    const json icon = {{"layer", pulledMaster("SYM-ICON")}, {"symbols", json::array()}};
    for (const bool cardFirst : {true, false}) {
        SCOPED_TRACE(cardFirst ? "the symbol that uses the other first" : "the symbol used first");
        PulledIntoDocument pulled;
        const AddToDocumentOutcome outcome =
            pull(pulled, cardFirst ? std::vector<Pulled>{{"SKETCH_SYMBOL", card}, {"SKETCH_SYMBOL", icon}}
                                   : std::vector<Pulled>{{"SKETCH_SYMBOL", icon}, {"SKETCH_SYMBOL", card}});
        // Both count as inserted in either order, also when the icon is already there because the
        // card brought it.
        EXPECT_EQ(outcome.inserted, 2);
        const DocumentSymbols found = symbolsIn(*pulled.document);
        EXPECT_EQ(found.masters, (std::map<std::string, std::string>{{"SYM-CARD", "Master SYM-CARD"},
                                                                     {"SYM-ICON", "Master SYM-ICON"}}));
        EXPECT_EQ(found.used, std::multiset<std::string>{"SYM-ICON"});
        // The master placed is the one paired with the kit's "Icon".
        EXPECT_EQ(pulled.storage->documentIDForSyncID(test::syncIDNumber(cardFirst ? 101 : 100), "symbols"),
                  "M-SYM-ICON");
    }
}

// The kit's masters took other symbol ids than the document's (another document
// pushed them): the document keeps its own, and the pulled instances follow.
TEST(AddToDocument, PulledMastersTakeTheDocumentsSymbolIDs) {
    // The document as it is before the pull, the objects pulled, and the symbols expected
    // afterwards. An empty masters map stands for the case where a new id is made up during the
    // pull, so the exact ids cannot be written down here.
    struct Case {
        const char* name;
        json documentLayers;
        std::vector<Pulled> objects;
        std::map<std::string, std::string> masters;  // symbol id -> name, afterwards
        std::multiset<std::string> used;
    };
    const json kitIcon = {{"layer", pulledMaster("SYM-KIT")}, {"symbols", json::array()}};
    const json kitCard = {{"layer", masterUsing("SYM-CARD", "SYM-KIT")}, {"symbols", {pulledMaster("SYM-KIT")}}};
    json ownIcon = pulledMaster("SYM-OWN");
    // Its own object id, which is what the cases pair the kit's icon with.
    ownIcon["do_objectID"] = "M-OWN";
    json copiedIcon = pulledMaster("SYM-KIT");  // the same symbol, known to no kit
    copiedIcon["do_objectID"] = "M-COPY";
    // In the first two cases the kit's icon updates M-OWN: the name becomes "Master SYM-KIT", but
    // the symbol id stays SYM-OWN. In the second the card is added before that update and arrives
    // with an instance of SYM-KIT, which must end up pointing to SYM-OWN. In the third nothing is
    // paired, so SYM-KIT is already taken by the copy and the kit's icon needs another id.
    const Case cases[] = {
        {"an update keeps the master's symbol id, which the document's instances use",
         json::array({ownIcon, masterUsing("SYM-MINE", "SYM-OWN")}),
         {{"SKETCH_SYMBOL", kitIcon, resolutionUpdate, "M-OWN"}},
         {{"SYM-OWN", "Master SYM-KIT"}, {"SYM-MINE", "Master SYM-MINE"}},
         {"SYM-OWN"}},
        {"a pulled symbol's instance of an updated master follows it",
         json::array({ownIcon}),
         {{"SKETCH_SYMBOL", kitCard}, {"SKETCH_SYMBOL", kitIcon, resolutionUpdate, "M-OWN"}},
         {{"SYM-OWN", "Master SYM-KIT"}, {"SYM-CARD", "Master SYM-CARD"}},
         {"SYM-OWN"}},
        {"a master added beside a copy of it takes a new id, which the pulled instances use",
         json::array({copiedIcon}),
         {{"SKETCH_SYMBOL", kitCard}, {"SKETCH_SYMBOL", kitIcon}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PulledIntoDocument pulled;
        for (const auto& layer : c.documentLayers) {
            // Written out and parsed again to change from the sorted JSON type to the ordered one
            // that the document takes.
            pulled.document->addLayer(nlohmann::ordered_json::parse(layer.dump()), std::nullopt);
        }
        const AddToDocumentOutcome outcome = pull(pulled, c.objects);
        EXPECT_TRUE(outcome.failed.empty());
        const DocumentSymbols found = symbolsIn(*pulled.document);
        for (const std::string& used : found.used) {
            // Holds for every case: whatever ids were changed, no instance may be left pointing to
            // a master that does not exist.
            EXPECT_TRUE(found.masters.contains(used)) << used << " has no master";
        }
        if (!c.masters.empty()) {
            EXPECT_EQ(found.masters, c.masters);
            EXPECT_EQ(found.used, c.used);
        } else {
            // The copy stays as it was; the kit's master is the other one, used by the card.
            EXPECT_EQ(found.masters.size(), 3u);
            EXPECT_TRUE(found.masters.contains("SYM-KIT"));
            ASSERT_EQ(found.used.size(), 1u);
            // The card's one instance must have moved to the new id. Still using SYM-KIT, it would
            // show the document's copy and not the kit's master.
            EXPECT_NE(*found.used.begin(), "SYM-KIT");
        }
    }
}

}  // namespace
}  // namespace skp
