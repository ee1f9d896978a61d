#include "PlimoCore/Models/Accounts/ScopeMember.hpp"

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"

namespace plimo {
namespace {

// The value under `key` when `json` is an object and that value is one too.
const nlohmann::json* objectField(const nlohmann::json& json, std::string_view key) {
    if (!json.is_object()) {
        return nullptr;
    }
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? &*found : nullptr;
}

// The permission words of a record joined by ","; "" unless the value is an
// array holding only texts.
std::string permissionText(const nlohmann::json& json) {
    if (!json.is_object()) {
        return "";
    }
    const auto found = json.find("permissions");
    const nlohmann::json* list = found != json.end() ? &*found : nullptr;
    if (list == nullptr || !list->is_array()) {
        return "";
    }
    std::string text;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& word = (*list)[i];
        if (!word.is_string()) {
            return "";
        }
        if (i > 0) {
            text += ',';
        }
        text += word.get_ref<const std::string&>();
    }
    return text;
}

}  // namespace

std::shared_ptr<Scope> ScopeMember::scope() const { return object<Scope>("scope"); }

void ScopeMember::setScope(const std::shared_ptr<Scope>& scope) { setObject("scope", scope); }

std::shared_ptr<Account> ScopeMember::account() const { return object<Account>("account"); }

void ScopeMember::setAccount(const std::shared_ptr<Account>& account) { setObject("account", account); }

ScopeRole ScopeMember::_role() const { return scopeRoleFromRawValue(role()).value_or(ScopeRole::member); }

JoinStatus ScopeMember::joinStatus() const {
    return status() == rawValue(JoinStatus::revoked) ? JoinStatus::revoked : JoinStatus::active;
}

void ScopeMember::setJoinStatus(JoinStatus status) { setStatus(rawValue(status)); }

std::string_view ScopeMember::roleLabel() const { return name(_role()); }

std::shared_ptr<ScopeMember> ScopeMember::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc,
                                                         bool /*force*/) {
    ObjectContext* context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const nlohmann::json* user = objectField(json, "user");
    if (user == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> accountID = JSON::field(*user, "id").string();
    const std::optional<std::string> scopeID = JSON::field(json, "space_id").string();
    if (!accountID || !scopeID) {
        return nullptr;
    }
    if (std::shared_ptr<ScopeMember> member = fetch(*accountID, *scopeID, context)) {
        member->update(json);
        return member;
    }
    const std::shared_ptr<Account> account = Account::insertOrUpdate(*user, context);
    if (!account) {
        return nullptr;
    }
    const std::shared_ptr<Scope> scope = fetchByID<Scope>(*scopeID, context);
    if (!scope) {
        return nullptr;
    }
    auto member = context->insertNewObject<ScopeMember>(entityName);
    member->setAccount(account);
    member->setScope(scope);
    member->update(json);
    return member;
}

void ScopeMember::update(const nlohmann::json& json) {
    setRole(JSON::field(json, "role").stringValue());
    setStatus(JSON::field(json, "status").stringValue());
    setPermissions(permissionText(json));
    if (const nlohmann::json* user = objectField(json, "user")) {
        if (const std::shared_ptr<Account> member = account()) {
            member->update(*user);
        }
    }
}

std::shared_ptr<ScopeMember> ScopeMember::fetch(const std::string& accountID, const std::string& scopeID,
                                                ObjectContext* moc) {
    const auto members =
        _query<ScopeMember>(equal("scope.id", scopeID) && equal("account.id", accountID), {}, 0, moc);
    return members.empty() ? nullptr : members.front();
}

std::shared_ptr<ScopeMember> ScopeMember::fetch(const std::string& accountID, const Scope& scope,
                                                ObjectContext* moc) {
    const auto members =
        _query<ScopeMember>(equal("scope", scope.objectID()) && equal("account.id", accountID), {}, 0, moc);
    return members.empty() ? nullptr : members.front();
}

}  // namespace plimo
