#include "PlimoCore/LocalAPI/UpdateAssets.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Dispatch/DispatchQueue.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Import/AssetImport.hpp"
#include "PlimoCore/Import/SKImportBundle.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/LocalAPI/LocalAPI.hpp"
#include "PlimoCore/LocalAPI/SketchPush.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

// What the main thread needs to hand a paste on: the ids are looked up again there,
// in the main context.
struct PasteHandOver {
    std::weak_ptr<Session> session;
    std::shared_ptr<AssetImport> import;
    std::string sectionID;
    std::optional<std::string> itemID;
};

void handOver(const PasteHandOver& paste) {
    const std::shared_ptr<Session> session = paste.session.lock();
    if (!session || !session->valid()) {
        log::info("Pasted sketch assets dropped: the session was closed");
        return;
    }
    const std::shared_ptr<LocalAPIDelegate> delegate = session->apiDelegate();
    if (!delegate) {
        log::info("Pasted sketch assets dropped: nothing receives them");
        return;
    }
    ObjectContext* main = session->mainMOC().get();
    const std::shared_ptr<Section> section = Section::fetch(paste.sectionID, 0, main);
    if (!section) {
        return;
    }
    std::shared_ptr<Item> before = paste.itemID ? Item::fetch(*paste.itemID, 0, main) : nullptr;
    // Only an item of the target section marks a place in it; any other goes unused
    // and the objects go to the section's end.
    if (before && before->sectionID() != paste.sectionID) {
        before = nullptr;
    }
    delegate->processImport(paste.import, section, before);
}

APIResponse paste(const nlohmann::json& body, const nlohmann::json& objects, const ScopeKit& kit, ObjectContext& moc,
                  Session& session) {
    log::debug([&] { return "Recieved pasted sketch assets: " + writeJSONReplacingInvalid(objects); });
    if (!session.valid() || !session.apiDelegate()) {
        return APIResponse::error(SyncError::Code::invalidParams, "Error",
                                  "It looks like Plimo was closed or the user was logged out.");
    }
    const std::string* sectionID = JSON::field(body, "section_uuid").stringPayload();
    const std::shared_ptr<Section> section = sectionID ? Section::fetch(*sectionID, 0, &moc) : nullptr;
    // The permission was checked on the kit the body names, so only that kit's
    // draft may receive the objects.
    if (!section || section->kitID() != kit.kitID()) {
        return APIResponse::error(SyncError::Code::groupNotFound, "An error occured",
                                  "The section you attempted to paste in could not be found");
    }
    // The application makes the items after this answer, and the plug-in removes its
    // folders once it has the answer: every bundle is copied into a folder of our own
    // first, and what cannot be taken is in the answer, where the designer sees it.
    std::shared_ptr<const BundleStaging> staging;
    try {
        staging = BundleStaging::make(Config::current()->contentDirectory() / "temp");
    } catch (const std::exception& error) {
        log::error(std::string("No folder for pasted sketch assets: ") + error.what());
        return APIResponse::error(SyncError::Code::unknown, "Error", "Plimo could not keep the pasted objects.");
    }
    auto import = std::make_shared<AssetImport>();
    nlohmann::json errors = nlohmann::json::array();
    std::int64_t taken = 0;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        const nlohmann::json& object = objects[index];
        const std::string* type = JSON::field(object, "type").stringPayload();
        if (type != nullptr && *type == rawValue(AssetType::color)) {
            continue;  // a paste places bundles; a colour has none
        }
        try {
            import->addItem(makeImportBundle(object)->copiedInto(staging, std::to_string(index)));
            ++taken;
        } catch (const std::exception& error) {
            log::error(std::string("Error creating bundle: ") + error.what());
            errors.push_back(sketchErrorEntry(object, error));
        }
    }
    const std::string* itemID = JSON::field(body, "item_uuid").stringPayload();
    PasteHandOver handed{.session = session.weak_from_this(),
                         .import = std::move(import),
                         .sectionID = *sectionID,
                         .itemID = itemID ? std::optional<std::string>(*itemID) : std::nullopt};
    // The answer does not wait: the application may ask the user about the objects.
    runMain([handed = std::move(handed)] { handOver(handed); });
    return APIResponse::success({{"added", taken}, {"errors", std::move(errors)}});
}

}  // namespace

APIResponse UpdateAssets::process(const APIRequest& request, ObjectContext& moc, Session& session) {
    if (!request.body || !request.body->is_object()) {
        return APIResponse::invalidParams();
    }
    const nlohmann::json& body = *request.body;
    const std::string* kitID = JSON::field(body, "kit_uuid").stringPayload();
    if (kitID == nullptr) {
        return APIResponse::invalidParams();
    }
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetchOwner(*kitID, &moc);
    if (!kit) {
        return APIResponse::error(SyncError::Code::kitNotFound, "Kit Not Found",
                                  "The connected Kit could not be found. Try connecting to another kit.");
    }
    // A kit that left the space or was deleted takes no new content.
    if (kit->status() != "active") {
        return APIResponse::kitNotActive();
    }
    if (!kit->can(KitPermission::editContent)) {
        return APIResponse::error(SyncError::Code::permissionDenied, "Permission Denied",
                                  "You don't have permission to add assets to the connected Kit");
    }
    const std::shared_ptr<KitVersion> draft = kit->draft();
    if (!draft) {
        return APIResponse::error(SyncError::Code::unknown, "Draft unavailable",
                                  "Open this Kit in Plimo to make sure you are up to date");
    }
    const auto objects = body.find("objects");
    if (objects == body.end() || !isArrayOfObjects(*objects)) {
        log::debug([&] { return "No objects recieved " + writeJSONReplacingInvalid(body); });
        return APIResponse::invalidParams();
    }
    const std::string* method = JSON::field(body, "method").stringPayload();
    if (method != nullptr && *method == "paste") {
        return paste(body, *objects, *kit, moc, session);
    }
    return pushSketchObjects(*objects, *kit, *draft, session);
}

}  // namespace plimo
