/*
 * Keeps the store's memberships, each tying an account to a scope, in step with the service's
 * JSON. insertOrUpdate looks for the pair first and creates an object only when none is found;
 * both it and update end in applyRecord, which also passes the user part on to the linked account.
 * The membership() predicates define the pair for the lookups of a member, and joinedKits follows
 * the same account and scope to the member's active kit memberships.
 */
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/MemberRecord.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
std::shared_ptr<Scope> ScopeMember::scope() const { return object<Scope>("scope"); }

void ScopeMember::setScope(const std::shared_ptr<Scope>& scope) { setObject("scope", scope); }

std::shared_ptr<Account> ScopeMember::account() const { return object<Account>("account"); }

void ScopeMember::setAccount(const std::shared_ptr<Account>& account) { setObject("account", account); }

// A role text with no matching ScopeRole falls back to member, so roleLabel() has a role to name
// for it.
ScopeRole ScopeMember::_role() const { return scopeRoleFromRawValue(role()).value_or(ScopeRole::member); }

JoinStatus ScopeMember::joinStatus() const {
    // Any text other than the revoked one counts as active, including a status this code does not
    // know.
    return status() == rawValue(JoinStatus::revoked) ? JoinStatus::revoked : JoinStatus::active;
}

void ScopeMember::setJoinStatus(JoinStatus status) { setStatus(rawValue(status)); }

std::string_view ScopeMember::roleLabel() const { return name(_role()); }

std::shared_ptr<ScopeMember> ScopeMember::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc,
                                                         bool /*force*/) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const Decoded<ScopeMemberRecord> decoded = decodeScopeMemberRecord(json);
    const ScopeMemberRecord* record = acceptedValue(decoded, json);
    // Stricter than update(): without the user object there is no account to link, and without
    // both IDs the pair cannot be looked up.
    if (record == nullptr || record->user == nullptr || !record->accountID || !record->scopeID) {
        return nullptr;
    }
    // A failed read throws rather than passing for a missing member: inserting then
    // would store the membership twice.
    if (std::shared_ptr<ScopeMember> member =
            fetchFirst<ScopeMember>(membership(*record->accountID, *record->scopeID), context.get())) {
        member->applyRecord(*record);
        return member;
    }
    // Inserts the account if needed, whereas the scope below must already exist. When it does not,
    // no membership is made, but the account stays in the context.
    const std::shared_ptr<Account> account = Account::insertOrUpdate(*record->user, context.get());
    if (!account) {
        return nullptr;
    }
    const std::shared_ptr<Scope> scope = findByID<Scope>(*record->scopeID, context.get());
    if (!scope) {
        return nullptr;
    }
    auto member = context->insertNewObject<ScopeMember>(entityName);
    // Both links go in before applyRecord, which reaches the user's account through account();
    // they are also what membership() searches by.
    member->setAccount(account);
    member->setScope(scope);
    member->applyRecord(*record);
    return member;
}

void ScopeMember::update(const nlohmann::json& json) {
    const Decoded<ScopeMemberRecord> decoded = decodeScopeMemberRecord(json);
    // A refused record changes nothing. The IDs in an accepted one are not compared with this
    // member's, so the caller must pass JSON of the same membership.
    if (const ScopeMemberRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record);
    }
}

void ScopeMember::applyRecord(const ScopeMemberRecord& record) {
    setRole(record.role);
    setStatus(record.status);
    setPermissions(record.permissions);
    if (record.user != nullptr) {
        if (const std::shared_ptr<Account> member = account()) {
            member->update(*record.user);
        }
    }
}

std::shared_ptr<ScopeMember> ScopeMember::fetch(const std::string& accountID, const std::string& scopeID,
                                                ObjectContext* moc) {
    return findFirst<ScopeMember>(membership(accountID, scopeID), moc);
}

std::shared_ptr<ScopeMember> ScopeMember::fetch(const std::string& accountID, const Scope& scope, ObjectContext* moc) {
    return findFirst<ScopeMember>(membership(accountID, scope), moc);
}

Predicate ScopeMember::membership(const std::string& accountID, const std::string& scopeID) {
    return equal("scope.id", scopeID) && equal("account.id", accountID);
}

// Matches the scope object itself instead of its ID, for callers that already hold it.
Predicate ScopeMember::membership(const std::string& accountID, const Scope& scope) {
    return equal("scope", scope.objectID()) && equal("account.id", accountID);
}

std::vector<std::shared_ptr<KitMember>> ScopeMember::joinedKits() const {
    ObjectContext* context = managedObjectContext();
    const std::shared_ptr<Account> memberAccount = account();
    const std::shared_ptr<Scope> memberScope = scope();
    if (context == nullptr || !memberAccount || !memberScope) {
        return {};
    }
    // Three states must be active together: the membership of the kit, the kit, and, added below,
    // the user's access to it. An active member of a kit whose accessStatus is revoked is left
    // out.
    const Predicate joined = equal("account", memberAccount->objectID()) &&
                             equal("kit.scope", memberScope->objectID()) && equal("kit.status", "active") &&
                             equal("status", "active");
    // Folded for case only: "alpha", "Beta", "gamma".
    return sortedByKey(_query<KitMember>(joined.and_(equal("kit.accessStatus", "active")), {}, 0, context),
                       [](const std::shared_ptr<KitMember>& membership) {
                           const std::shared_ptr<ScopeKit> kit = membership->kit();
                           return folded(kit ? kit->name() : std::string(), {.diacriticInsensitive = false});
                       });
}

}  // namespace plimo
