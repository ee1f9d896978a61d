/*
 * Copies what a push needs out of the document, then turns the copies into session entries.
 * snapshotForPush walks the layers, and gathered joins an object's sorted JSON text with the sync
 * id, hash and name that the storage holds for it; ReferenceIndex adds the symbol masters and
 * shared styles a layer depends on. A GatheredObject owns its texts, so sessionEntryFor builds and
 * hashes the archive without touching the document or the storage. addSnapshotToSession runs that
 * step object by object and reports progress; snapshotObject gathers a single object by id and
 * type.
 */
#include "SKPlimoPlugin/Script/DocumentGatherer.hpp"

#include <QColor>
#include <algorithm>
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

// The text under `key` of a document object, read in place (empty when there is none).
template <typename Json>
std::string_view objectText(const Json& object, const char* key) {
    // The view points into the object's own string, so it must not outlive the object or a change
    // to it. A value that is not a JSON object has no keys to find and gives the empty view too.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? std::string_view(found->template get_ref<const std::string&>())
                                                       : std::string_view();
}

// The "symbolID"s of the symbol instances and the shared style ids inside `layer`.
void collectReferences(const nlohmann::ordered_json& layer, std::set<std::string>& symbolIDs,
                       std::set<std::string>& styleIDs) {
    if (!layer.is_object()) {
        return;
    }
    // Only instances count here: a master also has a symbolID, but that is its own id and not a
    // reference.
    if (objectText(layer, "_class") == "symbolInstance") {
        if (const std::string_view id = objectText(layer, "symbolID"); !id.empty()) {
            symbolIDs.emplace(id);
        }
    }
    if (const auto style = layer.find("style"); style != layer.end() && style->is_object()) {
        if (const std::string_view id = objectText(*style, "sharedObjectID"); !id.empty()) {
            styleIDs.emplace(id);
        }
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        // Groups nest, so the search goes down through the children; the sets drop ids met more
        // than once.
        for (const auto& child : *children) {
            collectReferences(child, symbolIDs, styleIDs);
        }
    }
}

// A symbol master as the archives of the layers that use it take it.
struct IndexedMaster {
    // The master's finished JSON text, which goes into an archive as it stands, so a master used
    // by many layers is written out once.
    std::string text;
    std::set<std::string> symbolIDs;  // masters it uses in turn
    std::set<std::string> styleIDs;   // shared styles it uses
};

// Reads what the layers of a push refer to, once per snapshot.
class ReferenceIndex {
public:
    // Keeps a reference to the document, which must outlive the index. Nothing is read until a
    // first id is looked up.
    explicit ReferenceIndex(sk::Document& document) : document_(document) {}

    void fill(GatheredObject& object, const nlohmann::ordered_json& layer) {
        std::set<std::string> symbolIDs;
        std::set<std::string> styleIDs;
        collectReferences(layer, symbolIDs, styleIDs);
        // Masters used by masters are part of the archive too.
        std::set<std::string> done;
        // A work list instead of recursion: if a layer uses A, A uses B and B uses A, then A is
        // taken, B is added and taken, and the second A is dropped by done, so the loop ends with
        // the texts of A and B. The ids start out sorted, so equal references give the texts in
        // equal order.
        std::vector<std::string> pending(symbolIDs.begin(), symbolIDs.end());
        while (!pending.empty()) {
            const std::string id = pending.back();
            pending.pop_back();
            if (!done.insert(id).second) {
                continue;
            }
            const auto master = masters().find(id);
            // An id without a master in this document adds nothing to the archive.
            if (master == masters().end()) {
                continue;
            }
            object.symbols.push_back(master->second.text);
            styleIDs.insert(master->second.styleIDs.begin(), master->second.styleIDs.end());
            pending.insert(pending.end(), master->second.symbolIDs.begin(), master->second.symbolIDs.end());
        }
        // Runs after the loop because the masters found there add style ids of their own; the set
        // keeps a style used by several of them from being written twice.
        for (const std::string& id : styleIDs) {
            if (const auto style = styles().find(id); style != styles().end()) {
                object.styles.push_back(style->second);
            }
        }
    }

private:
    const std::map<std::string, IndexedMaster>& masters() {
        // Built on the first call and kept, so edits made to the document afterwards do not show
        // in this index. The map is not changed once filled, which keeps the iterators used in
        // fill valid.
        if (!masters_) {
            masters_.emplace();
            document_.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
                if (layer.is_object() && objectText(layer, "_class") == "symbolMaster") {
                    IndexedMaster master{sortedJSONText(layer), {}, {}};
                    collectReferences(layer, master.symbolIDs, master.styleIDs);
                    (*masters_)[std::string(objectText(layer, "symbolID"))] = std::move(master);
                }
            });
        }
        return *masters_;
    }
    const std::map<std::string, std::string>& styles() {
        if (!styles_) {
            styles_.emplace();
            // Layer and text styles share one map, since a sharedObjectID does not tell which list
            // it points into.
            for (const char* list : {"layerStyles", "layerTextStyles"}) {
                for (const auto& style : document_.documentList(list)) {
                    (*styles_)[std::string(objectText(style, "do_objectID"))] = sortedJSONText(style);
                }
            }
        }
        return *styles_;
    }

    sk::Document& document_;
    std::optional<std::map<std::string, IndexedMaster>> masters_;
    std::optional<std::map<std::string, std::string>> styles_;
};

GatheredObject gathered(SKPStorage& storage, std::string documentID, const char* type,
                        const nlohmann::ordered_json& content) {
    GatheredObject object;
    const std::string key = storageKeyForType(type);
    object.syncID = storage.syncIDForDocumentID(documentID, key);
    object.previousHash = storage.storedHashForObject(documentID, key);
    object.previousName = storage.storedNameForObject(documentID, key);
    object.name = objectText(content, "name");
    object.type = type;
    // Moved only here, after the storage lookups above have used the id.
    object.documentID = std::move(documentID);
    object.content = sortedJSONText(content);
    return object;
}

template <typename Json>
std::string colorID(const Json& asset) {
    const std::string_view id = objectText(asset, "do_objectID");
    // An asset without an id is known by its name: one named "Red" becomes "color:Red".
    return id.empty() ? "color:" + std::string(objectText(asset, "name")) : std::string(id);
}

// `list` as a JSON list of texts.
void appendTextList(std::string& out, const std::vector<std::string>& list) {
    out += '[';
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (index > 0) {
            out += ',';
        }
        // The elements are JSON already and go in without quotes or escaping: the texts {"a":1}
        // and {"b":2} become [{"a":1},{"b":2}], and an empty list becomes [].
        out += list[index];
    }
    out += ']';
}

}  // namespace

// Both tree types go through one template, so an asset gets the same id from either.
std::string colorAssetID(const nlohmann::json& asset) { return colorID(asset); }
std::string colorAssetID(const nlohmann::ordered_json& asset) { return colorID(asset); }

std::optional<GatheredObject> snapshotObject(sk::Document& document, SKPStorage& storage, const std::string& documentID,
                                             const std::string& type) {
    if (type == "SKETCH_SYMBOL" || type == "SKETCH_LAYER") {
        // The result is no object when the document has no such layer to give, and the caller then
        // gets nullopt.
        const nlohmann::ordered_json layer = document.layerJSON(documentID);
        if (!layer.is_object()) {
            return std::nullopt;
        }
        GatheredObject object = gathered(storage, documentID, type.c_str(), layer);
        ReferenceIndex references(document);
        references.fill(object, layer);
        return object;
    }
    // Maps the type to the document list that holds its objects; an unknown type gives null and
    // ends in nullopt.
    const char* list = type == "SKETCH_LAYER_STYLE"  ? "layerStyles"
                       : type == "SKETCH_TEXT_STYLE" ? "layerTextStyles"
                       : type == "COLOR"             ? "colorAssets"
                                                     : nullptr;
    if (list == nullptr) {
        return std::nullopt;
    }
    for (const auto& entry : document.documentList(list)) {
        // The id is formed as in snapshotForPush, so a colour known only by its name is found
        // again.
        const std::string id = type == "COLOR" ? colorAssetID(entry) : std::string(objectText(entry, "do_objectID"));
        if (id == documentID) {
            return gathered(storage, documentID, type.c_str(), entry);
        }
    }
    return std::nullopt;
}

std::string hashingVersionText(int formatVersion) {
    // Format version 5 with hashing version 2 would give "5_2"; a change of either number changes
    // the text.
    return std::to_string(formatVersion) + "_" + std::to_string(SKPAction::hashingVersion);
}

nlohmann::json hsbColorOfAsset(const nlohmann::json& colorAsset) {
    // An asset without a colour gets an empty object here, so its four channels, alpha included,
    // come out as 0.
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
    // Qt reports a hue of -1 for greys. Red, green and blue at 0.5 have no hue, so it is stored as
    // 0, with saturation 0 and brightness near 0.5.
    return {{"hue", hue < 0 ? 0.0 : hue}, {"saturation", saturation}, {"brightness", brightness}, {"alpha", alpha}};
}

DocumentSnapshot snapshotForPush(sk::Document& document, SKPStorage& storage, const std::string& method) {
    DocumentSnapshot snapshot;
    snapshot.formatVersion = document.formatVersion();
    // One index serves all the layers of this snapshot, so the masters and the style lists are
    // read at most once each. The first lookup of a master starts a walk over the layers from
    // inside the walk below, so forEachLayerJSON has to allow nesting.
    ReferenceIndex references(document);
    const auto gatheredLayer = [&](const nlohmann::ordered_json& layer) {
        const bool isMaster = objectText(layer, "_class") == "symbolMaster";
        GatheredObject object = gathered(storage, std::string(objectText(layer, "do_objectID")),
                                         isMaster ? "SKETCH_SYMBOL" : "SKETCH_LAYER", layer);
        references.fill(object, layer);
        return object;
    };
    // One walk over the layers: asking for each layer alone would walk the pages
    // once per layer.
    if (method == "push") {
        // "push" takes the selected layers alone; the other methods fall through to the masters,
        // shared layers, styles and colours of the whole document.
        const std::vector<std::string> selected = document.selection();
        // std::less<> lets contains compare a string_view directly, without building a string for
        // each layer met.
        const std::set<std::string, std::less<>> chosen(selected.begin(), selected.end());
        document.forEachLayerJSON([&](const nlohmann::ordered_json& layer) {
            if (layer.is_object() && chosen.contains(objectText(layer, "do_objectID"))) {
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
        // Masters are taken whether or not the storage lists them, and the else keeps a listed
        // master from being added twice.
        if (objectText(layer, "_class") == "symbolMaster") {
            snapshot.objects.push_back(gatheredLayer(layer));
        } else if (sharedLayers.contains(objectText(layer, "do_objectID"))) {
            sharedObjects.push_back(gatheredLayer(layer));
        }
    });
    // Masters first, then the shared layers.
    std::move(sharedObjects.begin(), sharedObjects.end(), std::back_inserter(snapshot.objects));
    for (const auto& [list, type] :
         {std::pair{"layerStyles", "SKETCH_LAYER_STYLE"}, std::pair{"layerTextStyles", "SKETCH_TEXT_STYLE"}}) {
        for (const auto& style : document.documentList(list)) {
            // A style without an id is left out, while a colour below falls back on its name.
            if (const std::string_view id = objectText(style, "do_objectID"); !id.empty()) {
                snapshot.objects.push_back(gathered(storage, std::string(id), type, style));
            }
        }
    }
    for (const auto& asset : document.documentList("colorAssets")) {
        snapshot.objects.push_back(gathered(storage, colorAssetID(asset), "COLOR", asset));
    }
    return snapshot;
}

// Takes the object by value and uses up its content buffer. The type decides both the wrapper
// around the content and the way the hash is made.
SessionEntry sessionEntryFor(GatheredObject object, int formatVersion) {
    SessionEntry entry;
    // The object's own id in the document lets Plimo find its item again when the
    // document was closed unsaved after a push and the object's sync id is new.
    entry.data = {{"sync_id", object.syncID},
                  {"type", object.type},
                  {"name", object.name},
                  {"object_id", object.documentID},
                  {"hashing_version", hashingVersionText(formatVersion)}};
    // The archive's text is put together around the content's text (in its own
    // buffer, which has room to spare), keys in byte order as a tree of it would
    // write them.
    std::string archive = std::move(object.content);
    if (object.type == "COLOR") {
        // The content is still plain JSON at this point, so it can be parsed before the wrapper
        // goes around it. The hash comes from the four HSB values and not from the archive text,
        // so other fields of the asset do not affect it.
        const nlohmann::json color = hsbColorOfAsset(nlohmann::json::parse(archive));
        entry.data["color"] = color;
        entry.data["hash"] = hashForHue(color["hue"], color["saturation"], color["brightness"], color["alpha"]);
        archive.insert(0, "{\"color\":");
        archive += '}';
    } else if (object.type == "SKETCH_LAYER_STYLE" || object.type == "SKETCH_TEXT_STYLE") {
        archive.insert(0, "{\"style\":");
        archive += '}';
        entry.data["hash"] = hashForStyleArchiveText(archive);
    } else {
        // "layer", "styles", "symbols" is byte order, and a new key has to go in at its sorted
        // place. Without references the text ends in "styles":[],"symbols":[]}.
        archive.insert(0, "{\"layer\":");
        archive += ",\"styles\":";
        appendTextList(archive, object.styles);
        archive += ",\"symbols\":";
        appendTextList(archive, object.symbols);
        archive += '}';
        entry.data["hash"] = hashForLayerArchiveText(archive);
    }
    // Gives the text away, so the hashes above have to be taken first.
    entry.archive = SketchArchive::fromText(std::move(archive));
    // Left out when the storage has no hash for the object, rather than sent as null; the name
    // below is treated alike.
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
    // Starts at a value no type has, so the first known type is reported. Two symbols, a layer, a
    // layer style and a colour report 1, 2 and 4: repeats are silent, and SKETCH_LAYER has no code
    // of its own.
    int lastStatus = -1;
    for (GatheredObject& object : snapshot.objects) {
        if (const auto code = kStatusForType.find(object.type);
            status && code != kStatusForType.end() && code->second != lastStatus) {
            lastStatus = code->second;
            status(lastStatus);
        }
        // Copied because the object is moved away on the next line while its id is still needed
        // for the session.
        const std::string documentID = object.documentID;
        SessionEntry entry = sessionEntryFor(std::move(object), snapshot.formatVersion);
        session.addSketchObject(documentID, std::move(entry.data), std::move(entry.archive));
    }
}

}  // namespace skp
