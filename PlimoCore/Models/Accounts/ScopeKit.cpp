/*
 * Implements a kit's row in one space: its stored fields, what the user may see of its versions,
 * the user's own settings, creation, deletion and web addresses. The viewing rules check the join
 * status first, then whether the kit is purchased, and only then version numbers and permissions.
 * The user's settings follow one path: set the field, stamp accessUpdatedAt, then let
 * updateAccess() copy the row into the user's membership. Creating and deleting also write the
 * draft version, because its hasUpdates flag is what marks the work for the push.
 */
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/DefaultKitName.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

constexpr std::string_view kActiveStatus = "active";
constexpr std::string_view kDeleted = "deleted";

// An absent date becomes an empty Value, so setting none overwrites the stored date instead of
// keeping it.
Value optionalDateValue(const std::optional<Date>& date) { return date ? Value(*date) : Value(); }

}  // namespace

// --- Stored values

void ScopeKit::setMedia(const std::optional<StringMap>& media) { setValue("media", media ? Value(*media) : Value()); }

void ScopeKit::setAccessUpdatedAt(const std::optional<Date>& date) {
    setValue("accessUpdatedAt", optionalDateValue(date));
}

void ScopeKit::setAccessUseVersion(const std::optional<std::int64_t>& version) {
    setValue("accessUseVersion", version ? Value(*version) : Value());
}

void ScopeKit::setAccessToken(const std::optional<std::string>& token) {
    setValue("accessToken", token ? Value(*token) : Value());
}

void ScopeKit::setLastUsed(const std::optional<Date>& date) { setValue("lastUsed", optionalDateValue(date)); }

std::shared_ptr<Scope> ScopeKit::scope() const { return object<Scope>("scope"); }

void ScopeKit::setScope(const std::shared_ptr<Scope>& scope) { setObject("scope", scope); }

std::vector<std::shared_ptr<KitMember>> ScopeKit::members() const { return objects<KitMember>("members"); }

// isPurchased() only asks whether this data is present. Storing or clearing it therefore switches
// role(), canViewVersion() and availableVersions() between their purchased and ordinary rules,
// even when the bytes do not decode.
void ScopeKit::setPurchaseData(const std::optional<Binary>& data) {
    setValue("purchaseData", data ? Value(*data) : Value());
}

// --- Derived values

std::optional<std::string> ScopeKit::coverURL() const {
    const std::optional<StringMap> images = media();
    if (!images) {
        return std::nullopt;
    }
    const auto cover = images->find("cover");
    return cover != images->end() ? remoteResourceURL(cover->second) : std::nullopt;
}

JoinStatus ScopeKit::joinStatus() const {
    return accessStatus() == rawValue(JoinStatus::active) ? JoinStatus::active : JoinStatus::revoked;
}

SyncError::Code ScopeKit::syncErrorCode() const {
    return plimo::syncErrorCode(syncError()).value_or(SyncError::Code::unknown);
}

void ScopeKit::setSyncErrorCode(SyncError::Code code) { setSyncError(static_cast<std::int64_t>(code)); }

ScopeKit::Role ScopeKit::role() const { return kitRoleFor(accessRole(), isPurchased()); }

// With the text "view,edit_content" this is true for the word "edit_content" but false for "edit",
// since whole pieces are compared.
bool ScopeKit::can(Permission permission) const { return permissionTextGrants(permissions(), rawValue(permission)); }

std::optional<Purchase> ScopeKit::purchase() const {
    const std::optional<Binary> data = purchaseData();
    if (!data) {
        return std::nullopt;
    }
    try {
        // A decoding error is thrown before the assignment, so purchase_ keeps the earlier record
        // and the return below answers with it.
        purchase_ = Purchase::decoded(*data);
    } catch (const JSONError& error) {
        log::error(std::string("Failed to decode purchase from data : ") + error.what());
    }
    return purchase_;
}

void ScopeKit::setPurchase(const std::optional<Purchase>& purchase) {
    if (!purchase) {
        setPurchaseData(std::nullopt);
        return;
    }
    try {
        // Encoding comes first: if it throws, neither purchaseData nor purchase_ has been touched.
        setPurchaseData(purchase->encoded());
        purchase_ = purchase;
    } catch (const JSONError& error) {
        log::error(std::string("Failed to encode purchase data : ") + error.what());
    }
}

// --- Versions and viewing rules

std::shared_ptr<KitVersion> ScopeKit::version(std::int64_t number) const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    return KitVersion::fetch(kitID(), number, context);
}

bool ScopeKit::canViewDraft() const {
    if (joinStatus() != JoinStatus::active) {
        return false;
    }
    // A default of 0 makes the draft the version everyone with access works on, so no extra right
    // is needed. With a default of 3 the draft takes "view_all_content".
    return useVersion() == 0 || can(Permission::viewAllContent);
}

bool ScopeKit::canViewVersion(const KitVersion& version) const {
    if (joinStatus() != JoinStatus::active) {
        return false;
    }
    // For a purchased kit the store status alone decides; the default version, the deleted mark
    // and the permissions are not consulted.
    if (isPurchased()) {
        return version.storeStatus() == rawValue(KitVersion::StoreStatus::active);
    }
    if (version.trashStatus() == TrashStatus::deleted) {
        return false;
    }
    // With a default of 3, versions 1 and 2 pass by the second test. Version 0 passes here only
    // when the default is 0; otherwise it falls through to the permission check.
    if (version.versionNumber() == useVersion() || version.versionNumber() > 0) {
        return true;
    }
    return can(Permission::viewAllContent);
}

std::vector<std::shared_ptr<KitVersion>> ScopeKit::availableVersions() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr || joinStatus() != JoinStatus::active) {
        return {};
    }
    // The rules are put into the query instead of calling canViewVersion() on each row, so a
    // change to one of the two has to be matched in the other.
    Predicate predicate = equal("kitID", kitID());
    if (isPurchased()) {
        predicate = predicate && equal("storeStatus", rawValue(KitVersion::StoreStatus::active));
    } else {
        predicate = predicate && equal("status", kActiveStatus);
        // With versions 0, 1 and 2 active, a default of 2 and no "view_all_content", the list is 1
        // and 2; with a default of 0 it is 0, 1 and 2.
        if (!canViewDraft()) {
            predicate = predicate && greater("versionNumber", 0);
        }
    }
    return _query<KitVersion>(predicate, {{"versionNumber", true}}, 0, context);
}

// --- The user's own settings

std::shared_ptr<KitMember> ScopeKit::access() const {
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    if (!session) {
        return nullptr;
    }
    return KitMember::fetch(session->accountID(), *this, managedObjectContext());
}

// This row is the source and the membership the copy, so callers must set their fields before
// calling.
void ScopeKit::updateAccess() {
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    ObjectContext* context = managedObjectContext();
    if (!session || context == nullptr) {
        return;
    }
    // After a failed read (logged) nothing changes: inserting then could store the
    // membership twice. Called from the user's actions too, so it does not throw.
    std::shared_ptr<KitMember> member;
    try {
        member = fetchFirst<KitMember>(KitMember::membership(session->accountID(), *this), context);
    } catch (const StoreError&) {
        return;
    }
    if (!member) {
        // The account is looked up before the insert, so a user without an Account row leaves no
        // half-filled membership in the context.
        const std::shared_ptr<Account> account = Account::fetch(session->accountID(), context);
        if (!account) {
            return;
        }
        member = context->insertNewObject<KitMember>(KitMember::entityName);
        member->setAccount(account);
        // shared_from_this() returns a base pointer, hence the cast; the kit must already be held
        // by a shared_ptr.
        member->setKit(std::dynamic_pointer_cast<ScopeKit>(shared_from_this()));
    }
    // Found and newly inserted memberships both get all five values, so a stale row is brought up
    // to date as well.
    member->setIsFavorite(accessIsFavorite());
    member->setPermissions(permissions());
    member->setStatus(accessStatus());
    member->setRole(accessRole());
    member->setUseVersion(accessUseVersion());
}

void ScopeKit::toggleFavorite() { setFavorite(!accessIsFavorite()); }

void ScopeKit::setFavorite(bool favorite) {
    setAccessIsFavorite(favorite);
    // The service's clock is used because this stamp is later weighed against the age of access
    // objects from the service.
    setAccessUpdatedAt(serverNow());
    updateAccess();
}

bool ScopeKit::updateLastUsed(const KitVersion& version) {
    // Version numbers repeat from kit to kit, so the kit id has to match before the number means
    // anything.
    if (version.kitID() != kitID()) {
        return false;
    }
    // With a default of 3, opening version 3 gives no choice and opening version 1 gives 1.
    // Storing none instead of 3 lets the user follow the default when it moves to 4.
    const std::optional<std::int64_t> choice =
        version.versionNumber() == useVersion() ? std::nullopt : std::optional(version.versionNumber());
    // No choice and a choice of 0 are different values: opening the draft while the default is 3
    // counts as a change even if nothing was chosen before.
    if (choice == accessUseVersion()) {
        return false;
    }
    setAccessUseVersion(choice);
    setAccessUpdatedAt(serverNow());
    updateAccess();
    return true;
}

// --- Creation and deletion

std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<KitVersion>> ScopeKit::create(
    Scope& scope, std::optional<std::string_view> name) {
    ObjectContext* context = scope.managedObjectContext();
    // Checked before the first insert, so a refusal leaves no objects behind in the context.
    if (!scope.can(Scope::Permission::createKit) || context == nullptr) {
        log::error("Attempt to create a kit without permission to do so for a space");
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
    // Read once, so the draft's creation and update times are identical.
    const Date now = serverNow();
    auto draft = context->insertNewObject<KitVersion>(KitVersion::entityName);
    // The draft gets the new id first and the kit row copies it further down; that shared id is
    // the link between the two.
    draft->setKitID(newUUIDString());

    std::string kitName;
    // A name of only whitespace trims to nothing and is treated like an absent one.
    if (const std::string_view trimmed = name ? trimmingWhitespaceAndNewlines(*name) : std::string_view();
        !trimmed.empty()) {
        kitName = std::string(trimmed);
    } else {
        // Only active kits of this space whose names contain the default name are gathered, so a
        // deleted kit does not hold on to its name.
        std::vector<std::string> existing;
        for (const auto& kit : _query<ScopeKit>(
                 equal("scope", scope.objectID()) && equal("status", kActiveStatus) &&
                     contains("name", std::string(kDefaultKitName), StringOptions{.caseInsensitive = true}),
                 {}, 0, context)) {
            existing.push_back(kit->name());
        }
        kitName = nextDefaultKitName(existing);
    }

    const std::shared_ptr<Session> session = Session::ofObject(scope);
    draft->setStatus(kActiveStatus);
    // Without a session the draft is still created, only without a creator.
    draft->setCreatedBy(session ? std::optional<std::string>(session->accountID()) : std::nullopt);
    draft->setHasUpdates(true);
    draft->setUpdatedAt(now);
    draft->setCreatedAt(now);
    // deleteKit() compares this with the space's id to recognise the owner. For a space that still
    // uses its uuid as id, Scope::insertOrUpdate() rewrites it when the server id arrives.
    draft->setScopeID(scope.id());
    draft->setInstallStatus(KitVersion::InstallStatus::synced);
    draft->setCount_assets(0);
    draft->setCount_groups(0);
    draft->setVersionNumber(0);
    draft->setVersionIdentifier("0.0");

    auto kit = context->insertNewObject<ScopeKit>(entityName);
    kit->setPermissions(rawValues(plimo::permissions(Role::admin)));
    kit->setAccessRole(rawValue(Role::admin));
    kit->setAccessStatus(rawValue(JoinStatus::active));
    kit->setName(kitName);
    kit->setScope(std::dynamic_pointer_cast<Scope>(scope.shared_from_this()));
    kit->setStatus(kActiveStatus);
    kit->setUseVersion(0);
    kit->setKitID(draft->kitID());
    // Has to follow the permissions, role and status set above, because it copies them into the
    // membership.
    kit->updateAccess();
    scope.setCount_kits(scope.count_kits() + 1);
    return {kit, draft};
}

void ScopeKit::deleteKit() {
    // The right is checked before ownership, so a user without it gets the exception even for a
    // store copy.
    if (!can(Permission::delete_)) {
        throw SyncErrorException(SyncError::Code::permissionDenied);
    }
    // The draft is found by kit id alone, so a store copy can find the owner's draft. If that
    // draft names space "A" and this row lies in "B", the ids differ.
    const std::shared_ptr<KitVersion> kitDraft = draft();
    const std::shared_ptr<Scope> owner = scope();
    // Only the space that owns the kit deletes it; a store copy leaves it alone.
    if (!kitDraft || !owner || kitDraft->scopeID() != owner->id()) {
        // Leaves quietly, without an exception, so a normal return does not tell the caller that
        // the kit was deleted.
        return;
    }
    kitDraft->setStatus(kDeleted);
    setStatus(kDeleted);
    // The mark goes on the draft, since this method sets none on the kit row; without it the push
    // would not pick up the deletion.
    kitDraft->setHasUpdates(true);
    kitDraft->setUpdatedAt(serverNow());
}

// --- Web addresses

std::string ScopeKit::webBaseURL() const {
    const std::shared_ptr<Scope> space = scope();
    std::string url = appendingPathComponent(Config::current()->wwwURL(), "space");
    url = appendingPathComponent(url, space ? space->id() : std::string());
    url = appendingPathComponent(url, "k");
    return appendingPathComponent(url, kitID());
}

std::string ScopeKit::webURL() const {
    const std::optional<std::string> token = accessToken();
    // With the token "abc" the address carries kit_token=abc; without one it is the plain base
    // address.
    return token ? addingQueryParameters(webBaseURL(), {{"kit_token", *token}}) : webBaseURL();
}

std::string ScopeKit::inviteURL() const { return addingQueryParameters(webBaseURL(), {{"modal", "share"}}); }

// Replaces the query where inviteURL() adds to it, so parameters that came with the configured web
// base are not carried over.
std::string ScopeKit::publishURL() const { return replacingQueryParameters(webBaseURL(), {{"modal", "release"}}); }

std::string ScopeKit::versionHistoryURL() const { return appendingPathComponent(webBaseURL(), "versions"); }

}  // namespace plimo
