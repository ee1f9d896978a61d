/*
 * Ties the group and key enumerations to the words stored in Meta rows, with one table per
 * enumeration serving both directions. The MetaKey constructors take their text from the
 * rawValue() overloads here, and Meta's fetches compare stored rows with that text. Enumerators
 * can therefore be renamed freely, but changing a word makes rows already saved under the old one
 * unreachable.
 */
#include "PlimoCore/Models/General/MetaKey.hpp"

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

// A group's word is half of a row's identity: Meta looks up a row by group and key together.
constexpr RawValueTable<MetaGroup, 6> groups({{
    {MetaGroup::Preferences, "Preferences"},
    {MetaGroup::SyncToken, "SyncToken"},
    {MetaGroup::AppUsage, "AppUsage"},
    {MetaGroup::Notifications, "Notifications"},
    {MetaGroup::AppState, "AppState"},
    {MetaGroup::DataFixes, "DataFixes"},
}});

constexpr RawValueTable<PreferenceKey, 11> preferenceKeys({{
    {PreferenceKey::displayScale, "grid_column_count"},
    {PreferenceKey::smartDrag, "smart_drag"},
    {PreferenceKey::deleteOriginals, "auto_delete_import_files"},
    {PreferenceKey::terminateWithChanges, "terminate_with_changes"},
    {PreferenceKey::_screenshotAutoImportGroup, "screenshot_auto_import_group"},
    {PreferenceKey::screenshotAutoImportKit, "screenshot_auto_import_kit"},
    {PreferenceKey::screenshotImportMethod, "screenshot_import_method"},
    {PreferenceKey::screenshotDetection, "screenshot_detection"},
    {PreferenceKey::screenshotDeleteOriginals, "screenshot_delete_originals"},
    {PreferenceKey::appleLanguageColor, "apple_color_language"},
    {PreferenceKey::webLanguageColor, "web_color_language"},
}});

// The words say scope for spaces and project for kits, and kitMembers is stored with "permission",
// so search stored data by these words rather than by the enumerator names.
constexpr RawValueTable<SyncTokenKey, 4> syncTokenKeys({{
    {SyncTokenKey::spaces, "scope_sync_token"},
    {SyncTokenKey::spaceMembers, "scope_member_sync_token"},
    {SyncTokenKey::kits, "project_sync_token"},
    {SyncTokenKey::kitMembers, "project_permission_sync_token"},
}});

// A MetaKey made from one of these keeps only the word, not its group, so the caller must name the
// group too.
constexpr RawValueTable<AppUsageKey, 2> appUsageKeys(std::array<RawValueTable<AppUsageKey, 2>::Entry, 2>{{
    {AppUsageKey::AppVersion, "app_version"},
    {AppUsageKey::PendingDataFixes, "pending_data_fixes"},
}});

}  // namespace

std::string_view rawValue(MetaGroup group) { return groups.rawValue(group); }
std::optional<MetaGroup> metaGroupFromRawValue(std::string_view rawValue) { return groups.value(rawValue); }
std::string_view rawValue(PreferenceKey key) { return preferenceKeys.rawValue(key); }
// Takes the stored word, not the enumerator's name: "grid_column_count" gives displayScale, while
// "displayScale" gives none.
std::optional<PreferenceKey> preferenceKeyFromRawValue(std::string_view rawValue) {
    return preferenceKeys.value(rawValue);
}
std::string_view rawValue(SyncTokenKey key) { return syncTokenKeys.rawValue(key); }
std::optional<SyncTokenKey> syncTokenKeyFromRawValue(std::string_view rawValue) {
    return syncTokenKeys.value(rawValue);
}
std::string_view rawValue(AppUsageKey key) { return appUsageKeys.rawValue(key); }
std::optional<AppUsageKey> appUsageKeyFromRawValue(std::string_view rawValue) { return appUsageKeys.value(rawValue); }

}  // namespace plimo
