// One account's membership of one space: the member's space role, join status and
// space permissions as the cloud service last sent them. There is at most one per
// pair of space and account. Members arrive through insertOrUpdate() (the
// space-members pull and the "space_access" records of push answers); the
// signed-in user's own row is also kept by Scope::updateAccessMember().
//
// The stored words are kept as sent; the derived readings fall back on purpose
// differently from a space's own: an unknown role reads as member, and only the
// exact word "revoked" reads as revoked.
//
// Lives on its context's queue, like every managed object.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/Accounts/ScopeRole.hpp"
#include "PlimoCore/Models/General/LifecycleStatus.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {

struct ScopeMemberRecord;
class Account;
class KitMember;
class ObjectContext;
class Scope;

class ScopeMember : public PMObject {
public:
    static constexpr std::string_view entityName = "ScopeMember";

    // --- Stored values

    std::shared_ptr<Scope> scope() const;
    void setScope(const std::shared_ptr<Scope>& scope);
    std::shared_ptr<Account> account() const;
    void setAccount(const std::shared_ptr<Account>& account);
    // The role word as sent ("owner", "admin", "member", "limited_member" or any text).
    std::string role() const { return string("role"); }
    void setRole(std::string_view role) { setValue("role", role); }
    // The join status word as sent ("active", "revoked" or any text).
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    // The permission words joined by ","; "" when the service sent no list.
    std::string permissions() const { return string("permissions"); }
    void setPermissions(std::string_view permissions) { setValue("permissions", permissions); }

    // --- Derived values

    // The role that `role` names exactly; member for any other text, "" included.
    ScopeRole _role() const;
    // revoked only for exactly "revoked"; active for anything else, "" included.
    JoinStatus joinStatus() const;
    void setJoinStatus(JoinStatus status);
    // The display name of _role(): "Owner", "Admin", "Member" or "Limited Member".
    std::string_view roleLabel() const;

    // --- Server records

    // Applies the member record `json` ("space_id" and "user" → "id" required, as
    // text or number; "role", "status", "permissions", and the "user" account
    // record) to the member of that space and account, creating the member when
    // there is none. A new member needs the space in the store; its account is
    // inserted or updated first, and stays written even when the space is missing.
    // Works in `moc`, or without one in the current session's context for this
    // thread. Returns the member; nullptr without a context, a usable user id or
    // space id, or the space. Nothing is saved. `force` has no effect on members.
    static std::shared_ptr<ScopeMember> insertOrUpdate(const nlohmann::json& json, ObjectContext* moc = nullptr,
                                                       bool force = false);
    // Applies a record: role and status as their text readings (a missing value
    // gives ""), permissions joined by "," ("" unless an array of texts), and the
    // "user" object to the member's account. The latest record always wins; the
    // member's space and account never change. A record that
    // decodeScopeMemberRecord() refuses changes nothing.
    void update(const nlohmann::json& json);
    // The same for a decoded record.
    void applyRecord(const ScopeMemberRecord& record);

    // The member of the space with id `scopeID` and the account with id
    // `accountID`, or nullptr.
    static std::shared_ptr<ScopeMember> fetch(const std::string& accountID, const std::string& scopeID,
                                              ObjectContext* moc = nullptr);
    // The member of `scope` with the account id `accountID`, or nullptr.
    static std::shared_ptr<ScopeMember> fetch(const std::string& accountID, const Scope& scope,
                                              ObjectContext* moc = nullptr);
    // What names those members, for the lookups that must tell a failed read from a
    // missing member (PMObject::fetchFirst) before inserting one.
    static Predicate membership(const std::string& accountID, const std::string& scopeID);
    static Predicate membership(const std::string& accountID, const Scope& scope);

    // The member's active memberships of the active kits of its space that the
    // signed-in user can still open, by kit name ignoring case; from the member's
    // own context (empty without one).
    std::vector<std::shared_ptr<KitMember>> joinedKits() const;
};

}  // namespace plimo
