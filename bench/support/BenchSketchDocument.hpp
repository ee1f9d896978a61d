// A design document for the plug-in's benchmarks: the stand-in host's document
// model as the script half sees it, and symbol masters of about 20 KB of JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/Document/SketchDocument.hpp"

namespace plimo::bench {

// Produces repeatable layer JSON from a caller-owned seed and exposes a host document model
// through the interfaces the script half calls. Each draw advances the seed by a multiply-and-add
// step that wraps at 32 bits, then drops its low 8 bits, which repeat soonest, leaving values from
// 0 to 16777215. Masters built one after another from the same seed therefore differ, while the
// same starting seed and call order rebuild the same set. The document wrapper keeps no layer
// state of its own: reads and changes go to the single model it owns.
inline std::uint32_t nextBenchValue(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A symbol master of about 20 KB of JSON: 24 children (or `childCount`) with
// styles and paths.
inline nlohmann::ordered_json benchMaster(int index, std::uint32_t& seed, int childCount = 24) {
    // An explicit array, so a `childCount` of 0 still yields an empty list under "layers" and not
    // null.
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (int child = 0; child < childCount; ++child) {
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (int i = 0; i < 4; ++i) {
            // Braced lists evaluate left to right, so "curveFrom" draws before "point" and the
            // sequence is fixed. From seed 0 the first draw is 3960563; modulo 1000 that is 563,
            // and 563 / 997.0 is written as "0.564694".
            points.push_back({{"_class", "curvePoint"},
                              {"cornerRadius", 0},
                              {"curveFrom", "{" + std::to_string(nextBenchValue(seed) % 1000 / 997.0) + ", 0.5}"},
                              {"point", "{" + std::to_string(nextBenchValue(seed) % 1000 / 983.0) + ", 1}"}});
        }
        // Each child takes 11 draws: eight for its points, two for the frame, one for opacity (0
        // to 0.99). Adding or removing one shifts all later values.
        children.push_back(
            {{"_class", "shapePath"},
             {"do_objectID", "L-" + std::to_string(index) + "-" + std::to_string(child)},
             {"name", "Shape " + std::to_string(child)},
             {"isLocked", false},
             {"exportOptions", {{"exportFormats", nlohmann::ordered_json::array()}}},
             {"frame",
              {{"x", nextBenchValue(seed) % 200}, {"y", nextBenchValue(seed) % 200}, {"width", 40.5}, {"height", 12}}},
             {"style",
              {{"fills",
                {{{"isEnabled", true}, {"color", {{"red", 0.5}, {"green", 0.25}, {"blue", 1}, {"alpha", 1}}}}}},
               {"borders", nlohmann::ordered_json::array()},
               {"opacity", (nextBenchValue(seed) % 100) / 100.0}}},
             {"points", points}});
    }
    // Identifiers come from `index` alone, so masters sharing a document need distinct indexes.
    return {{"_class", "symbolMaster"},
            {"do_objectID", "M-" + std::to_string(index)},
            {"symbolID", "SYM-" + std::to_string(index)},
            {"name", "Components/Button " + std::to_string(index)},
            {"frame", {{"x", index * 10}, {"y", 0}, {"width", 200}, {"height", 48}}},
            {"layers", children}};
}

// A document as the script half sees it (and changes it, for pulls), over the host's document model.
class BenchDocument : public sk::Document, public sk::DocumentData, public sk::PluginCommand {
public:
    // Takes sole ownership; `model` must not be null, since the forwarding methods dereference it
    // unchecked.
    explicit BenchDocument(std::unique_ptr<sk::SketchDocument> model) : model_(std::move(model)) {}
    std::string name() const override { return model_->name(); }
    sk::DocumentData& documentData() override { return *this; }
    QMainWindow* documentWindow() override { return nullptr; }
    // Builds a new list on each call, in the model's order, with just id, name and class;
    // layerJSON() gives a layer's content.
    std::vector<sk::DocumentObject> layers() const override {
        std::vector<sk::DocumentObject> objects;
        for (const auto& layer : model_->layers()) {
            objects.push_back({layer.objectID, layer.name, layer.className});
        }
        return objects;
    }
    std::vector<std::string> selection() const override { return model_->selection(); }
    // Does nothing, so selection() keeps reporting the model's selection afterwards.
    void removeSelection() override {}
    int formatVersion() const override { return sk::kDocumentFormatVersion; }
    nlohmann::ordered_json layerJSON(const std::string& id) const override { return model_->layerJSON(id); }
    void forEachLayerJSON(const std::function<void(const nlohmann::ordered_json&)>& visit) const override {
        model_->forEachLayerJSON(visit);
    }
    // Any name other than the two style lists selects the colour assets.
    nlohmann::ordered_json documentList(const std::string& list) const override {
        return list == "layerStyles"       ? model_->layerStyles()
               : list == "layerTextStyles" ? model_->layerTextStyles()
                                           : model_->colorAssets();
    }
    std::optional<std::string> replaceLayer(const std::string& id, nlohmann::ordered_json layer) override {
        return model_->replaceLayer(id, std::move(layer));
    }
    std::string addLayer(nlohmann::ordered_json layer, const std::optional<std::string>& besideID) override {
        return model_->addLayer(std::move(layer), besideID);
    }
    std::string putDocumentObject(const std::string& list, nlohmann::ordered_json object) override {
        return model_->putDocumentObject(list, std::move(object));
    }
    std::string objectID() const override { return model_->objectID(); }
    nlohmann::ordered_json userInfo(const std::string& id) const override { return model_->userInfo(id); }
    nlohmann::ordered_json metadataForKey(const std::string& key) const override { return model_->metadataForKey(key); }
    // The document argument is ignored: the value lands in this object's own model, filed under
    // `pluginID` and then `key`.
    void setValue(const nlohmann::ordered_json& value, const std::string& key, sk::Document&,
                  const std::string& pluginID) override {
        model_->setUserValue(pluginID, key, value);
    }

private:
    std::unique_ptr<sk::SketchDocument> model_;
};

}  // namespace plimo::bench
