// The plug-in-facing content operations of SketchDocument: reading one layer
// tree, replacing or adding layers, and adding shared styles and colours.
#include "SketchHost/Document/SketchDocument.hpp"

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace sk {
namespace {

const std::string kContentDocumentEntry = "document.json";

// Where a layer sits: its parent's "layers" list and its index there.
struct LayerPlace {
    OrderedJSON* list = nullptr;
    std::size_t index = 0;
};

LayerPlace findLayerPlace(OrderedJSON& parent, const std::string& objectID) {
    const auto children = parent.find("layers");
    if (children == parent.end() || !children->is_array()) {
        return {};
    }
    for (std::size_t i = 0; i < children->size(); ++i) {
        OrderedJSON& child = (*children)[i];
        if (!child.is_object()) {
            continue;
        }
        const auto id = child.find("do_objectID");
        if (id != child.end() && id->is_string() && *id == objectID) {
            return {&*children, i};
        }
        if (const LayerPlace inner = findLayerPlace(child, objectID); inner.list != nullptr) {
            return inner;
        }
    }
    return {};
}

// The ids a layer keeps unless another object has them: its own and its
// sub-layers' object ids, and a symbol master's "symbolID" (so that instances
// still find it). Taken or missing ones are replaced by fresh ids.
struct ContentTakenIDs {
    std::set<std::string> objects;
    std::set<std::string> symbols;
};

void keepOrRenewID(OrderedJSON& layer, const char* key, std::set<std::string>& taken) {
    const auto id = layer.find(key);
    if (id == layer.end() || !id->is_string() || id->get<std::string>().empty() ||
        taken.contains(id->get<std::string>())) {
        layer[key] = SketchDocument::newObjectID();
    }
    taken.insert(layer[key].get<std::string>());
}

void assignIDs(OrderedJSON& layer, ContentTakenIDs& taken) {
    if (!layer.is_object()) {
        return;
    }
    keepOrRenewID(layer, "do_objectID", taken.objects);
    const auto className = layer.find("_class");
    if (className != layer.end() && *className == "symbolMaster") {
        keepOrRenewID(layer, "symbolID", taken.symbols);
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (OrderedJSON& child : *children) {
            assignIDs(child, taken);
        }
    }
}

}  // namespace

OrderedJSON SketchDocument::layerJSON(const std::string& objectID) const {
    const Layer* found = layer(objectID);
    if (found == nullptr) {
        return nullptr;
    }
    for (const Page& page : pages_) {
        if (page.objectID != found->pageID) {
            continue;
        }
        // The search itself does not change the page; it only needs a mutable walk.
        OrderedJSON& pageJSON = const_cast<OrderedJSON&>(json_.at(page.entry));
        const LayerPlace place = findLayerPlace(pageJSON, objectID);
        return place.list == nullptr ? OrderedJSON(nullptr) : (*place.list)[place.index];
    }
    return nullptr;
}

void SketchDocument::forEachLayerJSON(const std::function<void(const OrderedJSON& layer)>& visit) const {
    std::function<void(const OrderedJSON&)> walk = [&](const OrderedJSON& parent) {
        const auto children = parent.find("layers");
        if (children == parent.end() || !children->is_array()) {
            return;
        }
        for (const OrderedJSON& child : *children) {
            if (child.is_object()) {
                visit(child);
                walk(child);
            }
        }
    };
    for (const Page& page : pages_) {
        walk(json_.at(page.entry));
    }
}

void SketchDocument::takenIDs(const std::optional<std::string>& except, std::set<std::string>& objects,
                              std::set<std::string>& symbols) const {
    std::set<std::string> replaced;
    if (except) {
        // The layer being replaced gives up its ids and those of its sub-layers.
        std::function<void(const OrderedJSON&)> collect = [&](const OrderedJSON& layer) {
            if (!layer.is_object()) {
                return;
            }
            replaced.insert(layer.value("do_objectID", std::string()));
            if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
                for (const auto& child : *children) {
                    collect(child);
                }
            }
        };
        collect(layerJSON(*except));
    }
    forEachLayerJSON([&](const OrderedJSON& layer) {
        const std::string id = layer.value("do_objectID", std::string());
        if (replaced.contains(id)) {
            return;
        }
        objects.insert(id);
        if (layer.value("_class", std::string()) == "symbolMaster") {
            if (const auto symbolID = layer.find("symbolID"); symbolID != layer.end() && symbolID->is_string()) {
                symbols.insert(symbolID->get<std::string>());
            }
        }
    });
}

std::optional<std::string> SketchDocument::replaceLayer(const std::string& objectID, OrderedJSON replacement) {
    if (!replacement.is_object()) {
        return std::nullopt;
    }
    for (const Page& page : pages_) {
        const LayerPlace place = findLayerPlace(json_.at(page.entry), objectID);
        if (place.list == nullptr) {
            continue;
        }
        ContentTakenIDs taken;
        takenIDs(objectID, taken.objects, taken.symbols);
        assignIDs(replacement, taken);
        std::string id = replacement["do_objectID"].get<std::string>();
        (*place.list)[place.index] = std::move(replacement);
        changed_.insert(page.entry);
        indexLayers();
        return id;
    }
    return std::nullopt;
}

std::string SketchDocument::addLayer(OrderedJSON added, const std::optional<std::string>& besideID) {
    if (!added.is_object()) {
        throw std::invalid_argument("a layer must be an object");
    }
    if (pages_.empty()) {
        throw std::invalid_argument("the document has no page");
    }
    ContentTakenIDs taken;
    takenIDs(std::nullopt, taken.objects, taken.symbols);
    assignIDs(added, taken);
    const std::string id = added["do_objectID"].get<std::string>();
    if (besideID) {
        for (const Page& page : pages_) {
            const LayerPlace place = findLayerPlace(json_.at(page.entry), *besideID);
            if (place.list != nullptr) {
                place.list->insert(place.list->begin() + static_cast<std::ptrdiff_t>(place.index + 1),
                                   std::move(added));
                changed_.insert(page.entry);
                indexLayers();
                return id;
            }
        }
    }
    OrderedJSON& page = entryJSON(pages_.front().entry);
    OrderedJSON& layers = page["layers"];
    if (!layers.is_array()) {
        layers = OrderedJSON::array();
    }
    layers.push_back(std::move(added));
    indexLayers();
    return id;
}

namespace {

// The container and key of a document list in "document.json"; none for another name.
std::optional<std::pair<const char*, const char*>> documentListPlace(const std::string& list) {
    if (list == "layerStyles" || list == "layerTextStyles") {
        return std::pair{list == "layerStyles" ? "layerStyles" : "layerTextStyles", "objects"};
    }
    if (list == "colorAssets") {
        return std::pair{"assets", "colorAssets"};
    }
    return std::nullopt;
}

// `object`'s "do_objectID", given a fresh one when it has none.
std::string identified(OrderedJSON& object) {
    const auto id = object.find("do_objectID");
    if (id == object.end() || !id->is_string() || id->get<std::string>().empty()) {
        object["do_objectID"] = SketchDocument::newObjectID();
    }
    return object["do_objectID"].get<std::string>();
}

}  // namespace

OrderedJSON& SketchDocument::documentListJSON(const std::string& list) {
    const auto place = documentListPlace(list);
    if (!place) {
        throw std::invalid_argument("no document list " + list);
    }
    OrderedJSON& root = entryJSON(kContentDocumentEntry);
    OrderedJSON& outer = root[place->first];
    if (!outer.is_object()) {
        outer = OrderedJSON::object();
    }
    OrderedJSON& entries = outer[place->second];
    if (!entries.is_array()) {
        entries = OrderedJSON::array();
    }
    return entries;
}

std::string SketchDocument::putDocumentObject(const std::string& list, OrderedJSON object) {
    if (!documentListPlace(list) || !object.is_object()) {
        throw std::invalid_argument("no document list " + list);
    }
    const std::string objectID = identified(object);
    OrderedJSON& entries = documentListJSON(list);
    for (OrderedJSON& entry : entries) {
        if (entry.is_object() && entry.value("do_objectID", std::string()) == objectID) {
            entry = std::move(object);
            return objectID;
        }
    }
    entries.push_back(std::move(object));
    return objectID;
}

std::string SketchDocument::replaceDocumentObject(const std::string& list, std::size_t index, OrderedJSON object) {
    if (!documentListPlace(list) || !object.is_object()) {
        throw std::invalid_argument("no document list " + list);
    }
    // Checked before the list is taken for writing, which marks the document changed.
    const auto place = documentListPlace(list);
    std::size_t size = 0;
    if (const OrderedJSON* root = findEntryJSON(kContentDocumentEntry); root != nullptr && root->is_object()) {
        const auto outer = root->find(place->first);
        if (outer != root->end() && outer->is_object()) {
            const auto entries = outer->find(place->second);
            size = entries != outer->end() && entries->is_array() ? entries->size() : 0;
        }
    }
    if (index >= size) {
        throw std::out_of_range("no entry " + std::to_string(index) + " in " + list);
    }
    const std::string objectID = identified(object);
    documentListJSON(list)[index] = std::move(object);
    return objectID;
}

}  // namespace sk
