// The groups and keys of the key/value store ("Meta" rows). Every enumeration reads
// back from its stored word exactly (case-sensitive) and gives none for any other
// text; the stored words do not always follow the case names ("grid_column_count").
#pragma once

#include <optional>
#include <string_view>

namespace plimo {

// DataFixes: one row per data fix, keyed by its command, holding the build that
// last ran it on this store.
enum class MetaGroup { Preferences, SyncToken, AppUsage, Notifications, AppState, DataFixes };

enum class PreferenceKey {
    displayScale,                // "grid_column_count"
    smartDrag,                   // "smart_drag"
    deleteOriginals,             // "auto_delete_import_files"
    terminateWithChanges,        // "terminate_with_changes"
    _screenshotAutoImportGroup,  // "screenshot_auto_import_group"
    screenshotAutoImportKit,     // "screenshot_auto_import_kit"
    screenshotImportMethod,      // "screenshot_import_method"
    screenshotDetection,         // "screenshot_detection"
    screenshotDeleteOriginals,   // "screenshot_delete_originals"
    appleLanguageColor,          // "apple_color_language"
    webLanguageColor,            // "web_color_language"
};

enum class SyncTokenKey { spaces, spaceMembers, kits, kitMembers };

// PendingDataFixes: the data fixes still to run in the background, one command a line.
enum class AppUsageKey { AppVersion, PendingDataFixes };

std::string_view rawValue(MetaGroup group);
std::optional<MetaGroup> metaGroupFromRawValue(std::string_view rawValue);
std::string_view rawValue(PreferenceKey key);
std::optional<PreferenceKey> preferenceKeyFromRawValue(std::string_view rawValue);
std::string_view rawValue(SyncTokenKey key);
std::optional<SyncTokenKey> syncTokenKeyFromRawValue(std::string_view rawValue);
std::string_view rawValue(AppUsageKey key);
std::optional<AppUsageKey> appUsageKeyFromRawValue(std::string_view rawValue);

// Any of the key kinds, as the store operations take it: the key's text.
class MetaKey {
public:
    MetaKey(PreferenceKey key) : text_(rawValue(key)) {}  // NOLINT: implicit by design
    MetaKey(SyncTokenKey key) : text_(rawValue(key)) {}   // NOLINT
    MetaKey(AppUsageKey key) : text_(rawValue(key)) {}    // NOLINT
    // A key of a group whose keys are not an enumeration (the data fixes' commands).
    // The text must outlive the key.
    static MetaKey named(std::string_view text) { return MetaKey(text); }

    std::string_view text() const { return text_; }

private:
    explicit MetaKey(std::string_view text) : text_(text) {}

    std::string_view text_;
};

}  // namespace plimo
