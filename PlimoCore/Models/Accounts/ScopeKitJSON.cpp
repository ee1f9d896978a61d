#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {
namespace {

// The "images" object as a media dictionary: none unless every value is text.
std::optional<StringMap> mediaOf(const nlohmann::json& json) {
    const nlohmann::json* images = recordObject(json, "images");
    if (images == nullptr) {
        return std::nullopt;
    }
    StringMap media;
    for (const auto& [kind, address] : images->items()) {
        if (!address.is_string()) {
            return std::nullopt;
        }
        media.emplace(kind, address.get<std::string>());
    }
    return media;
}

// Applies the version objects of a kit object, none unless all are objects. The
// versions of the kits they name are looked up in one fetch rather than one each:
// a pull page brings thousands.
void applyVersionObjects(const nlohmann::json& versions, ObjectContext* context) {
    if (context == nullptr ||
        !std::all_of(versions.begin(), versions.end(), [](const nlohmann::json& v) { return v.is_object(); })) {
        return;
    }
    std::map<std::pair<std::string, std::int64_t>, std::shared_ptr<KitVersion>> known;
    std::vector<Value> kitIDs;
    for (const nlohmann::json& version : versions) {
        if (const auto key = KitVersion::recordKey(version)) {
            kitIDs.emplace_back(key->first);
        }
    }
    if (kitIDs.empty()) {
        return;  // the reader would refuse every one
    }
    for (auto& version : PMObject::_query<KitVersion>(isIn("kitID", kitIDs), {}, 0, context)) {
        known.try_emplace({version->kitID(), version->versionNumber()}, std::move(version));
    }
    for (const nlohmann::json& object : versions) {
        const auto key = KitVersion::recordKey(object);
        if (!key) {
            continue;  // the reader refuses it too
        }
        const auto found = known.find(*key);
        auto applied =
            KitVersion::insertOrUpdate(object, *context, false, found != known.end() ? found->second : nullptr);
        if (applied && found == known.end()) {
            known.emplace(*key, std::move(applied));
        }
    }
}

}  // namespace

std::shared_ptr<ScopeKit> ScopeKit::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool /*force*/) {
    ObjectContext* context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> kitID = JSON::field(json, "kit_uuid").string();
    const std::optional<std::string> scopeID = JSON::field(json, "space_id").string();
    if (!kitID || !scopeID) {
        return nullptr;
    }
    if (std::shared_ptr<ScopeKit> kit = fetch(*kitID, *scopeID, context)) {
        kit->update(json);
        return kit;
    }
    // A kit the service reports deleted is never created.
    if (JSON::field(json, "status").stringValue() == "deleted") {
        return nullptr;
    }
    const std::shared_ptr<Scope> scope = Scope::fetch(*scopeID, context);
    if (!scope) {
        log::error("Attempt to insert scope kit but scope is not available");
        return nullptr;
    }
    // Until the object's access says otherwise, the user cannot open the new kit.
    auto kit = context->insertNewObject<ScopeKit>(entityName);
    kit->setKitID(*kitID);
    kit->setScope(scope);
    kit->setStatus("active");
    kit->setAccessStatus(rawValue(JoinStatus::revoked));
    kit->setAccessRole(rawValue(Role::guest));
    kit->setPermissions("");
    kit->setName("");
    kit->update(json);
    return kit;
}

void ScopeKit::update(const nlohmann::json& json) {
    // The store writes nothing for a value that equals the stored one, so an
    // unchanged kit object marks no attribute changed and wakes no observer.
    setPurchase(Purchase::fromJSON(json));
    setSyncError(0);
    setName(JSON::field(json, "name").stringValue());
    const std::string* token = recordText(json, "token");
    setAccessToken(token != nullptr ? std::optional<std::string>(*token) : std::nullopt);
    if (const std::string* kitStatus = recordText(json, "status")) {
        setStatus(*kitStatus);
    }
    if (const std::optional<std::int64_t> version = wholeNumber(JSON::field(json, "use_version"))) {
        setUseVersion(*version);
    }
    setMedia(mediaOf(json));
    if (const nlohmann::json* counts = recordObject(json, "counts")) {
        if (const std::optional<Number> invites = JSON::field(*counts, "invites").number()) {
            setCount_invites(invites->intValue());
        }
        if (const std::optional<Number> members = JSON::field(*counts, "members").number()) {
            setCount_members(members->intValue());
        }
    }
    if (const nlohmann::json* versions = recordField(json, "versions"); versions != nullptr && versions->is_array()) {
        applyVersionObjects(*versions, managedObjectContext());
    }

    const nlohmann::json* accessObject = recordObject(json, "access");
    if (accessObject == nullptr) {
        return;
    }
    const nlohmann::json& access = *accessObject;
    const std::optional<std::int64_t> chosenVersion = wholeNumber(JSON::field(access, "use_version"));
    // Undated access counts as now, on the same clock as the local stamp.
    const Date serverDate = optionalDate(JSON::field(access, "date_updated")).value_or(serverNow());
    const std::optional<Date> pending = accessUpdatedAt();
    if (!pending || serverDateWins(serverDate, *pending)) {
        setAccessUseVersion(chosenVersion);
        setAccessIsFavorite(JSON::field(access, "is_favorite").boolValue());
        setAccessUpdatedAt(std::nullopt);
    }
    if (const auto list = permissionWordList(recordField(access, "permissions"))) {
        updatePermissions(*list);
    }
    if (const std::string* role = recordText(access, "role")) {
        setAccessRole(*role);
    }
    if (const std::string* status = recordText(access, "status")) {
        setAccessStatus(*status);
    }
    updateAccess();
}

}  // namespace plimo
