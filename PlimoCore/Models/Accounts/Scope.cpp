/*
 * Covers a space's queries and creation, the values derived from its row, its theme and its kit
 * lists. The user's access is held twice, as texts on the space and as a membership row;
 * updateAccessMember() copies the first to the second, so it has to run after the access texts are
 * set. Permission queries let the store match a substring first and then confirm the exact word
 * with can(). The theme lives as JSON bytes in the row and as a decoded copy on the object, which
 * is dropped when the object turns into a fault.
 */
#include "PlimoCore/Models/Accounts/Scope.hpp"

#include <algorithm>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/JSON/CodableJSON.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/CollectionExtensions.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/URLExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

constexpr std::string_view kActive = "active";

// Both words must be "active": one is the row's own state, the other the user's access to it. The
// test is applied to spaces and to kits alike, so both entities need these two attribute names.
Predicate activeAndAccessible() { return equal("status", kActive) && equal("accessStatus", kActive); }

// The list is built on first use and lives until the program ends, so the returned reference stays
// valid.
const std::vector<SortDescriptor>& byName() {
    static const std::vector<SortDescriptor> sort{{"name", true}};
    return sort;
}

Value optionalValue(const std::optional<Date>& date) { return date ? Value(*date) : Value(); }

}  // namespace

void Scope::setAvatarURL(const std::optional<std::string>& url) { setValue("avatarURL", url ? Value(*url) : Value()); }

void Scope::setThemeData(const std::optional<Binary>& data) { setValue("themeData", data ? Value(*data) : Value()); }

void Scope::setLastSync(const std::optional<Date>& date) { setValue("lastSync", optionalValue(date)); }

void Scope::setLastUsed(const std::optional<Date>& date) { setValue("lastUsed", optionalValue(date)); }

std::vector<std::shared_ptr<ScopeMember>> Scope::members() const { return objects<ScopeMember>("members"); }

std::shared_ptr<Scope> Scope::fetch(const std::string& id, ObjectContext* moc) { return findByID<Scope>(id, moc); }

std::vector<std::shared_ptr<Scope>> Scope::query(const std::optional<Predicate>& predicate,
                                                 const std::vector<SortDescriptor>& sort, int limit,
                                                 ObjectContext* moc) {
    return _query<Scope>(predicate, sort, limit, moc);
}

std::vector<std::shared_ptr<Scope>> Scope::all() { return query(activeAndAccessible(), byName()); }

std::vector<std::shared_ptr<Scope>> Scope::with(Permission permission) {
    // The store narrows by substring; the whole-word test then drops the spaces
    // where the word is only part of another ("edit" inside "edit_content").
    std::vector<std::shared_ptr<Scope>> granted;
    for (auto& scope :
         query(activeAndAccessible() && contains("permissions", std::string(rawValue(permission))), byName())) {
        if (scope->can(permission)) {
            granted.push_back(std::move(scope));
        }
    }
    return granted;
}

std::shared_ptr<Scope> Scope::lastUsedScope(ObjectContext* moc) {
    // Missing dates sort lowest, so never-used spaces come after used ones here.
    const auto scopes = query(activeAndAccessible(), {{"lastUsed", false}, {"name", true}}, 1, moc);
    return scopes.empty() ? nullptr : scopes.front();
}

std::shared_ptr<Scope> Scope::create(std::string_view name, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(name);
    // The name and the context are both checked before the insertion, so a refusal leaves no
    // half-filled row in the context.
    if (trimmed.empty()) {
        return nullptr;
    }
    auto scope = context->insertNewObject<Scope>(entityName);
    // One text serves as both id and uuid. insertOrUpdate() relies on this to recognise the space
    // when the service's record arrives with the same uuid and a new id.
    const std::string identifier = newUUIDString();
    scope->setId(identifier);
    scope->setUuid(identifier);
    scope->setName(trimmed);
    scope->setStatus(kActive);
    scope->setAccessRole(rawValue(Role::owner));
    scope->setAccessStatus(rawValue(JoinStatus::active));
    // The namespace is spelled out because the member function permissions() hides the free
    // function of that name inside the class.
    scope->setPermissions(rawValues(plimo::permissions(Role::owner)));
    // Read once, so both dates of a new space are equal.
    const Date now = serverNow();
    scope->setCreatedAt(now);
    scope->setUpdatedAt(now);
    scope->setHasUpdates(true);
    scope->setSyncError(0);
    // Comes after the setters above because it copies the permissions, role and join status from
    // the space; an earlier call would copy values not yet set.
    scope->updateAccessMember();
    return scope;
}

JoinStatus Scope::joinStatus() const {
    return accessStatus() == rawValue(JoinStatus::active) ? JoinStatus::active : JoinStatus::revoked;
}

Scope::Role Scope::role() const { return scopeRoleFromRawValue(accessRole()).value_or(Role::guest); }

bool Scope::can(Permission permission) const { return permissionTextGrants(permissions(), rawValue(permission)); }

std::shared_ptr<ScopeMember> Scope::access() const {
    // Takes the session of this object, not the current one, so the account looked up belongs with
    // the space's own store.
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    if (!session) {
        return nullptr;
    }
    return ScopeMember::fetch(session->accountID(), *this, managedObjectContext());
}

std::shared_ptr<ScopeMember> Scope::owner() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    // No sort order is given, so with several owners the one returned is whichever the store
    // yields first.
    const auto owners =
        _query<ScopeMember>(equal("scope", objectID()) && equal("role", rawValue(Role::owner)), {}, 1, context);
    return owners.empty() ? nullptr : owners.front();
}

SyncError::Code Scope::syncErrorCode() const {
    return plimo::syncErrorCode(syncError()).value_or(SyncError::Code::unknown);
}

void Scope::setSyncErrorCode(SyncError::Code code) { setSyncError(static_cast<std::int64_t>(code)); }

std::optional<std::string> Scope::_avatarURL() const {
    const std::optional<std::string> text = avatarURL();
    return text ? remoteResourceURL(*text) : std::nullopt;
}

std::optional<Scope::Theme> Scope::theme() const {
    if (theme_) {
        return theme_;
    }
    const std::optional<Binary> data = themeData();
    if (!data) {
        return std::nullopt;
    }
    try {
        const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
        const nlohmann::json value = CodableJSON::decodeText(text).anyValue();
        // Valid JSON of another kind, such as a list, gives none without a log line. Neither this
        // path nor a failed decoding fills the cache, so the next read parses the bytes again.
        if (!value.is_object()) {
            return std::nullopt;
        }
        theme_ = value.get<Theme>();
        return theme_;
    } catch (const JSONError& error) {
        log::error(std::string("Failed to decode theme from data : ") + error.what());
        return std::nullopt;
    }
}

void Scope::setTheme(const std::optional<Theme>& theme) {
    // An empty theme is stored as no data, so this method never writes an empty JSON object.
    if (!theme || theme->empty()) {
        setThemeData(std::nullopt);
        theme_.reset();
        return;
    }
    try {
        // Encoding comes before both writes: if it throws, the stored bytes and the cached theme
        // keep their previous values and still agree.
        const std::string text = CodableJSON::fromValue(nlohmann::json(*theme)).encodeText();
        setThemeData(Binary(text.begin(), text.end()));
        theme_ = *theme;
    } catch (const JSONError& error) {
        log::error(std::string("Failed to encode theme data : ") + error.what());
    }
}

void Scope::willTurnIntoFault() {
    PMObject::willTurnIntoFault();
    // The stored bytes may differ when the values are loaded again, and theme() would keep
    // answering from a stale copy.
    theme_.reset();
}

std::string Scope::webURL(std::optional<std::string_view> path) const {
    std::string url = appendingPathComponent(Config::current()->wwwURL(), "space");
    if (path) {
        url = appendingPathComponent(url, *path);
    }
    // The id goes last, after the optional path: "settings" with the id "7" gives space/settings/7
    // under the web base.
    return appendingPathComponent(url, id());
}

std::string Scope::inviteURL() const { return addingQueryParameters(memberURL(), {{"modal", "invite"}}); }

void Scope::updateAccessMember() {
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    ObjectContext* context = managedObjectContext();
    if (!session || context == nullptr) {
        return;
    }
    // After a failed read (logged) nothing changes: inserting then could store the
    // membership twice; the next record of the space applies it.
    std::shared_ptr<ScopeMember> member;
    try {
        member = fetchFirst<ScopeMember>(ScopeMember::membership(session->accountID(), *this), context);
    } catch (const StoreError&) {
        return;
    }
    if (!member) {
        // The account is looked up before anything is inserted, so no membership row is left
        // without one.
        const std::shared_ptr<Account> account = Account::fetch(session->accountID(), context);
        if (!account) {
            return;
        }
        member = context->insertNewObject<ScopeMember>(ScopeMember::entityName);
        member->setAccount(account);
        // shared_from_this() gives a pointer to a base type, hence the cast. It also means the
        // space must already be owned by a shared pointer.
        member->setScope(std::dynamic_pointer_cast<Scope>(shared_from_this()));
    }
    // New and existing rows both take these values. The status is normalised through joinStatus(),
    // so any access word other than "active" is stored as revoked, while the role word is copied
    // unchanged.
    member->setPermissions(permissions());
    member->setStatus(rawValue(joinStatus()));
    member->setRole(accessRole());
}

std::vector<std::shared_ptr<ScopeKit>> Scope::activeKits() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return {};
    }
    // The fetched kits are ordered again by lower-cased name, which puts "alpha" before "Beta";
    // plain byte order would put "Beta" first.
    return sortedByKey(_query<ScopeKit>(equal("scope", objectID()) && activeAndAccessible(), byName(), 0, context),
                       [](const std::shared_ptr<ScopeKit>& kit) { return lowercased(kit->name()); });
}

std::pair<bool, std::vector<std::shared_ptr<ScopeKit>>> Scope::kitsWithEditContentPermission() const {
    // Worked out before the context check, so the caller gets this answer even when no kits can be
    // fetched.
    const bool canCreate = can(Permission::createKit);
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return {canCreate, {}};
    }
    const std::string editContent(rawValue(ScopeKit::Permission::editContent));
    auto kits = _query<ScopeKit>(
        activeAndAccessible() && equal("scope", objectID()) && contains("permissions", editContent), {}, 0, context);
    // The store's substring match also lets through kits where the word is only part of a longer
    // one; can() removes them.
    std::erase_if(kits, [](const auto& kit) { return !kit->can(ScopeKit::Permission::editContent); });
    // Plain byte order of the names: upper case sorts before lower case.
    std::stable_sort(kits.begin(), kits.end(), [](const auto& a, const auto& b) { return a->name() < b->name(); });
    return {canCreate, kits};
}

}  // namespace plimo
