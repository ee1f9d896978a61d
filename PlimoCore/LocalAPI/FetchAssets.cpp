#include "PlimoCore/LocalAPI/FetchAssets.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Platform/Store/Prefetch.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/LocalAPI/APIJSON.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Utilities/Number.hpp"

namespace plimo {
namespace {

APIResponse kitFormError() {
    return APIResponse::error(SyncError::Code::kitNotFound, "Error", "Make sure you have the latest version of Plimo.");
}

bool isItemForm(const nlohmann::json& body) {
    const auto assets = body.find("assets");
    return assets != body.end() && !assets->empty() && isArrayOfObjects(*assets);
}

// The items the item form names, as far as they exist in a version the user may
// open (an item of a kit taken away from the user is skipped like an unknown id).
std::vector<std::shared_ptr<Item>> requestedItems(const nlohmann::json& assets, ObjectContext& moc) {
    std::vector<std::shared_ptr<Item>> items;
    for (const nlohmann::json& entry : assets) {
        const std::string* uuid = JSON::field(entry, "uuid").stringPayload();
        if (uuid == nullptr) {
            continue;
        }
        const double version = JSON::field(entry, "version").doubleValue();
        const auto found = Item::query(equal("id", *uuid) && equal("versionNumber", version), {}, 1, &moc);
        if (found.empty()) {
            continue;
        }
        const auto itemVersion = found.front()->version();
        if (itemVersion && itemVersion->isAccessible()) {
            items.push_back(found.front());
        }
    }
    return items;
}

// Reads what the objects of `items` are made of in one query per kind (per batch of
// rows) instead of one or two per item: the items' assets, sections and versions,
// then the assets' meta entries and the colours' colours. (Whether a version may be
// edited is asked once per version, by EditableVersions.)
void prefetchObjects(const std::vector<std::shared_ptr<Item>>& items, ObjectContext& moc) {
    const std::vector<std::shared_ptr<ManagedObject>> placed(items.begin(), items.end());
    for (const char* key : {"asset", "section", "version"}) {
        prefetchToOne(moc, placed, key);
    }
    std::vector<std::shared_ptr<ManagedObject>> assets;
    std::vector<std::shared_ptr<ManagedObject>> colors;
    for (const auto& item : items) {
        if (auto asset = item->asset()) {
            if (assetTypeFromRawValue(asset->type()) == AssetType::color) {
                colors.push_back(asset);
            }
            assets.push_back(std::move(asset));
        }
    }
    prefetchToMany(moc, assets, "metaValues");
    prefetchToMany(moc, colors, "colors");
}

// {"sections", "assets"} for `items`, starting from `sections` (whose ids `listed`
// holds): each item with an object adds it, and its section when not yet listed.
nlohmann::json result(const std::vector<std::shared_ptr<Item>>& items, std::vector<std::shared_ptr<Section>> sections,
                      ObjectContext& moc) {
    prefetchObjects(items, moc);
    std::set<std::string> listed;
    for (const auto& section : sections) {
        listed.insert(section->id());
    }
    nlohmann::json assets = nlohmann::json::array();
    EditableVersions editable;
    for (const auto& item : items) {
        std::optional<nlohmann::json> object = sketchObjectJSON(*item, &editable);
        if (!object) {
            continue;
        }
        if (auto section = item->section(); section && listed.insert(section->id()).second) {
            sections.push_back(std::move(section));
        }
        assets.push_back(std::move(*object));
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const auto& a, const auto& b) { return a->displayOrder() < b->displayOrder(); });
    nlohmann::json sectionObjects = nlohmann::json::array();
    for (const auto& section : sections) {
        sectionObjects.push_back(apiJSON(*section));
    }
    return {{"sections", std::move(sectionObjects)}, {"assets", std::move(assets)}};
}

}  // namespace

APIResponse FetchAssets::process(const APIRequest& request, ObjectContext& moc) {
    if (!request.body || !request.body->is_object()) {
        return APIResponse::invalidParams();
    }
    const nlohmann::json& body = *request.body;
    if (isItemForm(body)) {
        return APIResponse::success(result(requestedItems(body["assets"], moc), {}, moc));
    }

    const std::string* kitID = JSON::field(body, "kit_uuid").stringPayload();
    const std::optional<Number> number = JSON::field(body, "version").number();
    if (kitID == nullptr || !number) {
        return kitFormError();
    }
    const double wanted = number->doubleValue();
    std::shared_ptr<KitVersion> version = KitVersion::fetch(*kitID, number->intValue(), &moc);
    if (version && static_cast<double>(version->versionNumber()) != wanted) {
        version = nullptr;  // 2.5 names no version
    }
    if (!version) {
        return APIResponse::error(SyncError::Code::kitNotFound, "Kit Not Found",
                                  "The connected Kit could not be found. Try connecting to another Kit.");
    }
    if (!version->isAccessible()) {
        return APIResponse::error(SyncError::Code::permissionDenied, "Kit Not Synced",
                                  "The connected Kit is not synced in Plimo. Sync the kit to continue.");
    }
    std::vector<Value> types;
    for (const std::string& type : sketchObjectTypeNames()) {
        types.emplace_back(type);
    }
    const auto items = Item::query(equal("version", version->objectID()) && equal("status", "active") &&
                                       equal("asset.isDownloaded", true) && isIn("asset.type", std::move(types)),
                                   {}, 0, &moc);
    return APIResponse::success(result(items, version->activeSections(), moc));
}

}  // namespace plimo
