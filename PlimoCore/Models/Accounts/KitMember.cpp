/*
 * Turns the service's member records into stored membership rows and carries the signed-in user's
 * own row on to the kit row. insertOrUpdate() and update() both decode first and hand an accepted
 * record to applyRecord(), which writes the member's values, then the account's, then the kit's.
 * The lookups share the membership() predicates, so finding a member and checking for one before
 * an insert use the same identity. Nothing here saves the context.
 */
#include "PlimoCore/Models/Accounts/KitMember.hpp"

#include <vector>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/MemberRecord.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"

namespace plimo {
std::shared_ptr<ScopeKit> KitMember::kit() const { return object<ScopeKit>("kit"); }

void KitMember::setKit(const std::shared_ptr<ScopeKit>& kit) { setObject("kit", kit); }

std::shared_ptr<Account> KitMember::account() const { return object<Account>("account"); }

void KitMember::setAccount(const std::shared_ptr<Account>& account) { setObject("account", account); }

void KitMember::setUseVersion(std::optional<std::int64_t> version) {
    setValue("useVersion", version ? Value(*version) : Value());
}

KitRole KitMember::_role() const { return kitRoleFromRawValue(role()).value_or(KitRole::guest); }

std::shared_ptr<KitMember> KitMember::insertOrUpdate(const nlohmann::json& json, ObjectContext* moc, bool force) {
    // Held for the whole call, because the lookups and inserts below receive only the raw pointer.
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    const Decoded<KitMemberRecord> decoded = decodeKitMemberRecord(json);
    const KitMemberRecord* record = acceptedValue(decoded, json);
    if (record == nullptr) {
        return nullptr;
    }
    if (context == nullptr || !record->accountID || !record->kitID || !record->scopeID) {
        log::warning(kitMemberMissingData(*record) + (context == nullptr ? ", no context" : ""));
        return nullptr;
    }
    // A failed read throws rather than passing for a missing member: inserting then
    // would store the membership twice.
    if (std::shared_ptr<KitMember> existing =
            fetchFirst<KitMember>(membership(*record->accountID, *record->kitID, *record->scopeID), context.get())) {
        // An existing member needs no kit lookup: it already has its relationships, and
        // applyRecord() updates the account through them.
        existing->applyRecord(*record, force);
        return existing;
    }
    // The kit is looked up before the account is touched, so a record for an unknown kit leaves no
    // account behind. The member object is inserted only once both exist, so no half-linked row
    // can remain.
    const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(*record->kitID, *record->scopeID, context.get());
    const std::shared_ptr<Account> account = kit ? Account::insertOrUpdate(*record->user, context.get()) : nullptr;
    if (!account) {
        log::warning("Attempt to insert kit member without kit");
        return nullptr;
    }
    auto created = context->insertNewObject<KitMember>(entityName);
    created->setKit(kit);
    created->setAccount(account);
    // Gives the row a text value even when the record carries no permission list, since
    // applyRecord() then leaves this field alone.
    created->setPermissions("");
    // Must follow setAccount() and setKit(): applyRecord() reads both back to decide whether the
    // values also go to the kit.
    created->applyRecord(*record, force);
    return created;
}

void KitMember::update(const nlohmann::json& json, bool force) {
    const Decoded<KitMemberRecord> decoded = decodeKitMemberRecord(json);
    if (const KitMemberRecord* record = acceptedValue(decoded, json)) {
        applyRecord(*record, force);
    }
}

void KitMember::applyRecord(const KitMemberRecord& record, bool force) {
    // Status, favourite flag and version are overwritten by every record, so a missing status
    // revokes and a missing version clears the stored one. Role and permissions differ: absent
    // ones keep what is stored.
    setStatus(record.status ? std::string_view(*record.status) : rawValue(JoinStatus::revoked));
    // Every record should carry its role; one without keeps what is stored rather
    // than inventing a role.
    if (record.role) {
        setRole(*record.role);
    }
    setIsFavorite(record.isFavorite);
    if (record.permissions) {
        setPermissions(joinedPermissionWords(*record.permissions));
    }
    setUseVersion(record.useVersion);
    const std::shared_ptr<Account> memberAccount = account();
    if (record.user != nullptr && memberAccount) {
        memberAccount->update(*record.user, force);
    }

    // Other people's memberships end here; the access fields of the kit row describe the signed-in
    // user alone.
    if (!memberAccount || !memberAccount->isCurrentUser()) {
        return;
    }
    const std::shared_ptr<ScopeKit> ownKit = kit();
    if (!ownKit) {
        return;
    }
    // The user's own role and permissions are the service's alone.
    ownKit->setAccessRole(role());
    if (record.permissions) {
        ownKit->updatePermissions(*record.permissions);
    }
    // Status, version and favourite flag replace a local change that is still
    // waiting for its push only when the record is not older than that change.
    if (!force && status() != rawValue(JoinStatus::revoked)) {
        // Reached only without `force` and with a status other than "revoked", so a revocation
        // gets through even over a pending local change. With no pending date the method stops: an
        // "active" record then changes just the role and permissions on the kit row.
        const std::optional<Date> pending = ownKit->accessUpdatedAt();
        if (!pending) {
            return;
        }
        // A record without a readable date cannot be compared, so the local change stays pending.
        const std::optional<Date> serverDate = optionalDate(record.updatedAt);
        if (!serverDate || !serverDateWins(*serverDate, *pending)) {
            return;
        }
    }
    ownKit->setAccessStatus(status());
    ownKit->setAccessUseVersion(useVersion());
    // Clearing the date marks the local change as settled; left in place, it would still count as
    // waiting for its push.
    ownKit->setAccessUpdatedAt(std::nullopt);
    ownKit->setAccessIsFavorite(isFavorite());
}

std::shared_ptr<KitMember> KitMember::fetch(const std::string& accountID, const std::string& kitID,
                                            const std::string& scopeID, ObjectContext* moc) {
    return findFirst<KitMember>(membership(accountID, kitID, scopeID), moc);
}

std::shared_ptr<KitMember> KitMember::fetch(const std::string& accountID, const ScopeKit& kit, ObjectContext* moc) {
    return findFirst<KitMember>(membership(accountID, kit), moc);
}

// Follows the member's relationships rather than own columns, so a member without a kit, a scope
// on that kit or an account never matches.
Predicate KitMember::membership(const std::string& accountID, const std::string& kitID, const std::string& scopeID) {
    return equal("kit.kitID", kitID) && equal("kit.scope.id", scopeID) && equal("account.id", accountID);
}

// Compares the kit by object identity, which already fixes both kit id and space.
Predicate KitMember::membership(const std::string& accountID, const ScopeKit& kit) {
    return equal("kit", kit.objectID()) && equal("account.id", accountID);
}

}  // namespace plimo
