/*
 * Matches the objects of a request against the items of a kit's shared draft. The checks run from
 * the body to the kit, the draft and then the object list, and the first to fail gives the answer.
 * One pass over the objects then builds the entries and, in step with them, adds the sections that
 * the matched items need.
 */
#include "PlimoCore/LocalAPI/SketchAssetDiff.hpp"

#include <set>
#include <string>

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/APIJSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"

namespace plimo {
namespace {

// The checks the kit route makes too: the plug-in sees a kit only while it is active
// and the user may view it.
std::optional<APIResponse> refusalForKit(const ScopeKit& kit) {
    // Status comes before permission, so an inactive kit the user may not view is reported as not
    // active.
    if (kit.status() != "active") {
        return APIResponse::kitNotActive();
    }
    if (!kit.can(KitPermission::view)) {
        return APIResponse::error(SyncError::Code::permissionDenied, "Permission Denied",
                                  "The connected Kit is no longer synced in Plimo. Sync it in Plimo to continue.");
    }
    return std::nullopt;
}

// The sync id of `object` when it has a usable one and a known type.
std::optional<std::string> validSyncID(const nlohmann::json& object) {
    const std::optional<std::string> syncID = JSON::field(object, "sync_id").string();
    const std::optional<std::string> type = JSON::field(object, "type").string();
    // A type that reads as AssetType::unknown counts as no type, like a missing one.
    const auto assetType = type ? assetTypeFromRawValue(*type) : std::nullopt;
    if (!syncID || !assetType || *assetType == AssetType::unknown) {
        return std::nullopt;
    }
    return syncID;
}

}  // namespace

APIResponse SketchAssetDiff::process(const APIRequest& request, ObjectContext& moc) {
    log::debug([&] { return "Populate request: " + (request.body ? writeJSONReplacingInvalid(*request.body) : ""); });
    if (!request.body || !request.body->is_object()) {
        return APIResponse::invalidParams();
    }
    const nlohmann::json& body = *request.body;
    const auto kitID = body.find("kit_uuid");
    if (kitID == body.end() || !kitID->is_string()) {
        return APIResponse::invalidParams();
    }
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetchOwner(kitID->get<std::string>(), &moc);
    if (!kit) {
        return APIResponse::error(SyncError::Code::kitNotFound, "Kit Not Found",
                                  "The connected Kit could not be found in Plimo. Try connecting to another kit.");
    }
    if (auto refusal = refusalForKit(*kit)) {
        return *refusal;
    }
    const std::shared_ptr<KitVersion> draft = kit->draft();
    if (!draft) {
        return APIResponse::error(SyncError::Code::kitNotFound, "Shared Draft Not Found",
                                  "You must sync the draft before pushing.");
    }
    // A draft without a lastSync() passes whatever its install status.
    if (draft->lastSync() && draft->installStatus() != KitVersion::InstallStatus::synced) {
        return APIResponse::error(SyncError::Code::permissionDenied, "Draft not synced",
                                  "You must sync the shared draft before pushing changes.");
    }
    // Checked last, so a body with a bad "objects" still gets the kit's or draft's refusal first.
    const auto objects = body.find("objects");
    if (objects == body.end() || !isArrayOfObjects(*objects)) {
        return APIResponse::invalidParams();
    }

    // Ids of the sections already in `sections`; the two must grow together, or a section would be
    // sent twice or left out.
    std::set<std::string> listed;
    nlohmann::json sections = nlohmann::json::array();
    for (const auto& section : draft->activeSections()) {
        listed.insert(section->id());
        sections.push_back(apiJSON(*section));
    }
    nlohmann::json entries = nlohmann::json::array();
    EditableVersions editable;
    for (const nlohmann::json& object : *objects) {
        const std::optional<std::string> syncID = validSyncID(object);
        if (!syncID) {
            log::error("Data received from sketch missing required fields: " + writeJSONReplacingInvalid(object));
            continue;
        }
        const std::shared_ptr<Item> item = Item::fetch(*draft, *syncID);
        // An item in the trash is answered like a missing one: the entry has no "plimo".
        if (!item || item->trashStatus() != TrashStatus::active) {
            entries.push_back({{"sync_id", *syncID}, {"sketch", object}});
            continue;
        }
        std::optional<nlohmann::json> known = sketchObjectJSON(*item, &editable);
        // Without JSON for the item, the object gets no entry at all, and its section is not added
        // either.
        if (!known) {
            continue;
        }
        // insert() reports true only for a new id: of two matched items in a section that is not
        // active, the first adds the section and the second finds it listed.
        if (const auto section = item->section(); section && listed.insert(section->id()).second) {
            sections.push_back(apiJSON(*section));
        }
        entries.push_back({{"sync_id", *syncID}, {"sketch", object}, {"plimo", std::move(*known)}});
    }
    return APIResponse::success(
        {{"kit", apiJSON(*kit)}, {"sections", std::move(sections)}, {"objects", std::move(entries)}});
}

}  // namespace plimo
