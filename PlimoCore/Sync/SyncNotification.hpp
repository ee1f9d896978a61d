// The names and keys of the sync notifications that the framework posts in-process
// through the default NotificationCenter, on the poster's thread:
// - "SyncNotificationStatusDidChange" (no user info), when the session's record
//   of the last sync error flips between empty and holding an error;
// - "sync_<kit id>_<version>", with "SyncNotificationStatusKey" → "syncing",
//   "done" or "error", as a kit version's content sync goes; with "error" also
//   "SyncNotificationErrorKey" → the failure's message and
//   "SyncNotificationErrorCodeKey" → its SyncError::Code;
// - "SyncNotificationPullDidFinish", with "SyncNotificationStatusKey" → "done" or
//   "error", when a pull of the session completed or failed (not when cancelled);
// - "SyncNotificationSendDidFinish", with the same key, when a push or a file
//   upload of the session completed or failed (not when cancelled).
// Observers that touch views move to the main thread themselves. Constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plimo {

struct SyncNotification {
    static constexpr std::string_view errorStatusName = "SyncNotificationStatusDidChange";
    static constexpr std::string_view statusKey = "SyncNotificationStatusKey";
    static constexpr std::string_view errorKey = "SyncNotificationErrorKey";
    static constexpr std::string_view errorCodeKey = "SyncNotificationErrorCodeKey";
    static constexpr std::string_view pullDidFinishName = "SyncNotificationPullDidFinish";
    static constexpr std::string_view sendDidFinishName = "SyncNotificationSendDidFinish";

    // "sync_" + kitID + "_" + the version number in decimal.
    static std::string kitSyncStatus(std::string_view kitID, std::int64_t version);
};

}  // namespace plimo
