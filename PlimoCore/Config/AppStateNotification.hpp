// Names and user-info keys of the application-state notifications, posted on the
// default notification centre (NotificationCenter::defaultCenter()). The texts are
// what observers match on and must not change.
#pragma once

namespace plimo::AppStateNotification {

namespace Name {
// The session's in-app notices changed (no user info). Posted on the main thread.
inline constexpr const char* notificationsDidChange = "AppSateNotificationsDidChange";
// A session opened or closed, or the configuration or account refresh reported an
// error (under InfoKey::error).
inline constexpr const char* statusDidChange = "SessionStatusDidChange";
// Objects from the design-tool plug-in were added (AlertKey values).
inline constexpr const char* alertNotification = "SessionAlertNotification";
}  // namespace Name

namespace InfoKey {
inline constexpr const char* didLogout = "DidLogout";
inline constexpr const char* error = "AppError";
}  // namespace InfoKey

namespace AlertKey {
inline constexpr const char* appLink = "AppLink";
inline constexpr const char* title = "Title";
inline constexpr const char* message = "Message";
}  // namespace AlertKey

}  // namespace plimo::AppStateNotification
