/*
 * Repairs records in the session's current object context and empties the image caches, reporting
 * results through the logger each task is given. The account repair goes in stages: count the ids,
 * choose a record to keep for each duplicated one, move the members to it, then delete the rest.
 * Its helpers throw StoreError, which the task catches and reports as a failed validation. The
 * asset tasks are simpler: one query, then one change or re-check per object found.
 */
#include "PlimoCore/Session/ValidationMaintenanceTasks.hpp"

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/AssetMeta.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

// The number of account records per user id, for the ids held by two or more.
// The store has no grouping: one column is fetched and counted here. Throws
// StoreError when the fetch fails.
std::map<std::string, std::int64_t> duplicatedAccountIDs(ObjectContext& context) {
    FetchRequest request{std::string(Account::entityName)};
    // Only the id column is fetched, under the alias "user_id" that the loop looks up, so counting
    // works on plain rows and not on Account objects.
    request.propertiesToFetch = {makeExpressionDescription("user_id", "id", AttributeType::text)};
    std::map<std::string, std::int64_t> counts;
    for (const Dictionary& row : context.fetchDictionaries(request)) {
        const auto id = row.find("user_id");
        // A row without a text id is skipped, so records lacking an id are not taken for
        // duplicates of each other.
        if (id != row.end() && id->second.text() != nullptr) {
            ++counts[*id->second.text()];
        }
    }
    // Ids u1, u1, u2 give the counts u1: 2 and u2: 1, and only u1 stays.
    std::erase_if(counts, [](const auto& entry) { return entry.second < 2; });
    return counts;
}

std::string describe(const std::map<std::string, std::int64_t>& counts) {
    if (counts.empty()) {
        return "[:]";
    }
    std::string out = "[";
    for (const auto& [id, count] : counts) {
        // The size exceeds 1 once an entry follows the bracket, so the comma falls only between
        // entries: ["a": 2, "b": 3].
        out += (out.size() > 1 ? ", " : "") + ("\"" + id + "\": ") + std::to_string(count);
    }
    return out + "]";
}

// The record of `id` to keep; throws StoreError when the session's own record cannot
// be looked up here. nullptr when there is no record of a foreign id.
std::shared_ptr<Account> keptAccount(Session& session, ObjectContext& context, const std::string& id) {
    if (id != session.accountID()) {
        return Account::fetch(id, &context);
    }
    // The session's record is taken from the session itself: a lookup by id could return one of
    // its duplicates, and merge would then delete the record the session uses.
    const std::shared_ptr<Account> own = session.valid() ? session.account() : nullptr;
    if (!own) {
        throw StoreError(StoreError::Code::objectNotFound, "the session has no account of its own");
    }
    // The object ID is resolved in this context, so that the members changed in merge are linked
    // to an object of their own context.
    auto kept = std::dynamic_pointer_cast<Account>(context.existingObject(own->objectID()));
    if (!kept) {
        throw StoreError(StoreError::Code::objectNotFound, "the session's account is no account here");
    }
    return kept;
}

// Members are moved before the other records are deleted, so that none still points at a record
// about to go.
void merge(ObjectContext& context, const std::shared_ptr<Account>& kept) {
    const std::string id = kept->id();
    // All duplicates share the id, so only the object ID can tell the kept record from the others.
    const Predicate others = equal("account.id", id) && notEqual("account", kept->objectID());
    for (const auto& member : PMObject::_query<ScopeMember>(others, {}, 0, &context)) {
        member->setAccount(kept);
    }
    for (const auto& member : PMObject::_query<KitMember>(others, {}, 0, &context)) {
        member->setAccount(kept);
    }
    // With three records of one id, this finds the two that are not kept.
    for (const auto& account :
         PMObject::_query<Account>(equal("id", id) && !selfIn({kept->objectID()}), {}, 0, &context)) {
        context.deleteObject(*account);
    }
}

}  // namespace

void ValidateAccounts::perform(Session& session, const DebugAction::Params&, const DebugAction::Logger& logger) {
    logger("running account validation");
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    try {
        // Thrown inside the try block, so a session without a store is reported in the same way as
        // a failed fetch.
        if (!context) {
            throw StoreError(StoreError::Code::objectNotFound, "the session has no store");
        }
        const std::map<std::string, std::int64_t> duplicated = duplicatedAccountIDs(*context);
        log::info(describe(duplicated));
        if (duplicated.empty()) {
            log::info("No duplicate accounts found");
            logger("No issues found");
        }
        // An exception for one id ends the whole loop: ids before it in map order are already
        // merged in the context, later ones are untouched.
        for (const auto& [id, count] : duplicated) {
            log::info("userID: " + id + " has " + std::to_string(count) + " entries");
            const std::shared_ptr<Account> kept = keptAccount(session, *context, id);
            // Only a foreign id can give null here, since keptAccount throws when the session's
            // own record is not found.
            if (!kept) {
                log::info("Account not found for ID " + id);
                continue;
            }
            merge(*context, kept);
        }
        logger(DebugAction::counted(duplicated.size(), "issue") + " resolved");
    } catch (const std::exception& error) {
        log::error(std::string("Error aggregating asset types ") + error.what());
        logger("Error running validation");
    }
}

void ValidateAssets::perform(Session& session, const DebugAction::Params&, const DebugAction::Logger& logger) {
    log::info("running account validation");
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    std::vector<std::shared_ptr<ManagedObject>> entries;
    try {
        // Without a context the list stays empty and the task reports a count of zero, not an
        // error.
        if (context) {
            entries = context->fetch(FetchRequest(std::string(AssetMeta::entityName), equal("key", "sk_layer_id")));
        }
    } catch (const std::exception& error) {
        log::error(std::string("AssetMeta query error: ") + error.what());
        logger("Error running validation");
        return;
    }
    for (const auto& object : entries) {
        const auto entry = std::dynamic_pointer_cast<AssetMeta>(object);
        if (!entry) {
            continue;
        }
        entry->setKey("external_id");
        // The cache is reset after the rename, so that the asset does not go on using metas
        // gathered under the old key.
        if (const std::shared_ptr<Asset> asset = entry->asset()) {
            asset->resetMetaCache();
        }
    }
    log::info(std::to_string(entries.size()) + " invalid asset metas with sk_layer_id");
    logger(DebugAction::counted(entries.size(), "issue") + " resolved");
}

void FixDataAssetDownloadStatus::perform(Session& session, const DebugAction::Params&,
                                         const DebugAction::Logger& logger) {
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    // Without a context this is an empty list, so the loop does nothing and the count is zero.
    const auto assets =
        context
            ? Asset::query(isIn("type", {Value(rawValue(AssetType::textStyle)), Value(rawValue(AssetType::color))}) &&
                               equal("isDownloaded", Value(false)),
                           {}, 0, context.get())
            : std::vector<std::shared_ptr<Asset>>{};
    for (const auto& asset : assets) {
        asset->refreshDownloadState();
    }
    logger("Fixed " + DebugAction::counted(assets.size(), "asset"));
}

void CacheCleanup::perform(Session&, const DebugAction::Params&, const DebugAction::Logger& logger) {
    // The image store is reached through its shared instance, so this task needs neither the
    // session nor a context.
    ImageStore::shared().clearImageCaches();
    logger("Cleared image caches.");
}

}  // namespace plimo
