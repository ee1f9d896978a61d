// What each push operation makes of one element answer. Every look-up runs in the
// operation's own context.
#include <chrono>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Sync/AnswerFields.hpp"
#include "PlimoCore/Sync/PushOperations.hpp"
#include "PlimoCore/Sync/RecoveryResult.hpp"

namespace plimo {
namespace {

// Applies a refusal's recovery object when it carries one; true when it did, and
// then nothing else is done with the refusal.
bool recovered(const SyncError& error, ObjectContext& context) {
    const std::optional<nlohmann::json> recovery = error.recoveryResult();
    if (!recovery) {
        return false;
    }
    applyRecoveryResult(*recovery, context);
    return true;
}

// The row is given the code's numeric value, so renumbering the enum would change what values
// already stored on rows mean.
std::int64_t number(SyncError::Code code) { return static_cast<std::int64_t>(code); }

}  // namespace

// The methods here share one order: an accepted answer is applied and ends the matter, then a
// recovery object is tried, and only then does the error code decide. None of them calls a save
// itself, so the changes stay pending in the context until it is next saved. For a space only
// deprecatedAction marks the row; other codes are just logged.
void SpacePushOperation::processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                                       ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        if (const nlohmann::json* space = objectAt(*answer, "space")) {
            (void)Scope::insertOrUpdate(*space, &context);
        } else {
            log::warning("Invalid scope PUSH response: " + answer->dump());
        }
        return;
    }
    const SyncError& error = *result.error();
    if (recovered(error, context)) {
        return;
    }
    if (error.code != SyncError::Code::deprecatedAction) {
        log::error(error);
        return;
    }
    // The refusal tells what went wrong, but the row it concerns is known only from the element
    // that was sent.
    const std::optional<std::string> uuid = textAt(sent, "uuid");
    if (!uuid) {
        return;
    }
    // A space that reached the service has the service's id; its own uuid stays.
    std::shared_ptr<Scope> space = Scope::fetch(*uuid, &context);
    // A space sent with uuid "u1" that has since taken the service's id "57" is not found under
    // "u1" as an id, but this query on the uuid field still finds it.
    if (!space) {
        const std::vector<std::shared_ptr<Scope>> byUUID = Scope::query(equal("uuid", Value(*uuid)), {}, 1, &context);
        space = byUUID.empty() ? nullptr : byUUID.front();
    }
    if (space) {
        space->setSyncError(number(SyncError::Code::deprecatedAction));
        // Noted only together with a marked row, here and in the methods below.
        noteRefusal(error);
    }
}

void KitPushOperation::processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                                     ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        // The two parts are independent: an answer may bring the kit, the version or both, and a
        // missing part is passed over without a log entry.
        if (const nlohmann::json* kit = objectAt(*answer, "kit")) {
            (void)ScopeKit::insertOrUpdate(*kit, &context);
        }
        if (const nlohmann::json* version = objectAt(*answer, "version")) {
            (void)KitVersion::insertOrUpdate(*version, &context, false);
        }
        return;
    }
    const SyncError& error = *result.error();
    if (recovered(error, context)) {
        return;
    }
    // Any other code leaves the kit unmarked, with only a debug entry to show for it.
    if (!isRecoverable(error.code)) {
        log::debug([&] { return error.logDescription(); });
        return;
    }
    if (const std::optional<std::string> kitID = textAt(sent, "kit_uuid")) {
        // Elsewhere a ScopeKit row is looked up by kit and space; only the kit's id is taken from
        // the sent element here, so fetchOwner() settles which row carries the error.
        if (const std::shared_ptr<ScopeKit> kit = ScopeKit::fetchOwner(*kitID, &context)) {
            kit->setSyncError(number(error.code));
            noteRefusal(error);
        }
    }
}

void KitAccessPushOperation::processResult(const nlohmann::json&, const Result<nlohmann::json>& result,
                                           ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        if (const nlohmann::json* member = objectAt(*answer, "member")) {
            const std::shared_ptr<KitMember> stored = KitMember::insertOrUpdate(*member, &context, false);
            // The pending mark sits on the kit, not on the member, so it can be cleared only when
            // the member was stored and has a kit.
            if (const std::shared_ptr<ScopeKit> kit = stored ? stored->kit() : nullptr) {
                // Sent: no longer pending, even when the reader kept the local values.
                kit->setAccessUpdatedAt(std::nullopt);
            }
        } else {
            log::warning("Invalid kit member PUSH element response: " + answer->dump());
        }
        return;
    }
    // No row is marked here, and this branch leaves the kit's accessUpdatedAt alone, so the access
    // change still counts as pending.
    if (!recovered(*result.error(), context)) {
        log::error(*result.error());
    }
}

void SectionPushOperation::processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                                         ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        if (const nlohmann::json* section = objectAt(*answer, "section")) {
            (void)Section::insertOrUpdate(*section, &context, false);
        } else {
            log::warning("Invalid section PUSH element response: " + answer->dump());
        }
        return;
    }
    const SyncError& error = *result.error();
    if (recovered(error, context)) {
        return;
    }
    // Codes that are not recoverable leave the section unmarked and do not orphan its items.
    if (!isRecoverable(error.code)) {
        log::error(error);
        return;
    }
    if (const std::optional<std::string> uuid = textAt(sent, "uuid")) {
        if (const std::shared_ptr<Section> section = Section::fetch(*uuid, 0, &context)) {
            section->setSyncError(number(error.code));
            section->orphanItems();
            noteRefusal(error);
        }
    }
}

void ItemPushOperation::processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                                      ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        if (const nlohmann::json* item = objectAt(*answer, "item")) {
            (void)Item::insertOrUpdate(*item, &context, false);
        } else {
            log::warning("Invalid item PUSH element response: " + answer->dump());
        }
        return;
    }
    const SyncError& error = *result.error();
    if (recovered(error, context)) {
        return;
    }
    // Looked up before the code is examined, because the branches that mark or delete need the
    // row. An element without a uuid and an item no longer in the store end the same way, with a
    // log entry only.
    const std::optional<std::string> uuid = textAt(sent, "uuid");
    const std::shared_ptr<Item> item = uuid ? Item::fetch(*uuid, 0, &context) : nullptr;
    if (!item) {
        log::error("Unable to load item for recovered error: " + std::string(syncErrorCodeName(error.code)));
        return;
    }
    // Tested first, so a code that isRecoverable() accepts marks the item and never reaches the
    // deletions below.
    if (isRecoverable(error.code)) {
        item->setSyncError(number(error.code));
        noteRefusal(error);
    } else if (error.code == SyncError::Code::assetNotFound) {
        // An active item stays and goes again; one in the trash goes away.
        if (item->trashStatus() != TrashStatus::active && !item->isDeleted() &&
            item->managedObjectContext() != nullptr) {
            // The checks above leave out an item that is already deleted or has no context, as
            // there is nothing left to delete it from.
            item->managedObjectContext()->deleteObject(*item);
        }
    } else if (error.code == SyncError::Code::assetMetaOutdated) {
        // Unlike assetNotFound above, this deletes the item whatever its trash status, so an
        // active item goes too.
        if (item->managedObjectContext() != nullptr) {
            item->managedObjectContext()->deleteObject(*item);
        }
    } else {
        log::error(error);
    }
}

void AssetPushOperation::processResult(const nlohmann::json& sent, const Result<nlohmann::json>& result,
                                       ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        // The item is looked at first: when an answer has both "item" and "asset", the asset
        // branch is not taken. An answer with neither changes nothing.
        if (const nlohmann::json* itemJSON = objectAt(*answer, "item")) {
            // The service made the asset together with the item that first placed it.
            const std::optional<std::string> uuid = textAt(*itemJSON, "uuid");
            const std::shared_ptr<Item> item = uuid ? Item::fetch(*uuid, 0, &context) : nullptr;
            // Covers both an answer without a uuid and an item that is not in the store. The
            // answer is dropped whole, and the asset's last sync stays as it was.
            if (!item) {
                log::warning("Asset creation, item missing uuid: " + answer->dump());
                return;
            }
            // Updates the row found above instead of calling insertOrUpdate(), so an answer about
            // an unknown item creates no new row.
            item->update(*itemJSON, false);
            // Read once, so the asset and its item carry exactly the same time.
            const Date synced = syncNow();
            if (const std::shared_ptr<Asset> asset = item->asset()) {
                asset->setLastSync(synced);
            }
            item->setLastSync(synced);
        } else if (const nlohmann::json* asset = objectAt(*answer, "asset")) {
            (void)Asset::insertOrUpdate(*asset, &context, false);
        }
        return;
    }
    const SyncError& error = *result.error();
    if (recovered(error, context)) {
        return;
    }
    const std::optional<std::string> uuid = textAt(sent, "uuid");
    // The lookup goes by the sent uuid, since a refusal does not say which asset it means; without
    // a row there is nothing to mark or reset, and the refusal is only logged.
    const std::shared_ptr<Asset> asset = uuid ? Asset::fetch(*uuid, &context) : nullptr;
    if (!asset) {
        log::error("Unable to load asset for recovered error: " + std::string(syncErrorCodeName(error.code)));
        return;
    }
    if (isRecoverable(error.code)) {
        asset->setSyncErrorCode(error.code);
        noteRefusal(error);
    } else if (error.code == SyncError::Code::assetNotFound) {
        // The asset row itself is kept, unlike a trashed item that meets the same code in
        // ItemPushOperation, which is deleted.
        asset->setLastSync(std::nullopt);  // counts as never synced again
    } else {
        log::error(error);
    }
}

}  // namespace plimo
