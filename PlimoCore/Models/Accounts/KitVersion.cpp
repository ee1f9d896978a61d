/*
 * Manages one version of a kit: its counters, its sections, and who may open or edit it. Version
 * number 0 is the shared draft, and access to it is decided by the kit row of the version's own
 * space; other versions are judged against the active kit rows of the same kit id in the store.
 * Lookups run in the version's own context, and most give nullptr, zero or false once it has none.
 * New sections come from createSection(), which also keeps display order and group count in step.
 */
#include "PlimoCore/Models/Accounts/KitVersion.hpp"

#include <algorithm>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemType.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"
#include "PlimoCore/Utilities/RawValueTable.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

constexpr RawValueTable<KitVersion::StoreStatus, 2> storeStatuses({{
    {KitVersion::StoreStatus::active, "active"},
    {KitVersion::StoreStatus::inactive, "inactive"},
}});

constexpr RawValueTable<KitVersion::InstallStatus, 3> installStatuses({{
    {KitVersion::InstallStatus::new_, "new"},
    {KitVersion::InstallStatus::synced, "synced"},
    {KitVersion::InstallStatus::removed, "removed"},
}});

constexpr std::string_view kActive = "active";

// Turns none into an empty Value, so setting none clears the stored field rather than storing "".
Value optionalText(const std::optional<std::string>& text) { return text ? Value(*text) : Value(); }

}  // namespace

std::string_view rawValue(KitVersion::StoreStatus status) { return storeStatuses.rawValue(status); }

std::string_view rawValue(KitVersion::InstallStatus status) { return installStatuses.rawValue(status); }

std::optional<KitVersion::InstallStatus> installStatusFromRawValue(std::string_view rawValue) {
    return installStatuses.value(rawValue);
}

// Keeps counters at zero or above: 3 with a delta of -5 gives 0. The part cut off is lost, so
// adding 5 afterwards gives 5, not 3. Plain signed addition would be undefined on overflow, hence
// the helper.
std::int64_t adjustedCount(std::int64_t current, std::int64_t delta) {
    return std::max<std::int64_t>(saturatingAdd(current, delta), 0);
}

void KitVersion::adjustAssetCount(std::int64_t delta) { setCount_assets(adjustedCount(count_assets(), delta)); }

void KitVersion::adjustSize(std::int64_t delta) { setCount_size(adjustedCount(count_size(), delta)); }

void KitVersion::adjustGroupCount(std::int64_t delta) { setCount_groups(adjustedCount(count_groups(), delta)); }

std::shared_ptr<KitVersion> KitVersion::fetch(const std::string& kitID, std::int64_t version, ObjectContext* moc) {
    return findFirst<KitVersion>(numbered(kitID, version), moc);
}

Predicate KitVersion::numbered(const std::string& kitID, std::int64_t version) {
    return equal("kitID", kitID) && equal("versionNumber", version);
}

// Found by kit id and space id at each call rather than through a stored relationship, so it is
// nullptr when that space has no row for the kit.
std::shared_ptr<ScopeKit> KitVersion::source() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    return ScopeKit::fetch(kitID(), scopeID(), context);
}

void KitVersion::setNotes(const std::optional<std::string>& notes) { setValue("notes", optionalText(notes)); }

void KitVersion::setCreatedBy(const std::optional<std::string>& id) { setValue("createdBy", optionalText(id)); }

void KitVersion::setItemsToken(const std::optional<std::string>& token) { setValue("itemsToken", optionalText(token)); }

void KitVersion::setSectionsToken(const std::optional<std::string>& token) {
    setValue("sectionsToken", optionalText(token));
}

std::vector<std::shared_ptr<Section>> KitVersion::sections() const { return objects<Section>("sections"); }

std::shared_ptr<Scope> KitVersion::scope() const {
    ObjectContext* context = managedObjectContext();
    return context != nullptr ? Scope::fetch(scopeID(), context) : nullptr;
}

std::shared_ptr<ScopeKit> KitVersion::spaceKit(const Scope& scope) const {
    ObjectContext* context = managedObjectContext();
    return context != nullptr ? ScopeKit::fetch(*this, scope, context) : nullptr;
}

// An unknown word counts as active, so in isAccessible() it does not shut out admins,
// collaborators or guests.
TrashStatus KitVersion::trashStatus() const { return trashStatusFromRawValue(status()).value_or(TrashStatus::active); }

KitVersion::InstallStatus KitVersion::installStatus() const {
    // Every path writes one of the three words; anything else counts as not pulled.
    return installStatusFromRawValue(string("installStatus")).value_or(InstallStatus::new_);
}

void KitVersion::setInstallStatus(InstallStatus status) { setValue("installStatus", rawValue(status)); }

std::string KitVersion::versionTitle() const { return versionNumber() == 0 ? "Shared Draft" : versionIdentifier(); }

// One suitable kit row is enough, whichever space it belongs to. Which status of the version
// counts depends on the role in that row: a trashed version whose store status is "active" stays
// open to a resourceMember but not to a guest.
bool KitVersion::isAccessible() const {
    if (versionNumber() == 0) {
        const std::shared_ptr<ScopeKit> kit = source();
        return kit && kit->canViewDraft();
    }
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return false;
    }
    // Both the kit itself and the user's access to it must be active; a revoked membership drops
    // its row before any role is looked at.
    const auto kits = ScopeKit::query(
        equal("kitID", kitID()) && equal("status", kActive) && equal("accessStatus", kActive), {}, 0, context);
    for (const auto& kit : kits) {
        switch (kit->role()) {
        case KitRole::admin:
        case KitRole::collaborator:
        case KitRole::guest:
            if (trashStatus() == TrashStatus::active) {
                return true;
            }
            // Leaves only the switch; the loop goes on, since a row from another space may carry a
            // role that does grant access.
            break;
        case KitRole::resourceAdmin:
        case KitRole::resourceMember:
            if (storeStatus() == rawValue(StoreStatus::active)) {
                return true;
            }
            break;
        }
    }
    return false;
}

std::shared_ptr<Section> KitVersion::section() { return createSection(std::nullopt, nullptr); }

// Returns this same object, not a copy. It must already be owned by a shared pointer, or
// shared_from_this() throws.
std::shared_ptr<KitVersion> KitVersion::version() const {
    return std::const_pointer_cast<KitVersion>(std::static_pointer_cast<const KitVersion>(shared_from_this()));
}

// Inserts a section in front of `before`, or after the last one when `before` is null. Returns
// nullptr without a context, before anything is created or counted.
std::shared_ptr<Section> KitVersion::createSection(const std::optional<std::string>& name,
                                                   const std::shared_ptr<Section>& before) {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    const Date now = serverNow();
    auto section = context->insertNewObject<Section>(Section::entityName);
    const auto self = std::static_pointer_cast<KitVersion>(shared_from_this());
    if (before) {
        // The new section takes over the number of `before`. With sections at 0, 1, 2 and 5 and
        // `before` at 1, the new one gets 1, the old 1 becomes 2 and the old 2 becomes 3; 5 is not
        // below the next number, 4, and stays.
        const double order = before->displayOrder();
        section->setDisplayOrder(order);
        // Make room: the run of sections from `before` on moves down by one until a
        // gap in the numbering takes up the shift.
        double next = order + 1;
        // Ascending order is essential: each shifted section sets the smallest number the
        // following one may have. Sections of any status are included, so trashed ones move along
        // too.
        const auto following = _query<Section>(equal("version", objectID()) && greaterOrEqual("displayOrder", order),
                                               {{"displayOrder", true}, {"createdAt", false}}, 0, context);
        for (const auto& neighbour : following) {
            // The new section already holds its number and must not be pushed down itself.
            if (neighbour == section) {
                continue;
            }
            // Only sections that really move are marked as updated, which keeps untouched ones out
            // of the pending changes.
            if (neighbour->displayOrder() < next) {
                neighbour->setDisplayOrder(next);
                neighbour->setHasUpdates(true);
                neighbour->setUpdatedAt(serverNow());
                next += 1;
            }
        }
    } else {
        // Looks at sections of every status, so the new number also lies beyond trashed ones: a
        // highest order of 4 gives 5, and an empty version starts at 0. The new section is not
        // linked to the version yet, so it cannot be found as its own predecessor.
        const auto last = _query<Section>(equal("version", objectID()), {{"displayOrder", false}}, 1, context);
        section->setDisplayOrder(last.empty() ? 0 : last.front()->displayOrder() + 1);
    }
    const std::shared_ptr<Session> session = Session::ofObject(*this);
    section->setID(newUUIDString());
    // A missing name is stored as empty text, the same as one made up of whitespace alone.
    section->setName(name ? trimmingWhitespaceAndNewlines(*name) : std::string_view());
    section->setKitID(kitID());
    section->setVersion(self);
    section->setStatus(kActive);
    section->setHasUpdates(true);
    section->setCreatedAt(now);
    section->setUpdatedAt(now);
    section->setCreatedBy(session ? std::optional<std::string>(session->accountID()) : std::nullopt);
    // Comes last, when the section is complete; the early return above leaves the count unchanged.
    adjustGroupCount(1);
    return section;
}

// Uses the same filter and sort as activeSections(), so both agree on which section comes first.
std::shared_ptr<Section> KitVersion::firstActiveSection() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    const auto found =
        _query<Section>(equal("version", objectID()) && equal("status", kActive), defaultDisplaySort(), 1, context);
    return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<Section>> KitVersion::activeSections() const {
    return _query<Section>(equal("version", objectID()) && equal("status", kActive), defaultDisplaySort(), 0,
                           managedObjectContext());
}

// Counts assets only; trashed items of other types are left out.
std::int64_t KitVersion::trashCount() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(count<Item>(
        equal("version", objectID()) && equal("status", "trashed") && equal("type", rawValue(ItemType::asset)),
        context));
}

// Counts active assets that belong to the version but to no section, which a walk through the
// sections would miss.
std::int64_t KitVersion::orphanCount() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(count<Item>(equal("version", objectID()) && isNil("section") &&
                                                     equal("status", kActive) &&
                                                     equal("type", rawValue(ItemType::asset)),
                                                 context));
}

// Clears both tokens together, so sections and items start again from the same state; stored
// sections, items and counters remain.
void KitVersion::resetContentSync() {
    setSectionsToken(std::nullopt);
    setItemsToken(std::nullopt);
}

std::shared_ptr<Section> KitVersion::lastActiveSection() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    // Among sections sharing the highest order the oldest wins. This mirrors the sort in
    // createSection(), where equal orders list the newest first and so the oldest last.
    const auto found = _query<Section>(equal("version", objectID()) && equal("status", "active"),
                                       {{"displayOrder", false}, {"createdAt", true}}, 1, context);
    return found.empty() ? nullptr : found.front();
}

// Any version other than the draft is read-only here, whatever the role. For the draft, the
// permission comes from the kit row of its own space, and a missing row means no.
bool KitVersion::canEditContent() const {
    if (versionNumber() != 0) {
        return false;
    }
    const auto kit = source();
    return kit && kit->can(KitPermission::editContent);
}

}  // namespace plimo
