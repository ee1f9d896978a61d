#include "SKPlimoPlugin/Script/SessionActions.hpp"

#include <QColor>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPUtils.hpp"
#include "SKPlimoPlugin/Script/DocumentGatherer.hpp"
#include "SKPlimoPlugin/Script/ObjectPictures.hpp"
#include "SKPlimoPlugin/Sync/JSONText.hpp"
#include "SKPlimoPlugin/Sync/SKPPullSession.hpp"
#include "SKPlimoPlugin/Sync/SKPPushSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SyncID.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {
namespace {

std::shared_ptr<SKPStorage> storageOf(const SKPSession& session) {
    auto storage = session.storage();
    if (!storage) {
        throw std::runtime_error("The document of this session was closed.");
    }
    return storage;
}

const char* documentListForType(const std::string& type) {
    return type == "SKETCH_LAYER_STYLE" ? "layerStyles" : type == "SKETCH_TEXT_STYLE" ? "layerTextStyles" : nullptr;
}

std::set<std::string> masterSymbolIDs(sk::Document& document) {
    std::set<std::string> ids;
    for (const sk::DocumentObject& layer : document.layers()) {
        if (layer.className == "symbolMaster") {
            const nlohmann::ordered_json master = document.layerJSON(layer.objectID);
            if (const auto id = master.find("symbolID"); id != master.end() && id->is_string()) {
                ids.insert(id->get<std::string>());
            }
        }
    }
    return ids;
}

// A colour asset from Plimo's colour (hue in degrees, the others in percent).
nlohmann::ordered_json colorAssetFromPlimo(const nlohmann::json& color, const std::string& name) {
    const QColor rgb = colorFromHSB(color, 360, 100);
    return {{"_class", "MSImmutableColorAsset"},
            {"name", name},
            {"color",
             {{"_class", "color"},
              {"red", rgb.redF()},
              {"green", rgb.greenF()},
              {"blue", rgb.blueF()},
              {"alpha", rgb.alphaF()}}}};
}

// The symbol ids of the document's masters, read once per "AddToDocument" and
// only when a pull brings masters: reading them copies every master.
class KnownMasters {
public:
    explicit KnownMasters(sk::Document& document) : document_(document) {}
    bool contains(const std::string& symbolID) {
        if (!ids_) {
            ids_ = masterSymbolIDs(document_);
        }
        return ids_->contains(symbolID);
    }
    // A master replaced may change its symbol id: read them again when next asked.
    void forget() { ids_.reset(); }
    void add(const nlohmann::ordered_json& layer) {
        if (ids_ && layer.value("_class", std::string()) == "symbolMaster") {
            ids_->insert(layer.value("symbolID", std::string()));
        }
    }

private:
    sk::Document& document_;
    std::optional<std::set<std::string>> ids_;
};

// One object of "AddToDocument" with its archive, read once.
struct PulledObject {
    std::shared_ptr<SKPSyncObject> object;
    nlohmann::ordered_json archive;  // null for a colour, or when the data is missing or no JSON object
};

std::string symbolIDOf(const nlohmann::ordered_json& layer) {
    if (!layer.is_object()) {
        return {};
    }
    const auto id = layer.find("symbolID");
    return id != layer.end() && id->is_string() ? id->get<std::string>() : std::string();
}

// The objects of the session to put into the document, with their archives.
std::vector<PulledObject> pulledObjects(const SKPSession& session) {
    std::vector<PulledObject> pulled;
    for (const auto& object : session.objectsToAdd()) {
        if (object->resolutionType() == resolutionSkip) {
            continue;
        }
        nlohmann::ordered_json archive;
        if (object->type() != "COLOR" && object->plimoArchiveData()) {
            archive = nlohmann::ordered_json::parse(*object->plimoArchiveData(), nullptr, false);
        }
        pulled.push_back({object, archive.is_object() ? std::move(archive) : nlohmann::ordered_json()});
    }
    return pulled;
}

// The kit symbol id of a pulled master, empty for another object.
std::string kitSymbolID(const PulledObject& pulled) {
    return pulled.object->type() == "SKETCH_SYMBOL" && pulled.archive.is_object()
               ? symbolIDOf(pulled.archive.value("layer", nlohmann::ordered_json()))
               : std::string();
}

// Calls `visit` with each master that the pulled objects bring along in their archives.
void forEachBroughtMaster(const std::vector<PulledObject>& pulled,
                          const std::function<void(const nlohmann::ordered_json&)>& visit) {
    for (const PulledObject& entry : pulled) {
        if (!entry.archive.is_object()) {
            continue;
        }
        for (const auto& symbol : entry.archive.value("symbols", nlohmann::ordered_json::array())) {
            if (symbol.is_object()) {
                visit(symbol);
            }
        }
    }
}

// Which symbol id each master of a pull takes in the document. A master that
// updates one of the document's keeps that master's symbol id, so that the
// document's instances still find it; a master added keeps its own unless the
// document uses it already. The instances in the pulled layers are pointed at
// their master's id in the document, and a master that a pulled layer brings
// along but that the pull places as a kit object of its own is placed once, as
// that object, paired with its kit asset.
class MasterPlan {
public:
    MasterPlan(sk::Document& document, const std::vector<PulledObject>& pulled, KnownMasters& masters) {
        for (const PulledObject& entry : pulled) {
            const std::int32_t resolution = entry.object->resolutionType();
            const std::string kitID = kitSymbolID(entry);
            if (kitID.empty()) {
                continue;
            }
            const auto& existing = entry.object->object();
            const std::string pairedID = existing ? symbolIDOf(document.layerJSON(*existing)) : std::string();
            if (resolution == resolutionDuplicate) {
                // The copy goes beside the paired master, which the pulled layers keep using.
                if (!pairedID.empty()) {
                    documentSymbolIDs_.emplace(kitID, pairedID);
                }
                continue;
            }
            std::string target = pairedID;
            if (target.empty()) {
                // A symbol id is a UUID's text, as a sync id is.
                target = masters.contains(kitID) || taken_.contains(kitID) ? makeSyncID() : kitID;
            }
            taken_.insert(target);
            targets_[entry.object.get()] = target;
            if (documentSymbolIDs_.emplace(kitID, target).second) {
                placedAsObjects_.insert(kitID);
            }
        }
    }

    // The symbol id the pull's master `object` takes; empty for another object.
    std::string targetFor(const SKPSyncObject& object) const {
        const auto found = targets_.find(&object);
        return found == targets_.end() ? std::string() : found->second;
    }
    // Whether the kit master `kitID` is placed by an object of the pull itself.
    bool isPlacedAsObject(const std::string& kitID) const { return placedAsObjects_.contains(kitID); }
    // The document's symbol id for the kit's `kitID`.
    std::string documentSymbolID(const std::string& kitID) const {
        const auto found = documentSymbolIDs_.find(kitID);
        return found == documentSymbolIDs_.end() ? kitID : found->second;
    }
    // Points the instances in `layer` and its sub-layers at their masters' ids in the document.
    void pointInstances(nlohmann::ordered_json& layer) const {
        if (!layer.is_object()) {
            return;
        }
        if (layer.value("_class", std::string()) == "symbolInstance") {
            if (const std::string id = symbolIDOf(layer); !id.empty()) {
                layer["symbolID"] = documentSymbolID(id);
            }
        }
        const auto children = layer.find("layers");
        if (children != layer.end() && children->is_array()) {
            for (auto& child : *children) {
                pointInstances(child);
            }
        }
    }

private:
    std::map<std::string, std::string> documentSymbolIDs_;  // kit symbol id -> the document's
    std::set<std::string> placedAsObjects_;                 // kit symbol ids
    std::map<const SKPSyncObject*, std::string> targets_;
    std::set<std::string> taken_;  // ids given to the pull's masters so far
};

// Puts one pulled object into the document; its new document id, or none.
std::optional<std::string> applyPulledObject(sk::Document& document, const PulledObject& pulled, KnownMasters& masters,
                                             const MasterPlan& plan) {
    const SKPSyncObject& object = *pulled.object;
    const std::string type = object.type();
    const std::int32_t resolution = object.resolutionType();
    const auto existing = object.object();
    const auto name = textValue(object.plimoJSON(), "name");
    if (type == "COLOR") {
        nlohmann::ordered_json asset =
            colorAssetFromPlimo(object.plimoJSON().value("color", nlohmann::json::object()), name.value_or(""));
        if (resolution == resolutionUpdate && existing) {
            // The colour paired replaces the one it is paired with, also one the
            // document knows by its name alone (it has no id of its own).
            const nlohmann::ordered_json colors = document.documentList("colorAssets");
            for (std::size_t index = 0; index < colors.size(); ++index) {
                if (colorAssetID(colors[index]) == *existing) {
                    const auto id = colors[index].find("do_objectID");
                    if (id != colors[index].end() && id->is_string() && !id->get<std::string>().empty()) {
                        asset["do_objectID"] = *id;
                    }
                    return document.replaceDocumentObject("colorAssets", index, std::move(asset));
                }
            }
        }
        return document.putDocumentObject("colorAssets", std::move(asset));
    }
    if (!pulled.archive.is_object()) {
        return std::nullopt;
    }
    const nlohmann::ordered_json& archive = pulled.archive;
    if (const char* list = documentListForType(type)) {
        nlohmann::ordered_json style = archive.value("style", nlohmann::ordered_json());
        if (!style.is_object()) {
            return std::nullopt;
        }
        if (name) {
            style["name"] = *name;
        }
        if (resolution == resolutionUpdate && existing) {
            style["do_objectID"] = *existing;
        } else if (resolution == resolutionDuplicate) {
            style.erase("do_objectID");
        }
        return document.putDocumentObject(list, std::move(style));
    }
    nlohmann::ordered_json layer = archive.value("layer", nlohmann::ordered_json());
    if (!layer.is_object()) {
        return std::nullopt;
    }
    if (name) {
        layer["name"] = *name;
    }
    plan.pointInstances(layer);
    if (const std::string target = plan.targetFor(object); !target.empty()) {
        layer["symbolID"] = target;
    }
    // Masters the layer uses and the document lacks come along, unless the pull
    // places them as kit objects of their own.
    for (auto symbol : archive.value("symbols", nlohmann::ordered_json::array())) {
        const std::string kitID = symbolIDOf(symbol);
        if (!symbol.is_object() || plan.isPlacedAsObject(kitID) || masters.contains(plan.documentSymbolID(kitID))) {
            continue;
        }
        plan.pointInstances(symbol);
        symbol["symbolID"] = plan.documentSymbolID(kitID);
        masters.add(symbol);
        document.addLayer(std::move(symbol), std::nullopt);
    }
    masters.add(layer);
    if (resolution == resolutionDuplicate) {
        return document.addLayer(std::move(layer), existing);
    }
    if (existing && document.layerJSON(*existing).is_object()) {
        masters.forget();
        return document.replaceLayer(*existing, std::move(layer));
    }
    return document.addLayer(std::move(layer), std::nullopt);
}

}  // namespace

void preparePushSession(sk::Document& document, SKPPushSession& session, const std::function<void(int)>& status) {
    const auto storage = storageOf(session);
    DocumentSnapshot snapshot;
    runMainAndWait([&] { snapshot = snapshotForPush(document, *storage, session.method()); });
    addSnapshotToSession(std::move(snapshot), session, status);
}

void populatePullSession(sk::Document& document, SKPPullSession& session) {
    const auto storage = storageOf(session);
    const SyncObjectList objects = session.allObjects();
    for (const auto& object : objects) {
        const auto documentID = storage->documentIDForSyncID(object->syncID(), object->storageKey());
        if (!documentID) {
            continue;
        }
        const auto gathered = snapshotObject(document, *storage, *documentID, object->type());
        if (!gathered) {
            continue;
        }
        SessionEntry entry = sessionEntryFor(*gathered, document.formatVersion());
        entry.data["sync_id"] = object->syncID();
        session.addSketchObject(*documentID, std::move(entry.data), std::move(entry.archive));
    }
}

AddToDocumentOutcome addToDocument(sk::Document& document, SKPSession& session) {
    const auto storage = storageOf(session);
    AddToDocumentOutcome outcome;
    std::vector<PulledObject> pulled = pulledObjects(session);
    if (const auto* paste = dynamic_cast<const SKPPullSession*>(&session)) {
        // A master looked up in the kit goes in only as the master a pulled layer uses.
        std::set<std::string> brought;
        forEachBroughtMaster(pulled, [&](const nlohmann::ordered_json& master) { brought.insert(symbolIDOf(master)); });
        std::erase_if(pulled, [&](const PulledObject& entry) {
            return paste->isLookedUpMaster(*entry.object) && !brought.contains(kitSymbolID(entry));
        });
    }
    KnownMasters masters(document);
    const MasterPlan plan(document, pulled, masters);
    for (const PulledObject& entry : pulled) {
        const auto& object = entry.object;
        const std::int32_t resolution = object->resolutionType();
        const auto documentID = applyPulledObject(document, entry, masters, plan);
        if (!documentID) {
            SKPLog("Could not add " + object->syncID() + " to the document");
            outcome.failed.push_back(object->syncID());
            continue;
        }
        if (resolution == resolutionDuplicate) {
            ++outcome.duplicated;
            continue;
        }
        (object->object() ? outcome.updated : outcome.inserted) += 1;
        const std::string key = object->storageKey();
        storage->addSyncID(object->syncID(), *documentID, key);
        storage->storeName(textValue(object->plimoJSON(), "name").value_or(""),
                           textValue(object->plimoJSON(), "hash").value_or(""), *documentID, key);
    }
    return outcome;
}

std::vector<BroughtMaster> mastersMissingFromDocument(sk::Document& document, const SKPSession& session) {
    const std::vector<PulledObject> pulled = pulledObjects(session);
    std::set<std::string> placed;
    for (const PulledObject& entry : pulled) {
        placed.insert(kitSymbolID(entry));
    }
    KnownMasters masters(document);
    std::vector<BroughtMaster> missing;
    forEachBroughtMaster(pulled, [&](const nlohmann::ordered_json& master) {
        const std::string id = symbolIDOf(master);
        if (!id.empty() && !placed.contains(id) && !masters.contains(id)) {
            placed.insert(id);
            missing.push_back({id, master.value("name", std::string())});
        }
    });
    return missing;
}

SKPObjectBundle bundleForSyncObject(const SKPSyncObject& object, const drawing::ImageLoader& images) {
    // The archive goes out as the text it is kept in; only the pictures read its tree.
    ObjectPictures pictures = drawObjectPictures(object.sketchArchive().parsed(), object.type(), images);
    if (!pictures.showObject) {
        std::string left;
        for (const std::string& omission : pictures.omissions) {
            left += (left.empty() ? "" : ", ") + omission;
        }
        SKPLog("The pictures of " + object.syncID() + " leave out " + left);
    }
    SKPObjectBundle bundle;
    bundle.archive = object.sketchArchive().text();
    bundle.png = std::move(pictures.png);
    bundle.pdf = std::move(pictures.pdf);
    bundle.svg = std::move(pictures.svg);
    bundle.picturesShowObject = pictures.showObject;
    return bundle;
}

void preparePasteboard(sk::Document& document, SKPSession& session, const nlohmann::json& info) {
    const auto storage = storageOf(session);
    const auto layers = info.find("layers");
    for (const auto& layer : layers != info.end() && layers->is_array() ? *layers : nlohmann::json::array()) {
        const std::string id = textValue(layer, "do_objectID").value_or("");
        const std::string type = textValue(layer, "_class") == "symbolMaster" ? "SKETCH_SYMBOL" : "SKETCH_LAYER";
        if (const auto gathered = snapshotObject(document, *storage, id, type)) {
            SessionEntry entry = sessionEntryFor(*gathered, document.formatVersion());
            session.addSketchObject(id, std::move(entry.data), std::move(entry.archive));
        }
    }
}

namespace {

// The "symbolID"s of every instance in `layer` and its sub-layers.
void collectInstanceSymbolIDs(const nlohmann::ordered_json& layer, std::set<std::string>& ids) {
    if (!layer.is_object()) {
        return;
    }
    if (layer.value("_class", std::string()) == "symbolInstance" && layer.contains("symbolID") &&
        layer["symbolID"].is_string()) {
        ids.insert(layer["symbolID"].get<std::string>());
    }
    const auto children = layer.find("layers");
    if (children != layer.end() && children->is_array()) {
        for (const auto& child : *children) {
            collectInstanceSymbolIDs(child, ids);
        }
    }
}

}  // namespace

nlohmann::json copySelection(sk::Document& document) {
    nlohmann::json layers = nlohmann::json::array();
    std::set<std::string> used;
    for (const std::string& id : document.selection()) {
        const nlohmann::ordered_json layer = document.layerJSON(id);
        if (!layer.is_object()) {
            continue;
        }
        collectInstanceSymbolIDs(layer, used);
        layers.push_back(nlohmann::json::parse(layer.dump()));
    }
    nlohmann::json symbols = nlohmann::json::array();
    if (!used.empty()) {
        document.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
            if (layer.value("_class", std::string()) == "symbolMaster" && layer.contains("symbolID") &&
                layer["symbolID"].is_string() && used.contains(layer["symbolID"].get<std::string>())) {
                symbols.push_back(nlohmann::json::parse(layer.dump()));
            }
        });
    }
    return {{"layers", layers}, {"symbols", symbols}};
}

bool createSharedObjectInstance(sk::Document& document, SKPStorage& storage, const SKPSyncObject& object) {
    const std::string type = object.type();
    const auto documentID = storage.documentIDForSyncID(object.syncID(), object.storageKey());
    if (!documentID) {
        return false;
    }
    if (type == "SKETCH_SYMBOL") {
        const nlohmann::ordered_json master = document.layerJSON(*documentID);
        if (!master.is_object()) {
            return false;
        }
        const nlohmann::ordered_json frame = master.value("frame", nlohmann::ordered_json::object());
        const std::string id = document.addLayer({{"_class", "symbolInstance"},
                                                  {"name", master.value("name", std::string())},
                                                  {"symbolID", master.value("symbolID", std::string())},
                                                  {"frame",
                                                   {{"_class", "rect"},
                                                    {"x", 0},
                                                    {"y", 0},
                                                    {"width", frame.value("width", 100.0)},
                                                    {"height", frame.value("height", 100.0)}}}},
                                                 std::nullopt);
        document.select({id});
        return true;
    }
    const char* list = documentListForType(type);
    if (list == nullptr) {
        return false;
    }
    for (const auto& style : document.documentList(list)) {
        if (style.value("do_objectID", std::string()) != *documentID) {
            continue;
        }
        nlohmann::ordered_json applied = style.value("value", nlohmann::ordered_json::object());
        applied["sharedObjectID"] = *documentID;
        for (const std::string& selected : document.selection()) {
            nlohmann::ordered_json layer = document.layerJSON(selected);
            if (layer.is_object()) {
                layer["style"] = applied;
                document.replaceLayer(selected, std::move(layer));
            }
        }
        return true;
    }
    return false;
}

std::string generatePreview(const nlohmann::json& archive, const std::string& type,
                            const drawing::ImageLoader& images) {
    return drawObjectPreview(archive, type, images);
}

std::string generatePreview(sk::Document& document, SKPStorage& storage, const std::string& documentID,
                            const std::string& type, const drawing::ImageLoader& images) {
    std::optional<GatheredObject> gathered = snapshotObject(document, storage, documentID, type);
    if (!gathered) {
        return {};
    }
    const SessionEntry entry = sessionEntryFor(std::move(*gathered), document.formatVersion());
    return drawObjectPreview(entry.archive.parsed(), type, images);
}

}  // namespace skp
