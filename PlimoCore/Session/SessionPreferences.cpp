// The session's preferences: the cache, its store rows, the display scale, the
// inspector flag and the main window's size for the usage statistics.
#include <algorithm>
#include <limits>
#include <mutex>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/NumberFormat.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

constexpr int kMinDisplayScale = 1;
constexpr int kMaxDisplayScale = 6;
constexpr int kDisplayScaleWithoutSession = 3;

// Written when a session opens for each key that has no stored row.
constexpr std::pair<PreferenceKey, const char*> kDefaults[] = {
    {PreferenceKey::screenshotDetection, "true"},
    {PreferenceKey::screenshotImportMethod, "ask"},
    {PreferenceKey::screenshotDeleteOriginals, "true"},
    {PreferenceKey::displayScale, "1"},
    {PreferenceKey::smartDrag, "true"},
};

// Held for the whole process and not per session: it has no preference row, so it starts as false
// at each launch.
std::atomic<bool> inspectorHiddenFlag{false};

std::mutex windowSizeMutex;
Session::MainWindowSizeProvider& windowSizeProvider() {  // Requires: windowSizeMutex held
    static Session::MainWindowSizeProvider provider;
    return provider;
}

std::shared_ptr<Meta> insertPreferenceRow(ObjectContext& main, PreferenceKey key, std::string_view value) {
    auto row = main.insertNewObject<Meta>(Meta::entityName);
    if (row) {
        row->setKey(rawValue(key));
        row->setGroup(rawValue(MetaGroup::Preferences));
        row->setValue(value);
    }
    return row;
}

}  // namespace

// Reads the trimmed text as a JSON string through JSON::intValue(). The 64-bit result is clamped
// before the cast, so a value of 3000000000 gives 2147483647 and does not wrap to a negative
// number.
int Session::integerValue(std::string_view text) {
    const nlohmann::json number(std::string(trimmingWhitespaceAndNewlines(text)));
    const std::int64_t value = JSON(number).intValue();
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Session::loadPreferences() {
    const std::shared_ptr<ObjectContext> main = mainMOC();
    // One fetch gives both the cache and which keys are stored. Where two rows share
    // a key, the cache keeps the one that Meta::set() writes.
    std::map<PreferenceKey, std::shared_ptr<Meta>> rows;
    // A row whose key has no PreferenceKey is skipped: it stays in the store but reaches neither
    // the cache nor preferenceRows_.
    for (auto& [text, row] : Meta::rowsForGroup(MetaGroup::Preferences, main.get())) {
        if (const std::optional<PreferenceKey> key = preferenceKeyFromRawValue(text)) {
            rows[*key] = std::move(row);
        }
    }
    for (const auto& [key, value] : kDefaults) {
        // A stored value wins over its default: a displayScale row holding "4" stays, and "1" is
        // written only when there is no such row. If the insertion fails, the key is missing from
        // the cache too.
        if (!rows.contains(key)) {
            if (auto row = insertPreferenceRow(*main, key, value)) {
                rows[key] = std::move(row);
            }
        }
    }
    std::map<PreferenceKey, std::string> values;
    for (const auto& [key, row] : rows) {
        values[key] = row->value();
    }
    // The rows are used without a lock, unlike the cache below. The cache holds copies of their
    // text, so other threads can read preferences without touching the main context's objects.
    preferenceRows_ = std::move(rows);
    const MutexLock lock(preferencesMutex_);
    preferences_ = std::move(values);
}

std::optional<std::string> Session::preference(PreferenceKey key) const {
    const MutexLock lock(preferencesMutex_);
    const auto found = preferences_.find(key);
    if (found == preferences_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The cache changes first, because the row is later written from it. The lock must end before
// writePreferenceRow(): on the main thread that call runs straight through to preference(), which
// takes the same mutex.
void Session::set(std::string_view preference, PreferenceKey key) {
    {
        const MutexLock lock(preferencesMutex_);
        preferences_[key] = std::string(preference);
    }
    writePreferenceRow(key);
}

// With the key gone from the cache, applyPreferenceRow() finds no value and deletes the row. A key
// listed in kDefaults gets its default again when loadPreferences() next finds no row for it.
void Session::removePreference(PreferenceKey key) {
    {
        const MutexLock lock(preferencesMutex_);
        preferences_.erase(key);
    }
    writePreferenceRow(key);
}

void Session::writePreferenceRow(PreferenceKey key) {
    if (isMainThread()) {
        applyPreferenceRow(key);
        return;
    }
    DispatchQueue::main().async([weak = weak_from_this(), key] {
        if (const auto self = weak.lock()) {
            self->applyPreferenceRow(key);
        }
    });
}

// Requires the main thread, since it changes the main context and the unlocked preferenceRows_. If
// another thread sets "2" and then "4" before the posted blocks run, both blocks write "4".
void Session::applyPreferenceRow(PreferenceKey key) {
    const std::shared_ptr<ObjectContext> main = mainMOC();
    if (!main || !valid()) {
        return;
    }
    // The row takes the cache's value as it is now, not as it was when the change
    // was posted: changes from several threads end with the row matching the cache.
    const std::optional<std::string> value = preference(key);
    auto row = preferenceRows_.find(key);
    // A remembered row may have been deleted or have lost its context since. It is forgotten here,
    // so that a present value goes into a new row and a removal has nothing left to delete.
    if (row != preferenceRows_.end() && (row->second->isDeleted() || row->second->managedObjectContext() == nullptr)) {
        preferenceRows_.erase(row);
        row = preferenceRows_.end();
    }
    if (!value) {
        if (row != preferenceRows_.end()) {
            main->deleteObject(*row->second);
            preferenceRows_.erase(row);
        }
        return;
    }
    if (row != preferenceRows_.end()) {
        row->second->setValue(*value);
    } else if (auto inserted = insertPreferenceRow(*main, key, *value)) {
        preferenceRows_[key] = std::move(inserted);
    }
}

int Session::preferredDisplayScale() {
    const std::shared_ptr<Session> session = current();
    return session ? session->displayScale() : kDisplayScaleWithoutSession;
}

// The stored text is parsed once and the number kept in preferredDisplayScale_. The clamp comes at
// each return, so a missing row counts as 0 and gives 1, and a stored "9" gives 6.
int Session::displayScale() const {
    const MutexLock lock(preferencesMutex_);
    if (!preferredDisplayScale_) {
        const auto stored = preferences_.find(PreferenceKey::displayScale);
        preferredDisplayScale_ = stored == preferences_.end() ? 0 : integerValue(stored->second);
    }
    return std::clamp(*preferredDisplayScale_, kMinDisplayScale, kMaxDisplayScale);
}

void Session::setPreferredDisplayScale(int scale) {
    const std::shared_ptr<Session> session = current();
    if (!session) {
        return;
    }
    const int clamped = std::clamp(scale, kMinDisplayScale, kMaxDisplayScale);
    {
        // The remembered number has to be replaced here, as displayScale() does not go back to the
        // text once it is filled. The inner block frees the mutex before set() locks it again.
        const MutexLock lock(session->preferencesMutex_);
        session->preferredDisplayScale_ = clamped;
    }
    session->set(std::to_string(clamped), PreferenceKey::displayScale);
}

bool Session::inspectorHidden() { return inspectorHiddenFlag.load(); }

void Session::setInspectorHidden(bool hidden) { inspectorHiddenFlag.store(hidden); }

void Session::setMainWindowSizeProvider(MainWindowSizeProvider provider) {
    const std::lock_guard lock(windowSizeMutex);
    windowSizeProvider() = std::move(provider);
}

void Session::addMainWindowSize(nlohmann::json& preferences) {
    MainWindowSizeProvider provider;
    {
        // The provider is copied under the lock and called after it, so it may take its time or
        // even call setMainWindowSizeProvider() without blocking on this mutex. Without a provider
        // or a size, "window_size" is not touched.
        const std::lock_guard lock(windowSizeMutex);
        provider = windowSizeProvider();
    }
    const auto size = provider ? provider() : std::nullopt;
    if (size) {
        preferences["window_size"] = formatShortest(size->first) + "x" + formatShortest(size->second);
    }
}

}  // namespace plimo
