// What each push operation selects and how it puts the elements together. Every
// fetch runs in the operation's own context, without sort order.
#include <chrono>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"
#include "PlimoCore/Sync/PushOperations.hpp"

namespace plimo {
namespace {

// Compared with syncError in the selections below, where 0 means that no refusal is recorded. Any
// other number keeps an object out of them.
const Value kNoSyncError(std::int64_t{0});
const Value kHasUpdates(true);

// Leaves out the ids already sent in this run.
Predicate notSent(const Predicate& predicate, const std::set<std::string>& sent) {
    // The first batch of a run has no ids to leave out and uses the predicate as it is. After "a"
    // and "b" were sent, it becomes predicate && !(id in [a, b]).
    if (sent.empty()) {
        return predicate;
    }
    std::vector<Value> ids(sent.begin(), sent.end());
    return predicate && !isIn("id", std::move(ids));
}

// Cut to whole microseconds: a reading of 1.2345678 s becomes 1.234567 s.
Date now() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

}  // namespace

// Takes the spaces in one go: unlike items and assets it passes no kBatchSize and records nothing
// in sentIDs().
std::vector<nlohmann::json> SpacePushOperation::prepareChanges(ObjectContext& context) {
    std::vector<nlohmann::json> elements;
    for (const auto& scope :
         Scope::query(equal("hasUpdates", kHasUpdates) && equal("syncError", kNoSyncError), {}, 0, &context)) {
        elements.push_back(scope->pushJSON());
    }
    return elements;
}

// The refusal is read from the ScopeKit and not from the version, so the fetch can filter on
// hasUpdates only and each version's kit is looked up afterwards. A version whose kit has
// syncError 0 is sent; one whose kit has another code, or is not found, loses its mark.
std::vector<nlohmann::json> KitPushOperation::prepareChanges(ObjectContext& context) {
    std::vector<nlohmann::json> elements;
    for (const auto& object :
         context.fetch(FetchRequest(std::string(KitVersion::entityName), equal("hasUpdates", kHasUpdates)))) {
        auto* version = dynamic_cast<KitVersion*>(object.get());
        if (version == nullptr) {
            continue;
        }
        const std::shared_ptr<ScopeKit> kit = ScopeKit::fetch(version->kitID(), version->scopeID(), &context);
        if (kit && kit->syncError() == 0) {
            elements.push_back(version->pushJSON());
        } else {
            // Never sent: its kit is gone or was refused. Stored with the next save.
            version->setHasUpdates(false);
        }
    }
    return elements;
}

// The elements carry the account's id as user_id, so without a live account nothing is selected.
std::vector<nlohmann::json> KitAccessPushOperation::prepareChanges(ObjectContext& context) {
    const std::optional<std::string> accountID = liveAccountID();
    if (!accountID) {
        return {};
    }
    std::vector<nlohmann::json> elements;
    // Pending access changes are recognised by accessUpdatedAt being set, not by hasUpdates or
    // syncError. A kit without a scope still goes out, with an empty space_id, and an unset use
    // version is sent as an explicit null.
    for (const auto& kit : ScopeKit::query(isNotNil("accessUpdatedAt"), {}, 0, &context)) {
        const std::shared_ptr<Scope> scope = kit->scope();
        const std::optional<std::int64_t> useVersion = kit->accessUseVersion();
        elements.push_back({{"kit_uuid", kit->kitID()},
                            {"user_id", *accountID},
                            {"space_id", scope ? scope->id() : std::string()},
                            {"status", kit->accessStatus()},
                            {"is_favorite", kit->accessIsFavorite()},
                            {"use_version", useVersion ? nlohmann::json(*useVersion) : nlohmann::json(nullptr)},
                            {"date_updated", secondsSince1970(kit->accessUpdatedAt().value_or(now()))}});
    }
    return elements;
}

std::vector<nlohmann::json> SectionPushOperation::prepareChanges(ObjectContext& context) {
    std::vector<nlohmann::json> elements;
    // The key path reaches through the section to its version: a section whose version has no
    // lastSync stays marked and is left for a later push.
    const Predicate pending =
        equal("hasUpdates", kHasUpdates) && equal("syncError", kNoSyncError) && isNotNil("version.lastSync");
    for (const auto& object : context.fetch(FetchRequest(std::string(Section::entityName), pending))) {
        if (const auto* section = dynamic_cast<const Section*>(object.get())) {
            elements.push_back(section->pushPayload());
        }
    }
    return elements;
}

std::vector<nlohmann::json> ItemPushOperation::prepareChanges(ObjectContext& context) {
    // An item with an asset also waits until that asset has a lastSync; an item without one
    // passes.
    const Predicate pending = equal("hasUpdates", kHasUpdates) && equal("syncError", kNoSyncError) &&
                              isNotNil("version.lastSync") && (isNil("asset") || isNotNil("asset.lastSync"));
    // The hold-back is part of the fetch, so the limit counts only sendable items.
    const Predicate sectionSynced = isNil("sectionID") || equal("sectionID", Value("")) || isNotNil("section.lastSync");
    // A deleted item goes out whatever the state of its section. For example, an item with
    // sectionID "s1" whose section has no lastSync is sent if its status is deleted and waits
    // otherwise; with a nil or empty sectionID it never waits for a section.
    const Predicate sendable = pending && (equal("status", Value(rawValue(TrashStatus::deleted))) || sectionSynced);
    // The flag is set before the query, so later batches skip the query even if the first found
    // nothing. One waiting item is fetched as a sample for the log, not as a count. Items waiting
    // for their asset are not reported, because pending already leaves them out.
    if (!reportedHeldBack_) {
        reportedHeldBack_ = true;
        const Predicate heldBack = pending && !equal("status", Value(rawValue(TrashStatus::deleted))) && !sectionSynced;
        const std::vector<std::shared_ptr<Item>> waiting = Item::query(heldBack, {}, 1, &context);
        if (!waiting.empty()) {
            log::error("Attempt to sync an item with an unsaved group",
                       nlohmann::json{{"item", waiting.front()->id()},
                                      {"section", waiting.front()->sectionID().value_or("None")}});
        }
    }
    std::vector<nlohmann::json> elements;
    for (const auto& item : Item::query(notSent(sendable, sentIDs()), {}, static_cast<int>(kBatchSize), &context)) {
        // The id is recorded on selection, before any answer. An item that is refused and keeps
        // its hasUpdates mark is therefore not picked again by the next batch of this run, which
        // could otherwise fetch the same items over and over.
        sentIDs().insert(item->id());
        elements.push_back(item->pushPayload());
    }
    return elements;
}

std::vector<nlohmann::json> AssetPushOperation::prepareChanges(ObjectContext& context) {
    // The asset needs at least one item in a version with a lastSync. With isFileNew true, an
    // asset of type "COLOR" is selected and one of another type is not.
    const Predicate pending = equal("hasUpdates", kHasUpdates) &&
                              (equal("isFileNew", Value(false)) || equal("type", Value("COLOR"))) &&
                              equal("syncError", kNoSyncError) && any("items", isNotNil("version.lastSync"));
    std::vector<nlohmann::json> elements;
    for (const auto& asset : Asset::query(notSent(pending, sentIDs()), {}, static_cast<int>(kBatchSize), &context)) {
        sentIDs().insert(asset->id());
        elements.push_back(asset->uploadInfo());
    }
    return elements;
}

}  // namespace plimo
