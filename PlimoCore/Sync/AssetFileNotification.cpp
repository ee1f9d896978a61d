/*
 * Turns the download status of an asset file into a notification and reads it back. Both
 * directions use one table of status words, so what notification() writes, from() can read.
 * Reading is strict about the file key and status but lenient about the reason.
 */
#include "PlimoCore/Sync/AssetFileNotification.hpp"

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

using Status = AssetFileNotification::Status;

// A new status needs its own row here and a larger table size.
constexpr RawValueTable<Status, 4> kStatuses({{
    {Status::pending, "pending"},
    {Status::inProgress, "inProgress"},
    {Status::failed, "failed"},
    {Status::complete, "complete"},
}});

}  // namespace

std::string_view rawValue(AssetFileNotification::Status status) { return kStatuses.rawValue(status); }

std::optional<AssetFileNotification::Status> assetFileStatusFromRawValue(std::string_view rawValue) {
    return kStatuses.value(rawValue);
}

std::string AssetFileNotification::name(std::string_view fileKey) { return "file_" + std::string(fileKey); }

Notification AssetFileNotification::notification() const {
    Notification made{name(fileKey_),
                      {{std::string(fileIDKey), fileKey_},
                       {std::string(actionKey), std::string("download")},
                       {std::string(statusKey), std::string(rawValue(action_.status()))}}};
    // The reason key is left out when empty; from() turns its absence back into an empty string,
    // so the value survives the round trip.
    if (!reason_.empty()) {
        made.userInfo.emplace(std::string(reasonKey), reason_);
    }
    return made;
}

std::optional<AssetFileNotification> AssetFileNotification::from(const Notification& notification) {
    const auto* fileKey = notification.info<std::string>(std::string(fileIDKey));
    const auto* status = notification.info<std::string>(std::string(statusKey));
    if (fileKey == nullptr || status == nullptr) {
        return std::nullopt;
    }
    // An unknown word gives no value at all, not a default status.
    const std::optional<Status> known = assetFileStatusFromRawValue(*status);
    if (!known) {
        return std::nullopt;
    }
    const auto* reason = notification.info<std::string>(std::string(reasonKey));
    return AssetFileNotification(*fileKey, Action::downloadStatusChanged(*known), reason ? *reason : std::string());
}

}  // namespace plimo
