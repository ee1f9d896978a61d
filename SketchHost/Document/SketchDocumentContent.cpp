// The plug-in-facing content operations of SketchDocument: reading one layer
// tree, replacing or adding layers, and adding shared styles and colours.
#include "SketchHost/Document/SketchDocument.hpp"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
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
// still find it). Taken or missing ones are replaced by fresh ids; each id the
// layer ends with is counted as taken.
void keepOrRenewID(OrderedJSON& layer, const char* key, std::unordered_map<std::string, int>& taken) {
    const auto id = layer.find(key);
    if (id == layer.end() || !id->is_string() || id->get<std::string>().empty() || taken[id->get<std::string>()] > 0) {
        layer[key] = SketchDocument::newObjectID();
    }
    ++taken[layer[key].get<std::string>()];
}

bool isSymbolMaster(const OrderedJSON& layer) {
    const auto className = layer.find("_class");
    return className != layer.end() && *className == "symbolMaster";
}

void assignIDs(OrderedJSON& layer, SketchDocument::TakenIDs& taken) {
    if (!layer.is_object()) {
        return;
    }
    keepOrRenewID(layer, "do_objectID", taken.objects);
    if (isSymbolMaster(layer)) {
        keepOrRenewID(layer, "symbolID", taken.symbols);
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (OrderedJSON& child : *children) {
            assignIDs(child, taken);
        }
    }
}

}  // namespace

std::optional<SketchDocument::LayerSlot> SketchDocument::findLayer(const std::string& objectID) {
    const Layer* found = layer(objectID);
    if (found == nullptr) {
        return std::nullopt;
    }
    const Page& page = pages_[found->page];
    const LayerPlace place = findLayerPlace(json_.at(page.entry), objectID);
    return place.list == nullptr ? std::nullopt : std::optional<LayerSlot>({place.list, place.index, &page});
}

OrderedJSON SketchDocument::layerJSON(const std::string& objectID) const {
    // The search itself changes nothing; it only needs a mutable walk.
    const auto slot = const_cast<SketchDocument*>(this)->findLayer(objectID);
    return slot ? (*slot->list)[slot->index] : OrderedJSON(nullptr);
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

std::optional<std::string> SketchDocument::replaceLayer(const std::string& objectID, OrderedJSON replacement) {
    const auto slot = replacement.is_object() ? findLayer(objectID) : std::nullopt;
    if (!slot) {
        return std::nullopt;
    }
    // The layer being replaced gives up its ids and those of its sub-layers. A master
    // put in a master's place keeps that master's symbol id, which the document's
    // instances refer to.
    OrderedJSON& place = (*slot->list)[slot->index];
    if (isSymbolMaster(place) && isSymbolMaster(replacement)) {
        if (const auto symbolID = place.find("symbolID"); symbolID != place.end() && symbolID->is_string()) {
            replacement["symbolID"] = *symbolID;
        }
    }
    countIDs(place, taken_, -1);
    assignIDs(replacement, taken_);
    std::string id = replacement["do_objectID"].get<std::string>();
    place = std::move(replacement);
    markChanged(slot->page->entry);
    indexStale_ = true;
    pruneSelection();
    return id;
}

std::string SketchDocument::addLayer(OrderedJSON added, const std::optional<std::string>& besideID) {
    if (!added.is_object()) {
        throw std::invalid_argument("a layer must be an object");
    }
    if (pages_.empty()) {
        throw std::invalid_argument("the document has no page");
    }
    assignIDs(added, taken_);
    const std::string id = added["do_objectID"].get<std::string>();
    if (const auto beside = besideID ? findLayer(*besideID) : std::nullopt) {
        beside->list->insert(beside->list->begin() + static_cast<std::ptrdiff_t>(beside->index + 1), std::move(added));
        markChanged(beside->page->entry);
        indexStale_ = true;
        return id;
    }
    OrderedJSON& page = entryJSON(pages_.front().entry);
    OrderedJSON& layers = page["layers"];
    if (!layers.is_array()) {
        layers = OrderedJSON::array();
    }
    layers.push_back(std::move(added));
    // The layer is the document's last one when its page is the last page: its
    // records then go at the end of the index, which stays whole.
    if (!indexStale_ && pages_.size() == 1) {
        indexAppended(layers.back(), 0, Layer::kNoParent, 0);
    } else {
        indexStale_ = true;
    }
    return id;
}

bool SketchDocument::renameLayer(const std::string& objectID, const std::string& name) {
    const auto slot = findLayer(objectID);
    if (!slot) {
        return false;
    }
    (*slot->list)[slot->index]["name"] = name;
    markChanged(slot->page->entry);
    layers_[layerPositions_.at(objectID)].name = name;
    return true;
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
