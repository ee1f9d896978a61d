// One account's membership of one kit as seen from one space (a ScopeKit row): the
// member's kit role, status, permissions, favourite flag and the kit version the
// member uses, as the cloud service last sent them. There is at most one per kit id,
// space id and account id.
//
// Members arrive through insertOrUpdate() (the kit-members pull and the member
// records of kit access pushes). The signed-in user's own row is special: when the
// service sends it, its role and permissions reach the kit row at once, and its
// status, chosen version and favourite flag reach it under the date rule of
// update(); ScopeKit::updateAccess() copies the other way, from the kit row into
// this one.
//
// Lives on its context's queue, like every managed object.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {

struct KitMemberRecord;
class Account;
class ObjectContext;
class ScopeKit;

class KitMember : public PMObject {
public:
    static constexpr std::string_view entityName = "KitMember";

    // --- Stored values

    // The kit row of the space the membership belongs to.
    std::shared_ptr<ScopeKit> kit() const;
    void setKit(const std::shared_ptr<ScopeKit>& kit);
    std::shared_ptr<Account> account() const;
    void setAccount(const std::shared_ptr<Account>& account);
    // The role word as sent ("admin", "collaborator", "guest", "resource_admin",
    // "resource_member" or any text).
    std::string role() const { return string("role"); }
    void setRole(std::string_view role) { setValue("role", role); }
    // The permission words joined by ","; "" for a new member until a list arrives.
    std::string permissions() const { return string("permissions"); }
    void setPermissions(std::string_view permissions) { setValue("permissions", permissions); }
    // "active" or "revoked" as sent; "revoked" when a record carried no status text.
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    bool isFavorite() const { return boolean("isFavorite"); }
    void setIsFavorite(bool favorite) { setValue("isFavorite", favorite); }
    // The version the member uses; none when the service sent none.
    std::optional<std::int64_t> useVersion() const { return optionalInteger("useVersion"); }
    void setUseVersion(std::optional<std::int64_t> version);

    // The role `role` names exactly; guest for any other text.
    KitRole _role() const;

    // --- Server records

    // Applies the member record `json` to the member of its kit, space and account
    // ("kit_uuid", "space_id" and "user" → "id" required, as texts or numbers),
    // creating the member when there is none. A new member needs the kit row in the
    // store; only then is the "user" account record inserted or updated. Works in
    // `moc`, or without one in the current session's context for this thread.
    // Returns the member, or nullptr with a warning naming the ids and the missing
    // fields (never the record, which holds e-mail addresses). Nothing is saved.
    static std::shared_ptr<KitMember> insertOrUpdate(const nlohmann::json& json, ObjectContext* moc = nullptr,
                                                     bool force = false);
    // Applies a record: status ("revoked" unless text), role (kept when the record
    // has no role text), favourite flag, permissions (only an array of texts),
    // version and the "user" account record. For the signed-in user's own row, role
    // and permissions then reach the kit; its status, version and favourite flag
    // reach the kit when `force` is set, when the status is "revoked", or when the
    // kit holds an unpushed local change (accessUpdatedAt) that the record's
    // "date_updated" is not older than by more than a millisecond; the kit's
    // pending change is then cleared. A record that decodeKitMemberRecord() refuses
    // is logged and changes nothing.
    void update(const nlohmann::json& json, bool force = false);
    // The same for a decoded record.
    void applyRecord(const KitMemberRecord& record, bool force = false);

    // The member of the kit `kitID` in the space `scopeID` with the account
    // `accountID`, or nullptr.
    static std::shared_ptr<KitMember> fetch(const std::string& accountID, const std::string& kitID,
                                            const std::string& scopeID, ObjectContext* moc = nullptr);
    // The member of `kit` with the account `accountID`, or nullptr.
    static std::shared_ptr<KitMember> fetch(const std::string& accountID, const ScopeKit& kit,
                                            ObjectContext* moc = nullptr);
    // What names those members, for the lookups that must tell a failed read from a
    // missing member (PMObject::fetchFirst) before inserting one.
    static Predicate membership(const std::string& accountID, const std::string& kitID, const std::string& scopeID);
    static Predicate membership(const std::string& accountID, const ScopeKit& kit);
};

}  // namespace plimo
