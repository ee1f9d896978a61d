// The lifecycle words of synced content and of memberships. Stored as their raw
// texts ("active", "deleted", "trashed"; "active", "revoked"); read back with the
// FromRawValue functions, which give none for any other text (also "TRASHED").
#pragma once

#include <optional>
#include <string_view>

namespace plimo {

enum class TrashStatus { active, deleted, trashed };

std::string_view rawValue(TrashStatus status);
std::optional<TrashStatus> trashStatusFromRawValue(std::string_view rawValue);
// Still shown somewhere: active, or trashed among the recently deleted.
bool viewable(TrashStatus status);
// Whether the status word `incoming` would take back the deletion that `local`
// records: "active" over "trashed" or "deleted", "trashed" over "deleted". Other
// words take back nothing.
bool takesBackDeletion(std::string_view local, std::string_view incoming);

enum class JoinStatus { active, revoked };

std::string_view rawValue(JoinStatus status);
std::optional<JoinStatus> joinStatusFromRawValue(std::string_view rawValue);
bool isAccessible(JoinStatus status);

}  // namespace plimo
