#include "SKPlimoPlugin/Script/DocumentGatherer.hpp"

#include <QColor>
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "SKPlimoPlugin/Core/SKPAction.hpp"
#include "SKPlimoPlugin/Sync/SKPHashing.hpp"
#include "SKPlimoPlugin/Sync/SKPSession.hpp"
#include "SKPlimoPlugin/Sync/SKPStorage.hpp"
#include "SKPlimoPlugin/Sync/SKPSyncObject.hpp"
#include "SketchHost/API/HostAPI.hpp"

namespace skp {
namespace {

std::string gatheredText(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The text under `key` of a document layer, read in place (empty when there is none).
std::string_view layerText(const nlohmann::ordered_json& layer, const char* key) {
    const auto found = layer.find(key);
    return found != layer.end() && found->is_string() ? std::string_view(found->get_ref<const std::string&>())
                                                      : std::string_view();
}

// The "symbolID"s of the symbol instances and the shared style ids inside `layer`.
void collectReferences(const nlohmann::json& layer, std::set<std::string>& symbolIDs, std::set<std::string>& styleIDs) {
    if (!layer.is_object()) {
        return;
    }
    if (gatheredText(layer, "_class") == "symbolInstance") {
        if (std::string id = gatheredText(layer, "symbolID"); !id.empty()) {
            symbolIDs.insert(std::move(id));
        }
    }
    if (const auto style = layer.find("style"); style != layer.end() && style->is_object()) {
        if (std::string id = gatheredText(*style, "sharedObjectID"); !id.empty()) {
            styleIDs.insert(std::move(id));
        }
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (const auto& child : *children) {
            collectReferences(child, symbolIDs, styleIDs);
        }
    }
}

// A copy of a document object with its keys in byte order, as nlohmann::json
// keeps them. The document's objects are in their file's order: each is sorted
// once here, so the map takes every key at its end instead of searching for its
// place (the copy is most of what a snapshot costs). Objects of up to
// kSortedCopyInlineKeys keys sort their entries on the stack: the copy then
// allocates only what it keeps.
constexpr std::size_t kSortedCopyInlineKeys = 32;

nlohmann::json sortedDocumentCopy(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
        using Entry = nlohmann::ordered_json::object_t::value_type;
        const auto& source = value.get_ref<const nlohmann::ordered_json::object_t&>();
        std::array<const Entry*, kSortedCopyInlineKeys> inlineEntries{};
        std::vector<const Entry*> manyEntries;
        const Entry** entries = inlineEntries.data();
        if (source.size() > inlineEntries.size()) {
            manyEntries.resize(source.size());
            entries = manyEntries.data();
        }
        std::size_t count = 0;
        bool inOrder = true;
        for (const Entry& entry : source) {
            inOrder = inOrder && (count == 0 || entries[count - 1]->first < entry.first);
            entries[count++] = &entry;
        }
        // Keys are unique within an object (the ordered map refuses a second one).
        if (!inOrder) {
            std::sort(entries, entries + count, [](const Entry* a, const Entry* b) { return a->first < b->first; });
        }
        nlohmann::json copy = nlohmann::json::object();
        auto& map = copy.get_ref<nlohmann::json::object_t&>();
        for (std::size_t index = 0; index < count; ++index) {
            map.emplace_hint(map.end(), entries[index]->first, sortedDocumentCopy(entries[index]->second));
        }
        return copy;
    }
    case nlohmann::ordered_json::value_t::array: {
        nlohmann::json copy = nlohmann::json::array();
        auto& list = copy.get_ref<nlohmann::json::array_t&>();
        list.reserve(value.size());
        for (const auto& element : value) {
            list.push_back(sortedDocumentCopy(element));
        }
        return copy;
    }
    default: return nlohmann::json(value);  // scalars: nothing to sort
    }
}

// Reads what the layers of a push refer to, once per snapshot.
class ReferenceIndex {
public:
    explicit ReferenceIndex(sk::Document& document) : document_(document) {}

    void fill(GatheredObject& object) {
        std::set<std::string> symbolIDs;
        std::set<std::string> styleIDs;
        collectReferences(object.content, symbolIDs, styleIDs);
        // Masters used by masters are part of the archive too.
        std::set<std::string> done;
        std::vector<std::string> pending(symbolIDs.begin(), symbolIDs.end());
        while (!pending.empty()) {
            const std::string id = pending.back();
            pending.pop_back();
            if (!done.insert(id).second) {
                continue;
            }
            const auto master = masters().find(id);
            if (master == masters().end()) {
                continue;
            }
            object.symbols.push_back(master->second);
            std::set<std::string> inner;
            collectReferences(master->second, inner, styleIDs);
            pending.insert(pending.end(), inner.begin(), inner.end());
        }
        for (const std::string& id : styleIDs) {
            if (const auto style = styles().find(id); style != styles().end()) {
                object.styles.push_back(style->second);
            }
        }
    }

private:
    const std::map<std::string, nlohmann::json>& masters() {
        if (!masters_) {
            masters_.emplace();
            document_.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
                if (layer.is_object() && layerText(layer, "_class") == "symbolMaster") {
                    (*masters_)[std::string(layerText(layer, "symbolID"))] = sortedDocumentCopy(layer);
                }
            });
        }
        return *masters_;
    }
    const std::map<std::string, nlohmann::json>& styles() {
        if (!styles_) {
            styles_.emplace();
            for (const char* list : {"layerStyles", "layerTextStyles"}) {
                for (const auto& style : document_.documentList(list)) {
                    (*styles_)[style.value("do_objectID", std::string())] = sortedDocumentCopy(style);
                }
            }
        }
        return *styles_;
    }

    sk::Document& document_;
    std::optional<std::map<std::string, nlohmann::json>> masters_;
    std::optional<std::map<std::string, nlohmann::json>> styles_;
};

GatheredObject gathered(SKPStorage& storage, std::string documentID, const char* type, nlohmann::json content) {
    GatheredObject object;
    const std::string key = storageKeyForType(type);
    object.syncID = storage.syncIDForDocumentID(documentID, key);
    object.previousHash = storage.storedHashForObject(documentID, key);
    object.previousName = storage.storedNameForObject(documentID, key);
    object.name = gatheredText(content, "name");
    object.type = type;
    object.documentID = std::move(documentID);
    object.content = std::move(content);
    return object;
}

}  // namespace

std::string colorAssetID(const nlohmann::json& asset) {
    const std::string id = gatheredText(asset, "do_objectID");
    return id.empty() ? "color:" + gatheredText(asset, "name") : id;
}

std::optional<GatheredObject> snapshotObject(sk::Document& document, SKPStorage& storage, const std::string& documentID,
                                             const std::string& type) {
    if (type == "SKETCH_SYMBOL" || type == "SKETCH_LAYER") {
        nlohmann::json layer = document.layerJSON(documentID);
        if (!layer.is_object()) {
            return std::nullopt;
        }
        GatheredObject object = gathered(storage, documentID, type.c_str(), std::move(layer));
        ReferenceIndex references(document);
        references.fill(object);
        return object;
    }
    const char* list = type == "SKETCH_LAYER_STYLE"  ? "layerStyles"
                       : type == "SKETCH_TEXT_STYLE" ? "layerTextStyles"
                       : type == "COLOR"             ? "colorAssets"
                                                     : nullptr;
    if (list == nullptr) {
        return std::nullopt;
    }
    for (const auto& entry : document.documentList(list)) {
        nlohmann::json content = sortedDocumentCopy(entry);
        const std::string id = type == "COLOR" ? colorAssetID(content) : gatheredText(content, "do_objectID");
        if (id == documentID) {
            return gathered(storage, documentID, type.c_str(), std::move(content));
        }
    }
    return std::nullopt;
}

std::string hashingVersionText(int formatVersion) {
    return std::to_string(formatVersion) + "_" + std::to_string(SKPAction::hashingVersion);
}

nlohmann::json hsbColorOfAsset(const nlohmann::json& colorAsset) {
    const nlohmann::json color = colorAsset.value("color", nlohmann::json::object());
    const auto channel = [&](const char* key) {
        const auto found = color.find(key);
        return found != color.end() && found->is_number() ? std::clamp(found->get<double>(), 0.0, 1.0) : 0.0;
    };
    const QColor rgb = QColor::fromRgbF(static_cast<float>(channel("red")), static_cast<float>(channel("green")),
                                        static_cast<float>(channel("blue")), static_cast<float>(channel("alpha")));
    float hue = 0;
    float saturation = 0;
    float brightness = 0;
    float alpha = 0;
    rgb.getHsvF(&hue, &saturation, &brightness, &alpha);
    return {{"hue", hue < 0 ? 0.0 : hue}, {"saturation", saturation}, {"brightness", brightness}, {"alpha", alpha}};
}

DocumentSnapshot snapshotForPush(sk::Document& document, SKPStorage& storage, const std::string& method) {
    DocumentSnapshot snapshot;
    snapshot.formatVersion = document.formatVersion();
    ReferenceIndex references(document);
    const auto gatheredLayer = [&](const nlohmann::ordered_json& layer) {
        const bool isMaster = layerText(layer, "_class") == "symbolMaster";
        GatheredObject object = gathered(storage, std::string(layerText(layer, "do_objectID")),
                                         isMaster ? "SKETCH_SYMBOL" : "SKETCH_LAYER", sortedDocumentCopy(layer));
        references.fill(object);
        return object;
    };
    // One walk over the layers: asking for each layer alone would walk the pages
    // once per layer.
    if (method == "push") {
        const std::vector<std::string> selected = document.selection();
        const std::set<std::string, std::less<>> chosen(selected.begin(), selected.end());
        document.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
            if (layer.is_object() && chosen.contains(layerText(layer, "do_objectID"))) {
                snapshot.objects.push_back(gatheredLayer(layer));
            }
        });
        return snapshot;
    }
    const std::vector<std::string> shared = storage.layerIDs();
    const std::set<std::string, std::less<>> sharedLayers(shared.begin(), shared.end());
    // Copied as they are met (a host may hand each layer over as a temporary).
    std::vector<GatheredObject> sharedObjects;
    document.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
        if (!layer.is_object()) {
            return;
        }
        if (layerText(layer, "_class") == "symbolMaster") {
            snapshot.objects.push_back(gatheredLayer(layer));
        } else if (sharedLayers.contains(layerText(layer, "do_objectID"))) {
            sharedObjects.push_back(gatheredLayer(layer));
        }
    });
    // Masters first, then the shared layers.
    std::move(sharedObjects.begin(), sharedObjects.end(), std::back_inserter(snapshot.objects));
    for (const auto& [list, type] :
         {std::pair{"layerStyles", "SKETCH_LAYER_STYLE"}, std::pair{"layerTextStyles", "SKETCH_TEXT_STYLE"}}) {
        for (const auto& style : document.documentList(list)) {
            if (const std::string_view id = layerText(style, "do_objectID"); !id.empty()) {
                snapshot.objects.push_back(gathered(storage, std::string(id), type, sortedDocumentCopy(style)));
            }
        }
    }
    for (const auto& asset : document.documentList("colorAssets")) {
        nlohmann::json content = sortedDocumentCopy(asset);
        std::string id = colorAssetID(content);
        snapshot.objects.push_back(gathered(storage, std::move(id), "COLOR", std::move(content)));
    }
    return snapshot;
}

SessionEntry sessionEntryFor(GatheredObject object, int formatVersion) {
    SessionEntry entry;
    entry.data = {{"sync_id", object.syncID},
                  {"type", object.type},
                  {"name", object.name},
                  {"hashing_version", hashingVersionText(formatVersion)}};
    if (object.type == "COLOR") {
        const nlohmann::json color = hsbColorOfAsset(object.content);
        entry.data["color"] = color;
        entry.data["hash"] = hashForHue(color["hue"], color["saturation"], color["brightness"], color["alpha"]);
        entry.archive = {{"color", std::move(object.content)}};
    } else if (object.type == "SKETCH_LAYER_STYLE" || object.type == "SKETCH_TEXT_STYLE") {
        entry.archive = {{"style", std::move(object.content)}};
        entry.data["hash"] = hashForStyleArchive(entry.archive);
    } else {
        // Moved, not copied: the content is as large as the archive.
        entry.archive = nlohmann::json::object();
        entry.archive["layer"] = std::move(object.content);
        entry.archive["symbols"] = std::move(object.symbols);
        entry.archive["styles"] = std::move(object.styles);
        entry.data["hash"] = hashForLayerArchive(entry.archive);
    }
    if (object.previousHash) {
        entry.data["previous_hash"] = *object.previousHash;
    }
    if (object.previousName) {
        entry.data["previous_name"] = *object.previousName;
    }
    return entry;
}

void addSnapshotToSession(DocumentSnapshot snapshot, SKPSession& session, const std::function<void(int)>& status) {
    static const std::map<std::string, int> kStatusForType = {
        {"SKETCH_SYMBOL", 1}, {"SKETCH_LAYER_STYLE", 2}, {"SKETCH_TEXT_STYLE", 3}, {"COLOR", 4}};
    int lastStatus = -1;
    for (GatheredObject& object : snapshot.objects) {
        if (const auto code = kStatusForType.find(object.type);
            status && code != kStatusForType.end() && code->second != lastStatus) {
            lastStatus = code->second;
            status(lastStatus);
        }
        const std::string documentID = object.documentID;
        SessionEntry entry = sessionEntryFor(std::move(object), snapshot.formatVersion);
        session.addSketchObject(documentID, std::move(entry.data), std::move(entry.archive));
    }
}

}  // namespace skp
