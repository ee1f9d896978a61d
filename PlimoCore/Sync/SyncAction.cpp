/*
 * Maps the sync actions to their texts through constant tables and takes the object list out of a
 * route's answer. The tables are separate, so a new action needs an entry in each of them and a
 * larger size. The caller pairs resultKey() with objects() to read an answer.
 */
#include "PlimoCore/Sync/SyncAction.hpp"

#include <algorithm>
#include <string>

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

// Also read backwards by syncActionFromRawValue(), so each path must stay unique.
constexpr RawValueTable<SyncAction, 7> kRoutes({{
    {SyncAction::spaces, "/v4/sync/spaces"},
    {SyncAction::spaceMembers, "/v4/sync/spaces/members"},
    {SyncAction::kits, "/v4/sync/kits"},
    {SyncAction::kitMembers, "/v4/sync/kits/members"},
    {SyncAction::sections, "/v4/sync/sections"},
    {SyncAction::items, "/v4/sync/items"},
    {SyncAction::assets, "/v4/sync/assets"},
}});

// "members" stands for two actions, so a key alone does not tell the action.
constexpr RawValueTable<SyncAction, 7> kResultKeys({{
    {SyncAction::spaces, "spaces"},
    {SyncAction::spaceMembers, "members"},
    {SyncAction::kits, "kits"},
    {SyncAction::kitMembers, "members"},
    {SyncAction::sections, "sections"},
    {SyncAction::items, "items"},
    {SyncAction::assets, "assets"},
}});

constexpr RawValueTable<SyncAction, 7> kNames({{
    {SyncAction::spaces, "spaces"},
    {SyncAction::spaceMembers, "spaceMembers"},
    {SyncAction::kits, "kits"},
    {SyncAction::kitMembers, "kitMembers"},
    {SyncAction::sections, "sections"},
    {SyncAction::items, "items"},
    {SyncAction::assets, "assets"},
}});

}  // namespace

std::string_view rawValue(SyncAction action) { return kRoutes.rawValue(action); }

std::optional<SyncAction> syncActionFromRawValue(std::string_view rawValue) { return kRoutes.value(rawValue); }

std::string_view resultKey(SyncAction action) { return kResultKeys.rawValue(action); }

std::string_view name(SyncAction action) { return kNames.rawValue(action); }

// The returned reference points into result, which must outlive its use.
const nlohmann::json& objects(const Result<nlohmann::json>& result, std::string_view key) {
    if (const SyncError* error = result.error()) {
        throw SyncErrorException(*error);
    }
    const nlohmann::json& answer = *result.value();
    if (answer.is_object()) {
        const auto found = answer.find(key);
        // An empty list passes, since all_of holds for no entries. One wrong entry rejects the
        // whole list: [{"id": 1}, 5] ends in the error below, with the same "missing" message as
        // an absent key.
        if (found != answer.end() && found->is_array() &&
            std::all_of(found->begin(), found->end(), [](const nlohmann::json& entry) { return entry.is_object(); })) {
            return *found;
        }
    }
    throw SyncErrorException(
        SyncError(SyncError::Code::serverError, "Key " + std::string(key) + " missing from response"));
}

}  // namespace plimo
