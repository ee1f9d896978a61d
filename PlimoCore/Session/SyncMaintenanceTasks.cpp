/*
 * Carries out maintenance commands on a session by editing stored sync bookkeeping, so that later
 * syncs see changed tokens, statuses, dates or flags. Apart from starting a sync, each task takes
 * the session's current object context and returns without a log line when there is none. The
 * reset command splits into a kit mode and a token mode, each with its own helper. Only the
 * download refresh calls saveCurrentMOC() itself, once per batch; the other edits stay in the
 * context when the task returns.
 */
#include "PlimoCore/Session/SyncMaintenanceTasks.hpp"

#include <cmath>

#include "Platform/Dispatch/Clock.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

// The status has to go back along with the tokens: Session::syncVersion() only queues downloads
// for a released version that is still marked synced, so without this its records would not be
// synced again.
void resetSyncState(KitVersion& version) {
    version.setItemsToken(std::nullopt);
    version.setSectionsToken(std::nullopt);
    version.setInstallStatus(KitVersion::InstallStatus::new_);
}

std::string versionLine(std::string_view prefix, const KitVersion& version) {
    return std::string(prefix) + std::to_string(version.versionNumber()) + " " + version.versionIdentifier();
}

// Kit mode of SyncReset with the value `kit`.
void resetKit(ObjectContext& context, const std::string& kit, const DebugAction::Params& params,
              const DebugAction::Logger& logger) {
    // Tested before the "version" parameter is read, so "all" resets the versions of all kits even
    // when a version number is given.
    if (kit == "all") {
        for (const auto& version : PMObject::_query<KitVersion>(std::nullopt, {}, 0, &context)) {
            resetSyncState(*version);
        }
        logger("Reset content sync for all kits");
        return;
    }
    std::string kitID = kit;
    // "current" is replaced by the id of the last used kit, after which it behaves like a given id
    // and can be combined with "version".
    if (kit == "current") {
        const std::shared_ptr<ScopeKit> lastUsed = ScopeKit::lastUsedKit(&context);
        if (!lastUsed) {
            logger("Open a kit to reset");
            return;
        }
        kitID = lastUsed->kitID();
    } else {
        logger("Resetting sync in kit: " + kitID);
    }
    // The bound of 9.0e18 lies just under the largest 64-bit integer, about 9.22e18, so the cast
    // is never made with a value that does not fit. For example, 3 is looked up as version 3,
    // while 2.5, 1e19, infinity and NaN take the not-found path without a fetch.
    if (const std::optional<double> number = DebugAction::numberParam(params, "version")) {
        // Version numbers are whole: any other number names no version.
        const std::shared_ptr<KitVersion> version =
            std::trunc(*number) == *number && std::abs(*number) < 9.0e18
                ? KitVersion::fetch(kitID, static_cast<std::int64_t>(*number), &context)
                : nullptr;
        if (!version) {
            logger("Version " + DebugAction::describeNumber(*number) + " of kit " + kitID + " not found");
            return;
        }
        logger(versionLine("Resetting sync in version ", *version));
        resetSyncState(*version);
        return;
    }
    // Without a version number each version of the kit is reset and logged; a kit with no stored
    // versions adds no lines here.
    for (const auto& version : PMObject::_query<KitVersion>(equal("kitID", kitID), {}, 0, &context)) {
        resetSyncState(*version);
        logger(versionLine("Reset sync in version ", *version));
    }
}

// Token mode of SyncReset with the type `type`.
void resetTokens(ObjectContext& context, const std::string& type, const DebugAction::Logger& logger) {
    static const std::map<std::string, SyncTokenKey, std::less<>> kTokens = {
        {"spaces", SyncTokenKey::spaces},
        {"space-members", SyncTokenKey::spaceMembers},
        {"kits", SyncTokenKey::kits},
        {"kit-members", SyncTokenKey::kitMembers},
    };
    // A type missing from the table leaves `token` at the end, which the loop reads as a request
    // to delete the whole group. A misspelt type therefore acts like "global".
    const auto token = kTokens.find(type);
    for (const auto& row : Meta::fetchGroup(MetaGroup::SyncToken, &context)) {
        if (token == kTokens.end()) {
            context.deleteObject(*row);
        } else if (row->key() == rawValue(token->second)) {
            // A single token keeps its row and loses only its value; a row that does not exist is
            // not created.
            row->setValue("");
        }
    }
    logger("Reset sync for " + type);
}

}  // namespace

void RunSync::perform(Session& session, const DebugAction::Params&, const DebugAction::Logger& logger) {
    session.sync();
    logger("Syncing...");
}

void SyncReset::perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger) {
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    if (!context) {
        return;
    }
    // The "kit" parameter wins: when it is present, "type" is not looked at.
    if (const auto kit = params.find("kit"); kit != params.end()) {
        resetKit(*context, kit->second, params, logger);
        return;
    }
    const auto type = params.find("type");
    resetTokens(*context, type != params.end() ? type->second : "global", logger);
}

void SyncFixAssetLastSync::perform(Session& session, const DebugAction::Params& params,
                                   const DebugAction::Logger& logger) {
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    if (!context) {
        return;
    }
    const auto assets = Asset::query(isNil("lastSync") && any("items", isNotNil("lastSync")), {}, 0, context.get());
    // Tested before "print", so when both are given the assets are dated and their ids are not
    // listed.
    if (params.contains("fix")) {
        // The clock is read once, so all assets repaired in one run get the same date.
        const Date now = std::chrono::time_point_cast<std::chrono::microseconds>(Clock::current()->wallNow());
        for (const auto& asset : assets) {
            asset->setLastSync(now);
        }
        logger("Fixed " + std::to_string(assets.size()) + " assets");
        return;
    }
    if (params.contains("print")) {
        for (const auto& asset : assets) {
            logger(asset->id());
        }
    }
    logger("Found " + std::to_string(assets.size()) + " assets with invalid data.");
}

void SyncResetVersionedUpdates::perform(Session& session, const DebugAction::Params&,
                                        const DebugAction::Logger& logger) {
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    if (!context) {
        return;
    }
    // Version number 0 is the draft, whose change flags mark work still to be pushed, so the
    // comparison must stay strictly greater than 0.
    const Predicate released = greater("versionNumber", Value(std::int64_t{0})) && equal("hasUpdates", Value(true));
    std::vector<std::size_t> counts;
    // The order of the entities is the order in which the closing message reads counts[0] to
    // counts[2]; change both together.
    for (const std::string_view entity : {KitVersion::entityName, Section::entityName, Item::entityName}) {
        std::vector<std::shared_ptr<ManagedObject>> objects;
        try {
            // A failed fetch is logged and leaves `objects` empty, so it counts as 0 and the
            // remaining entities are still handled. One count is pushed either way, which keeps
            // the three indexes below valid.
            objects = context->fetch(FetchRequest(std::string(entity), released));
        } catch (const std::exception& error) {
            log::error(std::string("Fetch err: ") + error.what());
        }
        for (const auto& object : objects) {
            object->setValue("hasUpdates", false);
        }
        counts.push_back(objects.size());
    }
    logger("Reset " + std::to_string(counts[0]) + " kits, " + std::to_string(counts[1]) + " sections " +
           std::to_string(counts[2]) + " items in release kits with updates");
}

void RefreshAssetDownloadStatus::perform(Session& session, const DebugAction::Params&, const DebugAction::Logger&) {
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    if (!context) {
        return;
    }
    // Ids are kept, not objects, so that each asset is fetched again just before its check and a
    // deletion between batches is noticed.
    std::vector<ObjectID> ids;
    for (const auto& asset : Asset::query(equal("isDownloaded", Value(true)), {}, 0, context.get())) {
        ids.push_back(asset->objectID());
    }
    // With 450 ids the ranges are 0 to 200, 200 to 400 and 400 to 450, with three saves; with
    // none, nothing is saved.
    for (std::size_t start = 0; start < ids.size(); start += kBatchSize) {
        const std::size_t end = std::min(ids.size(), start + kBatchSize);
        for (std::size_t index = start; index < end; ++index) {
            // An asset deleted meanwhile (by a sync) has nothing left to check.
            if (const std::shared_ptr<Asset> asset = Asset::fetch(ids[index], context.get())) {
                asset->refreshDownloadState();
            }
        }
        session.saveCurrentMOC();
    }
}

}  // namespace plimo
