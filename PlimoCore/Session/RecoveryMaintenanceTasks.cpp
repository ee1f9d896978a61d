/*
 * Clears, reports or renumbers the sync errors stored in the "syncError" value of kits, sections,
 * items and assets, where 0 means no error. The tasks take the session's context for the calling
 * thread, fetch the matching objects by kind and then work on the lists. Changes are only set on
 * the objects in that context: nothing is saved here, and the save is the one Session::runAction()
 * makes after a task. So a task must run where that context may be used, on the main thread or in
 * a block of the background context.
 */
#include "PlimoCore/Session/RecoveryMaintenanceTasks.hpp"

#include <array>

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

// The objects with recorded errors, by kind.
struct Recovered {
    Objects kits, sections, items, assets;
};

// A fetch that throws is logged and counts as no objects, so one failing kind leaves the others to
// be handled and shows up as 0 in the totals.
Objects fetchAll(ObjectContext& context, std::string_view entity, const Predicate& predicate) {
    try {
        return context.fetch(FetchRequest(std::string(entity), predicate));
    } catch (const std::exception& error) {
        log::error(std::string("Fetch err: ") + error.what());
        return {};
    }
}

// The lists are assigned by position, in the order of Recovered's members. All four have the same
// type, so reordering the fields without these calls would still compile and report sections as
// items, say.
Recovered fetchRecovered(ObjectContext& context, const Predicate& predicate) {
    return {fetchAll(context, ScopeKit::entityName, predicate), fetchAll(context, Section::entityName, predicate),
            fetchAll(context, Item::entityName, predicate), fetchAll(context, Asset::entityName, predicate)};
}

// The kit's records with an error and the erroneous content of its draft; none
// when the kit has no draft here.
std::optional<Recovered> fetchKit(ObjectContext& context, const std::string& kitID) {
    const std::shared_ptr<KitVersion> draft = KitVersion::fetch(kitID, 0, &context);
    if (!draft) {
        return std::nullopt;
    }
    // The 0 is typed as a 64-bit integer, as are the values that the tasks below write.
    const Predicate failed = notEqual("syncError", Value(std::int64_t{0}));
    // Matching on the draft's object id keeps sections and items of the kit's other versions out
    // of the result.
    const Predicate inDraft = equal("version", draft->objectID()) && failed;
    // The kit's own record is matched by "kitID", since it belongs to no version. The list may be
    // empty while sections or items have errors. Assets start empty and are filled from the items
    // below.
    Recovered found{fetchAll(context, ScopeKit::entityName, equal("kitID", kitID) && failed),
                    fetchAll(context, Section::entityName, inDraft),
                    fetchAll(context, Item::entityName, inDraft),
                    {}};
    // An asset placed by several of these items is listed once per item.
    for (const auto& object : found.items) {
        if (const auto item = std::dynamic_pointer_cast<Item>(object)) {
            // The asset is taken whatever its own "syncError" is. One placed only by items without
            // an error is not reached from here.
            if (std::shared_ptr<Asset> asset = item->asset()) {
                found.assets.push_back(std::move(asset));
            }
        }
    }
    return found;
}

}  // namespace

void RecoveryReset::perform(Session& session, const DebugAction::Params& params, const DebugAction::Logger& logger) {
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    if (!context) {
        return;
    }
    Recovered found;
    // The first option present wins: with both "kit" and "code", the code is ignored. Of "all"
    // only the presence counts, not its value.
    if (const auto kit = params.find("kit"); kit != params.end()) {
        std::optional<Recovered> ofKit = fetchKit(*context, kit->second);
        // No draft differs from a draft without errors: the first ends here with a line in the
        // log, the second goes on and reports zeros.
        if (!ofKit) {
            log::error("Kit not found");
            return;
        }
        found = std::move(*ofKit);
    } else if (const std::optional<double> code = DebugAction::numberParam(params, "code")) {
        found = fetchRecovered(*context, equal("syncError", Value(*code)));
    } else if (params.contains("all")) {
        found = fetchRecovered(*context, notEqual("syncError", Value(std::int64_t{0})));
    } else {
        logger("Invalid options. provide a kit, code, or all");
        return;
    }
    for (const Objects* objects : {&found.kits, &found.sections, &found.items, &found.assets}) {
        for (const auto& object : *objects) {
            // With 0 the object no longer matches the "not 0" fetches, so a later recovery.log
            // leaves it out. An asset listed twice is simply set twice.
            object->setValue("syncError", std::int64_t{0});
        }
    }
    // The counts are list sizes: two failed items of a kit that share one asset report 2 items and
    // 2 assets.
    logger("Ran recovery reset: " + std::to_string(found.kits.size()) + " kits, " +
           std::to_string(found.sections.size()) + " sections " + std::to_string(found.items.size()) + " items " +
           std::to_string(found.assets.size()) + " assets were reset");
}

void LogRecovery::perform(Session& session, const DebugAction::Params&, const DebugAction::Logger& logger) {
    logger("Logging recovered content");
    const std::shared_ptr<ObjectContext> context = session.currentMOC();
    // Without a store the lists stay empty: four zero counts are still reported and the loop below
    // writes nothing.
    const Recovered found =
        context ? fetchRecovered(*context, notEqual("syncError", Value(std::int64_t{0}))) : Recovered{};
    logger("Recovered kits: " + std::to_string(found.kits.size()));
    logger("Recovered sections: " + std::to_string(found.sections.size()));
    logger("Recovered items: " + std::to_string(found.items.size()));
    logger("Recovered assets: " + std::to_string(found.assets.size()));
    // The log may leave the machine with a report: rows by key and error only,
    // never names, notes or tokens.
    for (const Objects* objects : {&found.kits, &found.sections, &found.items, &found.assets}) {
        for (const auto& object : *objects) {
            const Value value = object->value("syncError");
            // Null when the value holds no integer; the row is then logged with 0.
            const std::int64_t* error = value.integer();
            log::info(object->entity().name() + " " + std::to_string(object->objectID().key()) +
                      " syncError: " + std::to_string(error != nullptr ? *error : 0));
        }
    }
    logger("Logged recovery data, please send the report.");
}

void UpdatePermissionDeniedErrorCode::perform(Session& session, const DebugAction::Params&,
                                              const DebugAction::Logger& logger) {
    if (const std::shared_ptr<ObjectContext> context = session.currentMOC()) {
        const Predicate old = isIn("syncError", {Value(std::int64_t{4100}), Value(std::int64_t{4200})});
        for (const std::string_view entity :
             {ScopeKit::entityName, Section::entityName, Asset::entityName, Item::entityName}) {
            // The fetch is complete before the first change, so rewriting the value it selected on
            // cannot disturb the loop. A 4100 becomes 403, which the predicate no longer matches,
            // so a second run changes nothing more.
            for (const auto& object : fetchAll(*context, entity, old)) {
                object->setValue("syncError", std::int64_t{403});
            }
        }
    }
    // Reported also when there was no context or nothing matched.
    logger("Updated permission error codes");
}

}  // namespace plimo
