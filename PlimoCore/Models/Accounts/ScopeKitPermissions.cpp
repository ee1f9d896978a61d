/*
 * Turns a change in the user's permission words for a kit into sync state. updatePermissions
 * stores the new words and compares them with the old: the edit right decides the error on the kit
 * and the pending flag of its draft, and a change of the edit_content right goes on to
 * resyncForPermissions, which clears or sets errors on the kit's sections and items. The new words
 * have to be stored before that call, because it asks can() on the kit and is handed no list.
 */
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

constexpr std::int64_t kPermissionDenied = static_cast<std::int64_t>(SyncError::Code::permissionDenied);

// Holds back (403) the kit's sections, then its items, that match `condition`.
void holdBack(const std::string& kitID, const Predicate& condition, ObjectContext* context) {
    // An || inside the condition, as in the last call of resyncForPermissions, stays bound to this
    // kit, since the finished condition is joined to the kitID test as one operand.
    const Predicate predicate = equal("kitID", kitID) && condition;
    for (const auto& section : PMObject::_query<Section>(predicate, {}, 0, context)) {
        section->setSyncError(kPermissionDenied);
    }
    for (const auto& item : PMObject::_query<Item>(predicate, {}, 0, context)) {
        item->setSyncError(kPermissionDenied);
    }
}

}  // namespace

void ScopeKit::updatePermissions(const std::vector<std::string>& list) {
    const std::string joined = joinedPermissionWords(list);
    if (isPurchased()) {
        setPermissions(joined);
        return;
    }
    const std::string old = permissions();
    // The same words again stop here, so a repeated pull does not queue the items for upload a
    // second time.
    if (samePermissionWords(old, list)) {
        return;
    }
    setPermissions(joined);

    const std::string_view edit = rawValue(Permission::edit);
    if (permissionTextGrants(joined, edit)) {
        if (syncError() != 0) {
            setSyncError(0);
            if (const std::shared_ptr<KitVersion> kitDraft = draft()) {
                kitDraft->setHasUpdates(true);
            }
        }
    } else if (permissionTextGrants(old, edit)) {
        // The draft never reached the service: it cannot go there without the right.
        if (const std::shared_ptr<KitVersion> kitDraft = draft(); kitDraft && !kitDraft->lastSync()) {
            setSyncError(kPermissionDenied);
            kitDraft->setHasUpdates(false);
        }
    }

    const std::string_view editContent = rawValue(Permission::editContent);
    if (permissionTextGrants(old, editContent) != permissionTextGrants(joined, editContent)) {
        resyncForPermissions();
    }
}

void ScopeKit::resyncForPermissions() {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return;
    }
    const std::string id = kitID();
    if (can(Permission::editContent)) {
        for (const auto& section : _query<Section>(equal("kitID", id) && notEqual("syncError", 0), {}, 0, context)) {
            section->setSyncError(0);
        }
        const std::shared_ptr<Session> session = Session::ofObject(*this);
        // A missing asset is unequal to 0 as well: headings and notes have none.
        const auto items = _query<Item>(
            equal("kitID", id) && (notEqual("syncError", 0) || (isNotNil("asset") && notEqual("asset.syncError", 0))),
            {}, 0, context);
        for (const auto& item : items) {
            item->setSyncError(0);
            if (const std::shared_ptr<Asset> asset = item->asset()) {
                asset->setSyncErrorCode(SyncError::Code::none);
            }
            if (session) {
                session->queueUpload(*item);
            }
        }
    } else if (can(Permission::view)) {
        // An item with a lastSync date and unsent changes is left alone here, but held back in the
        // branch below, where the user has lost the view right too.
        holdBack(id, isNil("lastSync"), context);
    } else {
        holdBack(id, isNil("lastSync") || equal("hasUpdates", true), context);
    }
}

}  // namespace plimo
