// The notification of one asset file's download status, "file_" + file key, with
// the user info "FileIDKey" (the file key), "ActionKey" ("download") and
// "StatusKey" (the status word), all texts, and for a failure "ReasonKey": why, in
// words for the user. The download task posts it; views of the asset observe the
// name of their own file. A plain value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Notify/NotificationCenter.hpp"

namespace plimo {

class AssetFileNotification {
public:
    enum class Status { pending, inProgress, failed, complete };

    // What happened to the file: so far only a change of its download status.
    class Action {
    public:
        static Action downloadStatusChanged(Status status) { return Action(status); }
        Status status() const { return status_; }
        bool operator==(const Action&) const = default;

    private:
        explicit Action(Status status) : status_(status) {}
        Status status_;
    };

    static constexpr std::string_view fileIDKey = "FileIDKey";
    static constexpr std::string_view actionKey = "ActionKey";
    static constexpr std::string_view statusKey = "StatusKey";
    static constexpr std::string_view reasonKey = "ReasonKey";

    // `reason`: why the download failed, for a failed status; empty otherwise.
    AssetFileNotification(std::string fileKey, Action action, std::string reason = {})
        : fileKey_(std::move(fileKey)), action_(action), reason_(std::move(reason)) {}

    // The value a received notification carries: none without a text "FileIDKey" or
    // without a "StatusKey" text that is one of the four words. "ActionKey" and the
    // notification's name are not read; a "ReasonKey" that is no text reads as none.
    static std::optional<AssetFileNotification> from(const Notification& notification);

    // "file_" + fileKey: the name of every notification of that file.
    static std::string name(std::string_view fileKey);

    const std::string& fileKey() const { return fileKey_; }
    Action action() const { return action_; }
    // Why the download failed, in words for the user; empty when it did not, or no
    // reason is known.
    const std::string& reason() const { return reason_; }

    // The notification that carries this value.
    Notification notification() const;

    bool operator==(const AssetFileNotification&) const = default;

private:
    std::string fileKey_;
    Action action_;
    std::string reason_;
};

// "pending", "inProgress", "failed", "complete".
std::string_view rawValue(AssetFileNotification::Status status);
std::optional<AssetFileNotification::Status> assetFileStatusFromRawValue(std::string_view rawValue);

}  // namespace plimo
