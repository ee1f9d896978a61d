// The content sync of one kit version: pages the version's sections, then its
// items, from the tokens stored on the version, applying and saving each page on
// the session's background context, and posts the version's sync status
// ("syncing", then "done" or "error") under SyncNotification::kitSyncStatus().
//
// The tokens are written back to the version at every end: on success a numbered
// version's tokens become "synced" (its content is complete and never asked for
// again) and the version is marked installed; on failure or cancellation the
// tokens of the pages applied so far stay, so the next operation resumes there.
// The draft (version 0) keeps the service's tokens and is always marked installed.
// The tokens are touched only on the background context's queue.
//
// Made with std::make_shared; cancel() from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Sync/PageEnd.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"

namespace plimo {

class KitVersion;

class KitSyncOperation : public SyncTask {
public:
    // One kit version. Equal when both the kit ids and the numbers are.
    struct VersionRef {
        std::string kitID;
        std::int64_t version = 0;
        bool operator==(const VersionRef&) const = default;
    };

    using Completion = std::function<void(std::optional<SyncError>)>;

    // The operation "Kit <kit id>" for `ref`.
    KitSyncOperation(VersionRef ref, const std::shared_ptr<Session>& session);

    const VersionRef& versionRef() const { return ref_; }

    // Page the sections (the items) to the end, then call `completion` once, with
    // the error that stopped it or none. Requires: the background context's queue.
    void pullSections(Completion completion);
    void pullItems(Completion completion);
    // Keep a page's "token"; whether another page follows.
    bool hasMoreSections(const nlohmann::json& result);
    bool hasMoreItems(const nlohmann::json& result);

    // Writes the tokens back to the version (later, on the background context) and
    // marks it installed when it is the draft or `synced`.
    void saveTokens(bool synced);
    // Posts `status` under the version's sync status name, with the message and code
    // of `error` (when given) under SyncNotification::errorKey and errorCodeKey.
    void postStatus(std::string_view status, const SyncError* error = nullptr) const;
    // Ends the operation as failed: tokens written back, a kit status carried by a
    // kitNotFound error's recovery applied, "error" posted.
    void fail(SyncError error);
    // Ends the operation as cancelled: tokens written back, "done" posted.
    void cancel() override;

protected:
    void executeIn(ObjectContext& context) override;

private:
    enum class Content { sections, items };
    void pull(Content content, Completion completion);
    void handlePage(Content content, Result<nlohmann::json> result, const Completion& completion,
                    ObjectContext& context);
    // hasMoreSections() or hasMoreItems(), by content.
    bool hasMore(Content content, const nlohmann::json& result);
    std::optional<std::string>& token(Content content) {
        return content == Content::sections ? sectionToken_ : itemToken_;
    }
    // The kit status that a kitNotFound error's recovery names, applied to the store.
    void applyRecovery(const SyncError& error);

    const VersionRef ref_;
    // Touched only on the background context's queue.
    std::shared_ptr<KitVersion> version_;
    std::optional<std::string> itemToken_;
    std::optional<std::string> sectionToken_;
    PageEnd sectionPages_;
    PageEnd itemPages_;
};

}  // namespace plimo
