#include "PlimoCore/Models/Accounts/KitMember.hpp"

#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {
namespace {

// "kit_uuid K1" for the log line of a refused record: ids only, never the record.
std::string describedID(std::string_view key, const std::optional<std::string>& id) {
    return std::string(key) + " " + (id ? *id : "(missing)");
}

}  // namespace

std::shared_ptr<ScopeKit> KitMember::kit() const { return object<ScopeKit>("kit"); }

void KitMember::setKit(const std::shared_ptr<ScopeKit>& kit) { setObject("kit", kit); }

std::shared_ptr<Account> KitMember::account() const { return object<Account>("account"); }

void KitMember::setAccount(const std::shared_ptr<Account>& account) { setObject("account", account); }

void KitMember::setUseVersion(std::optional<std::int64_t> version) {
    setValue("useVersion", version ? Value(*version) : Value());
}

KitRole KitMember::_role() const { return kitRoleFromRawValue(role()).value_or(KitRole::guest); }

std::shared_ptr<KitMember> KitMember::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force) {
    ObjectContext* context = resolveContext(moc);
    const nlohmann::json* user = recordObject(json, "user");
    const std::optional<std::string> accountID =
        user != nullptr ? JSON::field(*user, "id").string() : std::nullopt;
    const std::optional<std::string> kitID = JSON::field(json, "kit_uuid").string();
    const std::optional<std::string> scopeID = JSON::field(json, "space_id").string();
    if (context == nullptr || !accountID || !kitID || !scopeID) {
        log::warning("Skipping kit member insert because data is missing " + describedID("kit_uuid", kitID) + ", " +
                     describedID("space_id", scopeID) + ", " + describedID("user.id", accountID) +
                     (context == nullptr ? ", no context" : ""));
        return nullptr;
    }
    if (std::shared_ptr<KitMember> existing = fetch(*accountID, *kitID, *scopeID, context)) {
        existing->update(json, force);
        return existing;
    }
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(*kitID, *scopeID, context);
    const std::shared_ptr<Account> account = kit ? Account::insertOrUpdate(*user, context) : nullptr;
    if (!account) {
        log::warning("Attempt to insert kit member without kit");
        return nullptr;
    }
    auto created = context->insertNewObject<KitMember>(entityName);
    created->setKit(kit);
    created->setAccount(account);
    created->setPermissions("");
    created->update(json, force);
    return created;
}

void KitMember::update(const nlohmann::json& json, bool force) {
    const std::string* statusText = recordText(json, "status");
    setStatus(statusText != nullptr ? std::string_view(*statusText) : rawValue(JoinStatus::revoked));
    // Every record should carry its role; one without keeps what is stored rather
    // than inventing a role.
    if (const std::string* roleText = recordText(json, "role")) {
        setRole(*roleText);
    }
    setIsFavorite(JSON::field(json, "is_favorite").boolValue());
    const std::optional<std::vector<std::string>> permissionList = permissionWordList(recordField(json, "permissions"));
    if (permissionList) {
        setPermissions(joinedPermissionWords(*permissionList));
    }
    setUseVersion(wholeNumber(JSON::field(json, "use_version")));
    const std::shared_ptr<Account> memberAccount = account();
    if (const nlohmann::json* user = recordObject(json, "user"); user != nullptr && memberAccount) {
        memberAccount->update(*user, force);
    }

    if (!memberAccount || !memberAccount->isCurrentUser()) {
        return;
    }
    const std::shared_ptr<ScopeKit> ownKit = kit();
    if (!ownKit) {
        return;
    }
    // The user's own role and permissions are the service's alone.
    ownKit->setAccessRole(role());
    if (permissionList) {
        ownKit->updatePermissions(*permissionList);
    }
    // Status, version and favourite flag replace a local change that is still
    // waiting for its push only when the record is not older than that change.
    if (!force && status() != rawValue(JoinStatus::revoked)) {
        const std::optional<Date> pending = ownKit->accessUpdatedAt();
        if (!pending) {
            return;
        }
        const std::optional<Date> serverDate = optionalDate(JSON::field(json, "date_updated"));
        if (!serverDate || !serverDateWins(*serverDate, *pending)) {
            return;
        }
    }
    ownKit->setAccessStatus(status());
    ownKit->setAccessUseVersion(useVersion());
    ownKit->setAccessUpdatedAt(std::nullopt);
    ownKit->setAccessIsFavorite(isFavorite());
}

std::shared_ptr<KitMember> KitMember::fetch(const std::string& accountID, const std::string& kitID,
                                            const std::string& scopeID, ObjectContext* moc) {
    const auto members = _query<KitMember>(
        equal("kit.kitID", kitID) && equal("kit.scope.id", scopeID) && equal("account.id", accountID), {}, 1, moc);
    return members.empty() ? nullptr : members.front();
}

std::shared_ptr<KitMember> KitMember::fetch(const std::string& accountID, const ScopeKit& kit, ObjectContext* moc) {
    const auto members = _query<KitMember>(equal("kit", kit.objectID()) && equal("account.id", accountID), {}, 1, moc);
    return members.empty() ? nullptr : members.front();
}

}  // namespace plimo
