// The plug-in-facing content operations of SketchDocument: reading one layer
// tree, replacing or adding layers, and adding shared styles and colours.
#include "SketchHost/Document/SketchDocument.hpp"

#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>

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

void assignIDs(OrderedJSON& layer, SketchDocument::TakenIDs& taken) {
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

std::optional<std::string> SketchDocument::replaceLayer(const std::string& objectID, OrderedJSON replacement) {
    if (!replacement.is_object()) {
        return std::nullopt;
    }
    const Layer* found = layer(objectID);
    for (const Page& page : pages_) {
        if (found == nullptr || page.objectID != found->pageID) {
            continue;
        }
        const LayerPlace place = findLayerPlace(json_.at(page.entry), objectID);
        if (place.list == nullptr) {
            break;
        }
        // The layer being replaced gives up its ids and those of its sub-layers.
        OrderedJSON& slot = (*place.list)[place.index];
        countIDs(slot, taken_, -1);
        assignIDs(replacement, taken_);
        std::string id = replacement["do_objectID"].get<std::string>();
        slot = std::move(replacement);
        markChanged(page.entry);
        indexStale_ = true;
        pruneSelection();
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
    assignIDs(added, taken_);
    const std::string id = added["do_objectID"].get<std::string>();
    if (const Layer* beside = besideID ? layer(*besideID) : nullptr) {
        for (const Page& page : pages_) {
            if (page.objectID != beside->pageID) {
                continue;
            }
            const LayerPlace place = findLayerPlace(json_.at(page.entry), *besideID);
            if (place.list != nullptr) {
                place.list->insert(place.list->begin() + static_cast<std::ptrdiff_t>(place.index + 1),
                                   std::move(added));
                markChanged(page.entry);
                indexStale_ = true;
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
    // The layer is the document's last one when its page is the last page: its
    // records then go at the end of the index, which stays whole.
    if (!indexStale_ && pages_.size() == 1) {
        indexAppended(layers.back(), pages_.front().objectID, "", 0);
    } else {
        indexStale_ = true;
    }
    return id;
}

std::string SketchDocument::putDocumentObject(const std::string& list, OrderedJSON object) {
    const char* container = list == "layerStyles"       ? "layerStyles"
                            : list == "layerTextStyles" ? "layerTextStyles"
                            : list == "colorAssets"     ? "assets"
                                                        : nullptr;
    if (container == nullptr || !object.is_object()) {
        throw std::invalid_argument("no document list " + list);
    }
    const char* key = list == "colorAssets" ? "colorAssets" : "objects";
    const auto id = object.find("do_objectID");
    if (id == object.end() || !id->is_string() || id->get<std::string>().empty()) {
        object["do_objectID"] = SketchDocument::newObjectID();
    }
    const std::string objectID = object["do_objectID"].get<std::string>();
    OrderedJSON& root = entryJSON(kContentDocumentEntry);
    OrderedJSON& outer = root[container];
    if (!outer.is_object()) {
        outer = OrderedJSON::object();
    }
    OrderedJSON& entries = outer[key];
    if (!entries.is_array()) {
        entries = OrderedJSON::array();
    }
    for (OrderedJSON& entry : entries) {
        if (entry.is_object() && entry.value("do_objectID", std::string()) == objectID) {
            entry = std::move(object);
            return objectID;
        }
    }
    entries.push_back(std::move(object));
    return objectID;
}

}  // namespace sk
