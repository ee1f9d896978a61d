// A space: the shared workspace of a team, in which kits live and to which accounts
// belong as members. The user's store holds one row per space received from the
// cloud service or created on this machine. A row carries the space's own data as
// the service reports it (name, avatar, counts, theme, status) and the signed-in
// user's access to it (role, join status, permissions).
//
// A space created here keeps its UUID text as id until the service's id arrives;
// hasUpdates with syncError 0 puts it into the next push. A space whose status or
// access status is not "active" drops out of every query below.
//
// Lives on its context's queue, like every managed object; the theme cache is
// per-object state read and written only there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/Predicate.hpp"
#include "Platform/Store/Value.hpp"
#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Models/Accounts/ScopeRole.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Models/General/UpdateRules.hpp"
#include "PlimoCore/Models/General/WebAccessible.hpp"

namespace plimo {

class ObjectContext;
class ScopeKit;
class ScopeMember;
struct ScopeRecord;

// updatedAt (the time of the last local change, on the service's clock) and
// hasUpdates (local changes wait for the push) come with Updatable.
class Scope : public PMObject, public Updatable<Scope>, public WebConfigurable, public Joinable {
public:
    using Role = ScopeRole;
    using Permission = ScopePermission;
    // A space theme: text keys to plain JSON values.
    using Theme = nlohmann::json::object_t;

    static constexpr std::string_view entityName = "Scope";
    // The image resource shown for a space without an avatar.
    static constexpr std::string_view defaultAvatar = "placeholder_space";

    // --- Stored values

    std::string id() const { return string("id"); }
    void setId(std::string_view id) { setValue("id", id); }
    // The client's identifier, sent in pushes; equal to id for a space made here.
    std::string uuid() const { return string("uuid"); }
    void setUuid(std::string_view uuid) { setValue("uuid", uuid); }
    std::string name() const { return string("name"); }
    void setName(std::string_view name) { setValue("name", name); }
    std::optional<std::string> avatarURL() const { return optionalString("avatarURL"); }
    void setAvatarURL(const std::optional<std::string>& url);
    // "active" for a usable space.
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    // The user's space permission words joined by ",".
    std::string permissions() const { return string("permissions"); }
    void setPermissions(std::string_view permissions) { setValue("permissions", permissions); }
    // The user's join status word ("active" or "revoked") and role word.
    std::string accessStatus() const { return string("accessStatus"); }
    void setAccessStatus(std::string_view status) { setValue("accessStatus", status); }
    std::string accessRole() const { return string("accessRole"); }
    void setAccessRole(std::string_view role) { setValue("accessRole", role); }

    // Counts as the service reports them; count_kits also rises by one for each kit
    // created in the space here.
    std::int64_t count_assets() const { return integer("count_assets"); }
    void setCount_assets(std::int64_t count) { setValue("count_assets", count); }
    std::int64_t count_members() const { return integer("count_members"); }
    void setCount_members(std::int64_t count) { setValue("count_members", count); }
    std::int64_t count_invitations() const { return integer("count_invitations"); }
    void setCount_invitations(std::int64_t count) { setValue("count_invitations", count); }
    std::int64_t count_kits() const { return integer("count_kits"); }
    void setCount_kits(std::int64_t count) { setValue("count_kits", count); }
    std::int64_t count_storage() const { return integer("count_storage"); }
    void setCount_storage(std::int64_t count) { setValue("count_storage", count); }

    // The theme's stored JSON text; use theme() rather than these.
    std::optional<Binary> themeData() const { return binary("themeData"); }
    void setThemeData(const std::optional<Binary>& data);

    std::optional<Date> createdAt() const { return dateValue("createdAt"); }
    void setCreatedAt(Date date) { setValue("createdAt", date); }
    // When server data was last applied (local clock); none for a space never received.
    std::optional<Date> lastSync() const { return dateValue("lastSync"); }
    void setLastSync(const std::optional<Date>& date);
    // The service's error number of the last refused push; 0 for none.
    std::int64_t syncError() const { return integer("syncError"); }
    void setSyncError(std::int64_t code) { setValue("syncError", code); }
    // When the user last worked in the space.
    std::optional<Date> lastUsed() const { return dateValue("lastUsed"); }
    void setLastUsed(const std::optional<Date>& date);

    std::vector<std::shared_ptr<ScopeMember>> members() const;

    // --- Queries. Without a context they use the current session's context for the
    // calling thread and find nothing without a session.

    // The space whose id is `id`, or nullptr (also after a failed read, which is logged).
    static std::shared_ptr<Scope> fetch(const std::string& id, ObjectContext* moc = nullptr);
    // The spaces matching `predicate`, in `sort` order, at most `limit` (0: all).
    static std::vector<std::shared_ptr<Scope>> query(const std::optional<Predicate>& predicate,
                                                     const std::vector<SortDescriptor>& sort = {}, int limit = 0,
                                                     ObjectContext* moc = nullptr);
    // The active spaces with active access, by name.
    static std::vector<std::shared_ptr<Scope>> all();
    // Those of all() that grant `permission`, by the same whole-word rule as can():
    // "edit" never selects a space that grants only "edit_content".
    static std::vector<std::shared_ptr<Scope>> with(Permission permission);
    // The active space used last: by lastUsed, newest first, spaces never used after
    // every used one, ties by name; nullptr when there is none. In `moc` when given.
    static std::shared_ptr<Scope> lastUsedScope(ObjectContext* moc = nullptr);

    // Creates a space named `name` (trimmed of white space and line breaks) in `moc`,
    // or without one in the current session's context for this thread: a new UUID
    // text as id and uuid, status and access "active", role "owner" with the owner's
    // default permissions, createdAt and updatedAt now on the service's clock, and
    // hasUpdates, so the next push sends it. Gives the signed-in user's account its
    // owner membership. Returns nullptr, creating nothing, for a blank name or
    // without a context. The caller saves and asks for the push.
    static std::shared_ptr<Scope> create(std::string_view name, ObjectContext* moc = nullptr);

    // --- Derived values

    // active only for the access word "active"; revoked for every other text.
    JoinStatus joinStatus() const;
    // The role the access word names exactly; guest for any other text.
    Role role() const;
    // Whether the permission text grants `permission`: one piece of it, cut at ",",
    // is exactly the permission's word (no trimming, case matters).
    bool can(Permission permission) const;
    // The signed-in user's membership of this space, or nullptr (also without a session).
    std::shared_ptr<ScopeMember> access() const;
    // The first member whose role word is "owner", or nullptr.
    std::shared_ptr<ScopeMember> owner() const;
    // The code of syncError; unknown for a number no code has. Setting stores the
    // code's number.
    SyncError::Code syncErrorCode() const;
    void setSyncErrorCode(SyncError::Code code);
    // The avatar address when it is an http or https URL; none otherwise.
    std::optional<std::string> _avatarURL() const;

    // The theme, decoded from themeData once and then cached until the object's
    // values are refreshed; none when nothing is stored or the stored text is not a
    // JSON object (a decoding failure is logged and tried again on the next read).
    std::optional<Theme> theme() const;
    // Stores `theme` as JSON text; none or an empty theme clears it. A theme that
    // cannot be written as JSON is logged and changes nothing. Does not mark the
    // space modified.
    void setTheme(const std::optional<Theme>& theme);

    // Web pages under the configured service's web base: "space", then `path` when
    // given, then the id, each one path segment. Require an installed Config.
    std::string webURL(std::optional<std::string_view> path) const;
    std::string webURL() const override { return webURL(std::nullopt); }
    std::string settingsURL() const override { return webURL("settings"); }
    std::string memberURL() const override { return webURL("members"); }
    // memberURL() with the query item modal=invite.
    std::string inviteURL() const override;

    // Creates or refreshes the signed-in user's membership row from this space's
    // access values (permissions, join status, role word); creates it only when the
    // user's Account row exists. Touches no change flag and saves nothing; does
    // nothing without a session or a context.
    void updateAccessMember();

    // --- Kit lists, fetched in the space's own context (empty without one)

    // The space's active kits with active access, by lower-cased name.
    std::vector<std::shared_ptr<ScopeKit>> activeKits() const;
    // Whether the space lets the user create kits, and the space's active kits with
    // active access that grant "edit_content" (as a whole word), by name with upper
    // case before lower case.
    std::pair<bool, std::vector<std::shared_ptr<ScopeKit>>> kitsWithEditContentPermission() const;

    // --- The service's space objects (ScopeJSON.cpp)

    // Applies the space object `json` ("uuid" and "id" required, as texts or numbers)
    // to the space with that id; else to the space made here whose id is still that
    // uuid, which takes the service's id (its kit versions follow); else to a new
    // space, revoked with the limited role until its access says otherwise. Works in
    // `moc`, or without one in the current session's context for this thread.
    // Returns the space, or nullptr. Nothing is saved. A failed read of the stored
    // spaces throws its StoreError and inserts nothing.
    static std::shared_ptr<Scope> insertOrUpdate(const nlohmann::json& json, ObjectContext* moc = nullptr);
    // Applies a space object: the service's values always win and clear hasUpdates.
    // Name, avatar, counts, theme, status and the user's access, each falling back
    // as its reading does; the user's membership row is refreshed afterwards. An
    // object that decodeScopeRecord() refuses changes nothing.
    void update(const nlohmann::json& json);
    // The same for a decoded object.
    void applyRecord(const ScopeRecord& record);
    // Stores the service's permission list; the same words in another order change
    // nothing. Gaining or losing "create_kit" releases (hasUpdates, no sync error) or
    // holds back (403) the space's kit versions that never reached the service.
    void updatePermissions(const std::vector<std::string>& permissions);
    // The body the push of spaces sends: uuid, name, updatedAt as seconds since 1970
    // ("timestamp") and status.
    nlohmann::json pushJSON() const;

protected:
    void willTurnIntoFault() override;

private:
    mutable std::optional<Theme> theme_;  // decoded themeData; empty until read or set
};

}  // namespace plimo
