// Pulled objects put into a real document model: layers bring the masters they
// use, once, also when an earlier object of the same pull brought or was that master.
#include <QTemporaryDir>
#include <filesystem>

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

class PulledIntoDocument : public sk::PluginCommand {
public:
    PulledIntoDocument() {
        const auto file = std::filesystem::path(folder.path().toStdString()) / "Pulled.sketch";
        sk::SketchDocument::writeEmpty(file);
        document = std::make_unique<sk::HostDocument>(sk::SketchDocument::open(file));
        storage = std::make_shared<SKPStorage>(*document, *this, 1);
    }
    void setValue(const nlohmann::ordered_json& value, const std::string& key, sk::Document&,
                  const std::string& pluginID) override {
        document->model().setUserValue(pluginID, key, value);
    }
    int count(const std::string& className) const {
        int found = 0;
        for (const sk::DocumentObject& layer : document->layers()) {
            found += layer.className == className ? 1 : 0;
        }
        return found;
    }

    QTemporaryDir folder;
    std::unique_ptr<sk::HostDocument> document;
    std::shared_ptr<SKPStorage> storage;
};

json pulledMaster(const std::string& symbolID) {
    return {{"_class", "symbolMaster"},
            {"do_objectID", "M-" + symbolID},
            {"symbolID", symbolID},
            {"name", "Master " + symbolID},
            {"frame", {{"x", 0}, {"y", 0}, {"width", 20}, {"height", 20}}},
            {"layers", json::array()}};
}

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
    session->populateDiff();
    for (const auto& object : session->allObjects()) {
        object->setResolutionType(resolutionUpdate);
    }
    session->commitResolutions();
    ASSERT_EQ(session->objectsToAdd().size(), objects.size());

    const AddToDocumentOutcome outcome = addToDocument(*pulled.document, *session);
    EXPECT_EQ(outcome.inserted, 4);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(pulled.count("symbolMaster"), 2);  // SYM-A and SYM-B, each once
    EXPECT_EQ(pulled.count("group"), 3);
}

}  // namespace
}  // namespace skp
