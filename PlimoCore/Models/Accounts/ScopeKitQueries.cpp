/*
 * Looks kits and kit members up in the local store. Single lookups ask for one match and give null
 * when there is none, while the permission lists narrow in the store first and then pass through
 * granting() for the exact test. The lists for one scope run in that scope's own context, and an
 * object without a context yields an empty list rather than an error.
 */
#include <algorithm>

#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr std::string_view kActiveState = "active";

Predicate activeWithActiveAccess() { return equal("status", kActiveState) && equal("accessStatus", kActiveState); }

// The kits of `candidates` that grant `permission` as a whole word. The store can
// only narrow by substring ("edit" is inside "edit_content").
std::vector<std::shared_ptr<ScopeKit>> granting(std::vector<std::shared_ptr<ScopeKit>> candidates,
                                                ScopeKit::Permission permission) {
    // Erasing keeps the order of what remains, so the sort applied by the store still holds.
    std::erase_if(candidates, [permission](const auto& kit) { return !kit->can(permission); });
    return candidates;
}

// Administrators first, then collaborators, then everyone else.
int rank(KitRole role) {
    switch (role) {
    case KitRole::admin:
    case KitRole::resourceAdmin: return 1;
    case KitRole::collaborator: return 2;
    case KitRole::guest:
    case KitRole::resourceMember: return 3;
    }
    return 3;
}

}  // namespace

std::shared_ptr<ScopeKit> ScopeKit::fetch(const std::string& kitID, const std::string& scopeID, ObjectContext* moc) {
    return findFirst<ScopeKit>(inSpace(kitID, scopeID), moc);
}

// Shared by fetch and insertOrUpdate, so both mean the same object. Both IDs are needed:
// insertOrUpdate creates one kit object per pair, and one kitID can occur in several scopes.
Predicate ScopeKit::inSpace(const std::string& kitID, const std::string& scopeID) {
    return equal("scope.id", scopeID) && equal("kitID", kitID);
}

std::shared_ptr<ScopeKit> ScopeKit::fetch(const KitVersion& version, const Scope& scope, ObjectContext* moc) {
    const auto found =
        _query<ScopeKit>(equal("scope", scope.objectID()) && equal("kitID", version.kitID()), {}, 1, moc);
    return found.empty() ? nullptr : found.front();
}

// A kit object with purchase data is passed over. No sort is given, so if several objects remain,
// which one comes back is up to the store.
std::shared_ptr<ScopeKit> ScopeKit::fetchOwner(const std::string& kitID, ObjectContext* moc) {
    const auto found = _query<ScopeKit>(equal("kitID", kitID) && isNil("purchaseData"), {}, 1, moc);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<ScopeKit>> ScopeKit::query(const std::optional<Predicate>& predicate,
                                                       const std::vector<SortDescriptor>& sort, int limit,
                                                       ObjectContext* moc) {
    return _query<ScopeKit>(predicate, sort, limit, moc);
}

std::vector<std::shared_ptr<ScopeKit>> ScopeKit::with(Permission permission, const Scope& scope,
                                                      const std::vector<SortDescriptor>& sort) {
    ObjectContext* context = scope.managedObjectContext();
    if (context == nullptr) {
        return {};
    }
    // The limit stays 0 because a limit would count kits before granting() drops some, and the
    // list could come out too short.
    return granting(query(equal("scope", scope.objectID()) && activeWithActiveAccess() &&
                              contains("permissions", std::string(rawValue(permission))),
                          sort, 0, context),
                    permission);
}

std::vector<std::shared_ptr<ScopeKit>> ScopeKit::with(Permission permission, const std::vector<SortDescriptor>& sort) {
    return granting(query(activeWithActiveAccess() && contains("permissions", std::string(rawValue(permission))), sort),
                    permission);
}

std::vector<std::shared_ptr<ScopeKit>> ScopeKit::search(const Scope& scope, std::string_view text,
                                                        const std::vector<SortDescriptor>& sort) {
    ObjectContext* context = scope.managedObjectContext();
    if (context == nullptr) {
        return {};
    }
    // Wider than activeWithActiveAccess(): a kit whose access is neither active nor revoked is
    // found here, but not by with().
    Predicate predicate = equal("scope", scope.objectID()) && equal("status", kActiveState) &&
                          notEqual("accessStatus", rawValue(JoinStatus::revoked));
    // Blank text adds no name test and so lists every kit the predicate above admits; " road " is
    // trimmed and finds "Broadway".
    if (const std::string_view trimmed = trimmingWhitespaceAndNewlines(text); !trimmed.empty()) {
        predicate = predicate && contains("name", std::string(trimmed), StringOptions{.caseInsensitive = true});
    }
    return query(predicate, sort, 0, context);
}

std::shared_ptr<ScopeKit> ScopeKit::lastUsedKit(ObjectContext* moc) {
    // Newest use first, so a limit of 1 is enough; kits without a lastUsed date are left out
    // beforehand.
    const auto found = query(activeWithActiveAccess() && isNotNil("lastUsed"), {{"lastUsed", false}}, 1, moc);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<KitMember>> ScopeKit::allMembers() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return {};
    }
    // By rank, then by the account's name folded for case only.
    return sortedByKey(_query<KitMember>(equal("kit", objectID()) && equal("status", kActiveState), {}, 0, context),
                       [](const std::shared_ptr<KitMember>& member) {
                           // Pairs compare by rank first: a collaborator named "Zoe" (2) precedes
                           // a guest named "Ann" (3). A member without an account gets an empty
                           // name and heads its rank.
                           const std::shared_ptr<Account> account = member->account();
                           return std::pair(rank(member->_role()), folded(account ? account->name() : std::string(),
                                                                          {.diacriticInsensitive = false}));
                       });
}

}  // namespace plimo
