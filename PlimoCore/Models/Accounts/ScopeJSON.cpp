#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Utilities/Number.hpp"

namespace plimo {
namespace {

// A space's "uuid" or "id": text as it is, a number as its decimal text; none for
// anything else (a Boolean included).
std::optional<std::string> identifier(const nlohmann::json& json, std::string_view key) {
    const nlohmann::json* value = recordField(json, key);
    if (value == nullptr || !(value->is_string() || value->is_number())) {
        return std::nullopt;
    }
    return JSON(*value).string();
}

// A count as the service reports it: any reading of a number, saturated into the
// stored integer (0 for what is no number).
std::int64_t countValue(const nlohmann::json& counts, std::string_view key) {
    return Number::real(JSON::field(counts, key).doubleValue()).intValue();
}

}  // namespace

std::shared_ptr<Scope> Scope::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc) {
    ObjectContext* context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> uuid = identifier(json, "uuid");
    const std::optional<std::string> id = identifier(json, "id");
    if (!uuid || !id) {
        return nullptr;
    }
    if (std::shared_ptr<Scope> scope = fetch(*id, context)) {
        scope->update(json);
        return scope;
    }
    if (std::shared_ptr<Scope> local = fetch(*uuid, context)) {
        // A space made here meets its server id: its kit versions name it by id text.
        for (const auto& version : _query<KitVersion>(equal("scopeID", *uuid), {}, 0, context)) {
            version->setScopeID(*id);
        }
        local->setId(*id);
        local->setUuid(*uuid);
        local->update(json);
        return local;
    }
    // Until the object's access says otherwise, a new space counts as revoked.
    auto scope = context->insertNewObject<Scope>(entityName);
    scope->setStatus(rawValue(TrashStatus::active));
    scope->setAccessRole(rawValue(Role::guest));
    scope->setAccessStatus(rawValue(JoinStatus::revoked));
    scope->setId(*id);
    scope->setUuid(*uuid);
    scope->update(json);
    return scope;
}

void Scope::update(const nlohmann::json& json) {
    // The service's copy of a space always wins, local changes or not.
    setLastSync(localNow());
    setHasUpdates(false);
    setName(JSON::field(json, "name").stringValue());
    const std::string* avatar = recordText(json, "avatar");
    setAvatarURL(avatar != nullptr ? trimmedNonEmpty(*avatar) : std::nullopt);
    if (const nlohmann::json* counts = recordObject(json, "counts")) {
        setCount_assets(countValue(*counts, "assets"));
        setCount_members(countValue(*counts, "users"));
        setCount_invitations(countValue(*counts, "invitations"));
        setCount_storage(countValue(*counts, "storage"));
    }
    if (const nlohmann::json* theme = recordObject(json, "theme")) {
        setTheme(theme->get<Theme>());
    }
    if (const std::string* word = recordText(json, "status")) {
        setStatus(*word);
    }
    if (const nlohmann::json* access = recordObject(json, "access")) {
        const std::string* role = recordText(*access, "role");
        setAccessRole(role != nullptr ? std::string_view(*role) : rawValue(Role::guest));
        const std::string* status = recordText(*access, "status");
        setAccessStatus(status != nullptr ? std::string_view(*status) : rawValue(JoinStatus::active));
        if (const auto list = permissionWordList(recordField(*access, "permissions"))) {
            updatePermissions(*list);
        }
    }
    updateAccessMember();
}

void Scope::updatePermissions(const std::vector<std::string>& list) {
    const std::string old = permissions();
    if (samePermissionWords(old, list)) {
        return;
    }
    const std::string joined = joinedPermissionWords(list);
    setPermissions(joined);
    const std::string_view createKit = rawValue(Permission::createKit);
    const bool gained = permissionTextGrants(joined, createKit);
    ObjectContext* context = managedObjectContext();
    if (gained == permissionTextGrants(old, createKit) || context == nullptr) {
        return;
    }
    // Kits never synced can reach the service only while the space lets the user
    // create kits: hold them back (403) without the right, queue them again with it.
    for (const auto& version : _query<KitVersion>(equal("scopeID", id()) && isNil("lastSync"), {}, 0, context)) {
        if (const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(version->kitID(), version->scopeID(), context)) {
            kit->setSyncErrorCode(gained ? SyncError::Code::none : SyncError::Code::permissionDenied);
        }
        version->setHasUpdates(gained);
    }
}

nlohmann::json Scope::pushJSON() const {
    return {{"uuid", uuid()}, {"name", name()}, {"timestamp", secondsSince1970(updatedAt())}, {"status", status()}};
}

}  // namespace plimo
