/*
 * Assembles a JSON snapshot of the app, its use and its sync health for one session. people()
 * fills in the app and platform fields, then adds one nested object from each helper. The figures
 * in those objects are mostly row counts on the caller's object context, while the preferences
 * come from the session. Nothing is written to the store.
 */
#include "PlimoCore/Session/UsageReport.hpp"

#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Config/DeviceInfo.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

const Value kZero(std::int64_t{0});
const Value kYes(true);
const Value kActive("active");

// Without a predicate this counts all rows of the type, which is what dbStats() relies on.
template <typename T>
std::size_t counted(ObjectContext& context, const std::optional<Predicate>& predicate = std::nullopt) {
    return PMObject::count<T>(predicate, &context);
}

nlohmann::json usage(ObjectContext& context) {
    // Sorting by date with a limit of one lets the store find the latest use without loading all
    // used items.
    const auto lastUsed = PMObject::_query<Item>(isNotNil("lastUsed"), {{"lastUsed", false}}, 1, &context);
    double lastUsedSeconds = 0;
    if (!lastUsed.empty() && lastUsed.front()->lastUsed()) {
        // The conversion to double keeps fractions, so 1500000 microseconds become 1.5. With no
        // used item the value stays 0.
        lastUsedSeconds = std::chrono::duration<double>(lastUsed.front()->lastUsed()->time_since_epoch()).count();
    }
    // A braced list becomes a JSON object only while each element is a pair that starts with a
    // string; one element of another shape would turn the whole list into an array. Note that
    // "assets_used" counts items, so an asset placed by two used items counts twice.
    return {
        {"kits_active", counted<ScopeKit>(context, equal("accessStatus", kActive) && equal("status", kActive))},
        {"kits_used", counted<ScopeKit>(context, isNotNil("lastUsed") && equal("accessStatus", kActive))},
        {"installed_versions", counted<KitVersion>(context, equal("installStatus", Value("synced")))},
        {"asset_used_last", lastUsedSeconds},
        {"assets_used", counted<Item>(context, isNotNil("lastUsed"))},
    };
}

nlohmann::json recovery(ObjectContext& context) {
    const Predicate failed = greater("syncError", kZero);
    // Sections, assets and items count only if they failed before their first successful sync.
    // Kits use `failed` alone, so a kit that synced once and failed later is still included.
    const Predicate neverSynced = isNil("lastSync") && failed;
    return {
        {"kits", counted<ScopeKit>(context, failed)},
        {"sections", counted<Section>(context, neverSynced)},
        {"assets", counted<Asset>(context, neverSynced)},
        {"items", counted<Item>(context, neverSynced)},
    };
}

nlohmann::json preferences(const Session& session) {
    // Compares the stored text exactly, so "smart_drag" is true only for "true" and
    // "screenshot_import" only for "ask"; other text gives false.
    const auto is = [&](PreferenceKey key, std::string_view value) { return session.preference(key) == value; };
    return {
        {"smart_drag", is(PreferenceKey::smartDrag, "true")},
        {"screenshot_import", is(PreferenceKey::screenshotImportMethod, "ask")},
        {"screenshot_detection", is(PreferenceKey::screenshotDetection, "true")},
        {"display_scale", session.displayScale()},
        {"inspector", Session::inspectorHidden()},
    };
}

nlohmann::json syncStatus(ObjectContext& context) {
    // An item waits for a push only if it is in the draft of an active version and neither it nor
    // its asset has an error. Failed ones are left out here.
    const Predicate draftContent = equal("versionNumber", kZero) && equal("version.status", kActive) &&
                                   equal("syncError", kZero) && equal("asset.syncError", kZero);
    // Assets with a source id are not counted as waiting. As with items, `lastSync` separates new
    // from updated, so no row falls in both counts.
    const Predicate localAsset = isNil("sourceID") && equal("syncError", kZero);
    return {
        {"new_kits", counted<KitVersion>(context, equal("versionNumber", kZero) && equal("hasUpdates", kYes))},
        {"new_sections", counted<Section>(context, equal("hasUpdates", kYes) && isNotNil("version.lastSync") &&
                                                       equal("syncError", kZero))},
        {"new_items", counted<Item>(context, isNil("lastSync") && draftContent)},
        {"updated_items", counted<Item>(context, equal("hasUpdates", kYes) && isNotNil("lastSync") && draftContent)},
        {"updated_assets", counted<Asset>(context, equal("hasUpdates", kYes) && isNotNil("lastSync") && localAsset)},
        {"new_assets", counted<Asset>(context, isNil("lastSync") && localAsset)},
    };
}

nlohmann::json dbStats(ObjectContext& context) {
    return {
        {"kits", counted<ScopeKit>(context)},    {"versions", counted<KitVersion>(context)},
        {"sections", counted<Section>(context)}, {"assets", counted<Asset>(context)},
        {"items", counted<Item>(context)},       {"kit_members", counted<KitMember>(context)},
        {"spaces", counted<Scope>(context)},     {"space_members", counted<ScopeMember>(context)},
        {"accounts", counted<Account>(context)},
    };
}

}  // namespace

nlohmann::json UsageReport::people(const Session& session, ObjectContext& context) {
    // The configuration must be installed before this call, since current() stops the program
    // otherwise.
    const std::shared_ptr<const Config> config = Config::current();
    // "version" carries the build number, not the version string that error reports use.
    nlohmann::json people = {
        {"bundle_id", config->host().bundleID},
        {"version", config->host().buildNumber},
        {"platform", DeviceInfo::platformDescription()},
    };
    // The key is left out, not set to null, when no space was used or the last used one has never
    // synced.
    if (const std::shared_ptr<Scope> space = Scope::lastUsedScope(&context); space && space->lastSync()) {
        people["current_space"] = space->id();
    }
    people["usage"] = usage(context);
    people["recovery"] = recovery(context);
    people["preferences"] = preferences(session);
    people["sync_status"] = syncStatus(context);
    people["db_stats"] = dbStats(context);
    return people;
}

}  // namespace plimo
