// A kit as seen from one space: the row the store keeps for each pair of a space and
// a kit id (a kit obtained from the kit store has a row in the buyer's space, marked
// by its purchase record, as well as in the space that owns it). It carries what the
// service says about the kit (name, cover images, counts, default version, share
// token, purchase record) and about the signed-in user's access to it (role,
// permissions, join status, chosen version, favourite flag); the kit's content lives
// in its KitVersion rows, which carry the same kit id. Version 0 is the shared
// draft, whose scopeID names the space that owns the kit.
//
// The members are defined by concern: the entity, its viewing rules, the user's
// settings, creation, deletion and web addresses in ScopeKit.cpp; the queries and
// member list in ScopeKitQueries.cpp; the reaction to permission changes in
// ScopeKitPermissions.cpp; the reader of the service's kit objects in
// ScopeKitJSON.cpp. Nothing here saves a context or sends a request: callers save,
// and the push sends what is marked.
//
// A pending local change of the user's own settings (favourite flag, chosen version)
// is marked by accessUpdatedAt until the kit access push sends it.
//
// Lives on its context's queue, like every managed object; every inner fetch runs in
// the kit's own context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Image/Image.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/Predicate.hpp"
#include "Platform/Store/Value.hpp"
#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/WebAccessible.hpp"

namespace plimo {

class KitMember;
class KitVersion;
class ObjectContext;
class Scope;
struct KitAccessRecord;
struct KitRecord;

class ScopeKit : public PMObject, public Joinable {
public:
    using Role = KitRole;
    using Permission = KitPermission;

    static constexpr std::string_view entityName = "ScopeKit";

    // --- Stored values

    std::string name() const { return string("name"); }
    void setName(std::string_view name) { setValue("name", name); }
    // Image addresses by kind; "cover" is the cover image.
    std::optional<StringMap> media() const { return stringMap("media"); }
    void setMedia(const std::optional<StringMap>& media);
    // The user's kit permission words joined by "," ("view,edit_content").
    std::string permissions() const { return string("permissions"); }
    void setPermissions(std::string_view permissions) { setValue("permissions", permissions); }
    // The user's role word and join status word ("active" or "revoked").
    std::string accessRole() const { return string("accessRole"); }
    void setAccessRole(std::string_view role) { setValue("accessRole", role); }
    std::string accessStatus() const { return string("accessStatus"); }
    void setAccessStatus(std::string_view status) { setValue("accessStatus", status); }
    // When the user last changed the favourite flag or chosen version here; present
    // only until that change is pushed.
    std::optional<Date> accessUpdatedAt() const { return dateValue("accessUpdatedAt"); }
    void setAccessUpdatedAt(const std::optional<Date>& date);
    // The version the user chose; none while the user follows the kit's default.
    std::optional<std::int64_t> accessUseVersion() const { return optionalInteger("accessUseVersion"); }
    void setAccessUseVersion(const std::optional<std::int64_t>& version);
    bool accessIsFavorite() const { return boolean("accessIsFavorite"); }
    void setAccessIsFavorite(bool favorite) { setValue("accessIsFavorite", favorite); }
    // The token of the kit's public share link; none without one.
    std::optional<std::string> accessToken() const { return optionalString("accessToken"); }
    void setAccessToken(const std::optional<std::string>& token);
    std::optional<Date> lastUsed() const { return dateValue("lastUsed"); }
    void setLastUsed(const std::optional<Date>& date);
    // "active" while the kit exists, "deleted" after deletion, or the service's word.
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    std::shared_ptr<Scope> scope() const;
    void setScope(const std::shared_ptr<Scope>& scope);
    std::string kitID() const { return string("kitID"); }
    void setKitID(std::string_view id) { setValue("kitID", id); }
    // The kit's default version number; 0 is the shared draft.
    std::int64_t useVersion() const { return integer("useVersion"); }
    void setUseVersion(std::int64_t version) { setValue("useVersion", version); }
    // The service's error number of the kit's last failed sync; 0 for none.
    std::int64_t syncError() const { return integer("syncError"); }
    void setSyncError(std::int64_t code) { setValue("syncError", code); }
    // A refusal is recorded: any number but 0, also one that names no code.
    bool isRecovered() const { return syncError() != 0; }
    std::vector<std::shared_ptr<KitMember>> members() const;
    // Member and open invitation counts as the service reports them.
    std::int64_t count_members() const { return integer("count_members"); }
    void setCount_members(std::int64_t count) { setValue("count_members", count); }
    std::int64_t count_invites() const { return integer("count_invites"); }
    void setCount_invites(std::int64_t count) { setValue("count_invites", count); }
    // The purchase record's stored form; use purchase() rather than these.
    std::optional<Binary> purchaseData() const { return binary("purchaseData"); }
    void setPurchaseData(const std::optional<Binary>& data);

    // --- Derived values

    // The cover image's address: media's "cover" when it is an http or https URL.
    std::optional<std::string> coverURL() const;
    bool isPurchased() const { return purchaseData().has_value(); }
    // active only for the access word "active"; revoked for every other text.
    JoinStatus joinStatus() const;
    // The code of syncError; unknown for a number no code has. Setting stores the
    // code's number.
    SyncError::Code syncErrorCode() const;
    void setSyncErrorCode(SyncError::Code code);
    // The user's role: the one accessRole names exactly, else resourceMember for a
    // purchased kit and guest for any other.
    Role role() const;
    // Whether the permission text grants `permission`: one of its pieces, cut at
    // every comma and not trimmed, is exactly the permission's word.
    bool can(Permission permission) const;

    // The purchase record decoded from purchaseData on every read; none without
    // data. Data that no longer decodes is logged and answers the last record read
    // or stored through this object (none on a fresh one).
    std::optional<Purchase> purchase() const;
    // Stores `purchase` as purchaseData; none clears it. A record that cannot be
    // written is logged and leaves purchaseData as it was.
    void setPurchase(const std::optional<Purchase>& purchase);

    // --- Versions, looked up by kit id in the kit's own context (none without one)

    std::shared_ptr<KitVersion> version(std::int64_t number) const;
    std::shared_ptr<KitVersion> draft() const { return version(0); }
    // The kit's default version.
    std::shared_ptr<KitVersion> activeVersion() const { return version(useVersion()); }
    // The version the user chose, else the kit's default.
    std::shared_ptr<KitVersion> defaultVersion() const { return version(accessUseVersion().value_or(useVersion())); }

    // --- Viewing rules

    // With active access: true when the kit's default is the draft, else only with
    // "view_all_content".
    bool canViewDraft() const;
    // With active access: for a purchased kit, whether the version is published in
    // the kit store; otherwise never a deleted version, always the kit's default
    // and every released one, and the draft only with "view_all_content".
    bool canViewVersion(const KitVersion& version) const;
    // The versions the user may see, by number: a purchased kit's published ones,
    // another kit's active ones (without the draft when canViewDraft() is false).
    // Empty without active access.
    std::vector<std::shared_ptr<KitVersion>> availableVersions() const;

    // --- The user's own settings

    // The signed-in user's membership row of this kit, or nullptr (also without a
    // session).
    std::shared_ptr<KitMember> access() const;
    // Copies the favourite flag, permissions, join status, role and chosen version
    // into the user's membership row, creating it when the user's Account row
    // exists. Does nothing without a session or a context.
    void updateAccess();
    // Set the favourite flag (always written), stamp accessUpdatedAt with the
    // service's clock and update the membership row.
    void toggleFavorite();
    void setFavorite(bool favorite);
    // Records that the user opened `version`: its number becomes the chosen version
    // (none when it is the kit's default), stamped and copied as setFavorite() does.
    // False, changing nothing, for another kit's version or the choice already held.
    // Does not write lastUsed.
    bool updateLastUsed(const KitVersion& version);

    // --- Creation and deletion

    // A new kit in `scope` with its draft, in the space's context: the draft gets a
    // new kit id; the kit the admin role with all its permissions, `name` trimmed or,
    // when that is blank or absent, the next default name among the space's kits.
    // The user gets a membership row and the space's kit count rises by one. Nothing
    // is saved; the draft carries hasUpdates for the push.
    // Throws SyncErrorException(permissionDenied), logged, when the space does not
    // grant "create_kit" or is in no context.
    static std::pair<std::shared_ptr<ScopeKit>, std::shared_ptr<KitVersion>> create(
        Scope& scope, std::optional<std::string_view> name = std::nullopt);
    // Marks the kit and its draft deleted and the draft modified, for the push. Only
    // the owning space deletes a kit: a kit whose draft lies in another space, or
    // that has no draft, stays as it is.
    // Throws SyncErrorException(permissionDenied) when the user may not delete it.
    void deleteKit();

    // --- Web addresses (require an installed Config)

    // The web base, then "space", the space id, "k" and the kit id, each one
    // path segment.
    std::string webBaseURL() const;
    // webBaseURL() with "kit_token" set to the share token when there is one.
    std::string webURL() const override;
    // webBaseURL() with "modal=share" (both addresses are the same page).
    std::string inviteURL() const override;
    std::string memberURL() const override { return inviteURL(); }
    // webBaseURL() with its query replaced by "modal=release".
    std::string publishURL() const;
    // webBaseURL() with the path segment "versions".
    std::string versionHistoryURL() const;

    // --- Queries (ScopeKitQueries.cpp). Those given no context use the current
    // session's context for the calling thread and find nothing without a session.

    // The row of `kitID` in the space `scopeID`, or nullptr.
    static std::shared_ptr<ScopeKit> fetch(const std::string& kitID, const std::string& scopeID,
                                           ObjectContext* moc = nullptr);
    // What names that row, for the lookups that must tell a failed read from a
    // missing row (PMObject::fetchFirst) before inserting one.
    static Predicate inSpace(const std::string& kitID, const std::string& scopeID);
    // The row of `version`'s kit in `scope`, or nullptr.
    static std::shared_ptr<ScopeKit> fetch(const KitVersion& version, const Scope& scope, ObjectContext* moc = nullptr);
    // The owning space's row of `kitID` (the one without a purchase record), or nullptr.
    static std::shared_ptr<ScopeKit> fetchOwner(const std::string& kitID, ObjectContext* moc = nullptr);
    static std::vector<std::shared_ptr<ScopeKit>> query(const std::optional<Predicate>& predicate,
                                                        const std::vector<SortDescriptor>& sort = {}, int limit = 0,
                                                        ObjectContext* moc = nullptr);
    // The active kits with active access that grant `permission`, by the same
    // whole-word rule as can(): "edit" never selects a kit that grants only
    // "edit_content". In `scope` (and its context), or in every space of the
    // current context.
    static std::vector<std::shared_ptr<ScopeKit>> with(Permission permission, const Scope& scope,
                                                       const std::vector<SortDescriptor>& sort = {});
    static std::vector<std::shared_ptr<ScopeKit>> with(Permission permission,
                                                       const std::vector<SortDescriptor>& sort = {});
    // The active kits of `scope` whose access is not revoked and, unless `text` is
    // blank, whose name contains the trimmed text in any letter case. In the
    // space's context.
    static std::vector<std::shared_ptr<ScopeKit>> search(const Scope& scope, std::string_view text,
                                                         const std::vector<SortDescriptor>& sort = {});
    // The active kit with active access used last, or nullptr when none was used.
    static std::shared_ptr<ScopeKit> lastUsedKit(ObjectContext* moc = nullptr);
    // The kit's active members: administrators first, then collaborators, then
    // guests and resource members, each group by account name ignoring case.
    std::vector<std::shared_ptr<KitMember>> allMembers() const;
    // The service's member count.
    std::int64_t activeMemberCount() const { return count_members(); }

    // --- Permission changes (ScopeKitPermissions.cpp)

    // Stores the service's permission list `permissions` and reacts to edit rights
    // gained or lost. A purchased kit only stores it; the same words in another order
    // change nothing. Gaining or keeping "edit" clears a sync error and marks the
    // draft for the push; losing it while the draft never reached the service holds
    // the kit back (403) and unmarks the draft. A change of "edit_content" re-marks
    // the kit's content (resyncForPermissions()).
    void updatePermissions(const std::vector<std::string>& permissions);
    // Re-marks the kit's sections and items for the current permissions: with
    // "edit_content" their sync errors are cleared and their uploads queued; with
    // only "view" those never synced are held back (403); with neither, those never
    // synced or with local changes are.
    void resyncForPermissions();

    // --- The service's kit objects (ScopeKitJSON.cpp)

    // Applies the kit object `json` ("kit_uuid" and "space_id" required, as texts or
    // numbers) to the row of that kit in that space, creating the row (revoked, guest,
    // no permissions) when the space is stored and the kit is not reported deleted.
    // Works in `moc`, or without one in the current session's context for this
    // thread. Returns the row, or nullptr. `force` has no effect on kits.
    static std::shared_ptr<ScopeKit> insertOrUpdate(const nlohmann::json& json, ObjectContext* moc = nullptr,
                                                    bool force = false);
    // Applies a kit object field by field, writing only what differs (except the
    // share token, the sync error, the pending-change stamp and the purchase
    // record): purchase, name, token, status, default version, images, counts, the
    // versions, and the user's access. The user's favourite flag and chosen version
    // replace a pending local change only from an access object not older than it
    // by more than a millisecond. An object that decodeKitRecord() refuses changes
    // nothing.
    void update(const nlohmann::json& json);
    // The same for a decoded object.
    void applyRecord(const KitRecord& record);

    // --- Requests to the service outside sync (ScopeKitServer.cpp)
    //
    // Each is signed by the session whose store holds the kit and completes exactly
    // once. Replies are handled on the queue of the kit's context, with the kit
    // looked up again there; a kit that left its context or was deleted meanwhile
    // completes with objectNotFound on the main queue, and nothing is applied.
    // Without a session (or its access token) the completion gets unauthorized
    // "You must be logged in to do this" the same way. Nothing is retried.
    // Requires: the queue of the kit's context.

    using ErrorCompletion = std::function<void(std::optional<SyncError>)>;

    // What becomes the kit's cover.
    struct CoverImageAction {
        enum class Kind { image, asset, reset };
        Kind kind = Kind::reset;
        Image image = {};          // image: uploaded as PNG
        std::string assetID = {};  // asset: the asset shown as the cover

        static CoverImageAction uploading(Image image) { return {Kind::image, std::move(image), {}}; }
        static CoverImageAction usingAsset(std::string assetID) { return {Kind::asset, {}, std::move(assetID)}; }
        static CoverImageAction resetting() { return {}; }
    };

    // Fetches the kit and its versions again (joining a fetch already queued);
    // `completion` gets the fetch's error, or none, on the thread that ends the
    // fetch. A kit in no context or deleted, and a kit without its session, end at
    // once on the main queue (objectNotFound, unauthorized), as does a fetch cut
    // short by the session's end (unauthorized).
    void refresh(ErrorCompletion completion = nullptr);
    // Sets or resets the cover on the service and applies the kit object of the
    // reply; a reply without one fails with serverError "Something went wrong". An
    // image without PNG bytes, or no signed request for it, fails at once on the
    // calling thread with unknown "An error occured", sending nothing.
    void updateCover(const CoverImageAction& action, std::function<void(Result<void>)> completion);
    // Creates the public share link and stores its token as accessToken, saved;
    // a reply without a token text fails with serverError "There was a problem
    // connecting to the server" and stores nothing. Failures are logged.
    void generatePublicLink(std::function<void(Result<std::shared_ptr<ScopeKit>>)> block);
    // Revokes the public share link and clears accessToken, saved.
    void revokePublicLink(ErrorCompletion block);
    // Removes a kit obtained from the kit store from its space; a kit object in the
    // reply is applied and saved.
    void removePurchase(ErrorCompletion completion);
    // The last step of a cover update: a failure is passed on; a success with a
    // "kit" object is applied, completed, then saved; any other success fails with
    // serverError "Something went wrong".
    void applyKitReply(const Result<nlohmann::json>& reply, const std::function<void(Result<void>)>& completion);

private:
    // The last step of update(): the user's access from the kit object.
    void applyAccess(const KitAccessRecord& access);

    mutable std::optional<Purchase> purchase_;  // the last record decoded or stored; none at first
};

}  // namespace plimo
