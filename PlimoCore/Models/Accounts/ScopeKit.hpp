// A kit as seen from one space: the row the store keeps for each pair of a space and
// a kit id (a kit obtained from the kit store has a row in the buyer's space as well
// as in the space that owns it). It carries what the service says about the kit and
// about the signed-in user's access to it; the kit's content lives in its
// KitVersion rows, which carry the same kit id.
//
// Only what the catalog needs is here so far: the kit id, status and permissions,
// the permission test and the look-up by kit and space.
//
// Lives on its context's queue, like every managed object.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "PlimoCore/Models/Accounts/KitRole.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {

class ObjectContext;

class ScopeKit : public PMObject {
public:
    using Role = KitRole;
    using Permission = KitPermission;

    static constexpr std::string_view entityName = "ScopeKit";

    std::string kitID() const { return string("kitID"); }
    void setKitID(std::string_view id) { setValue("kitID", id); }
    // "active" for a usable kit.
    std::string status() const { return string("status"); }
    void setStatus(std::string_view status) { setValue("status", status); }
    // The user's kit permission words joined by "," ("view,edit_content").
    std::string permissions() const { return string("permissions"); }
    void setPermissions(std::string_view permissions) { setValue("permissions", permissions); }

    // Whether the permissions text grants `permission`: one of its pieces, cut at
    // every comma and not trimmed, is exactly the permission's word.
    bool can(Permission permission) const;

    // The row of `kitID` in the space `scopeID`, in `moc` or the current context;
    // nullptr when the space holds no such kit.
    static std::shared_ptr<ScopeKit> fetch(const std::string& kitID, const std::string& scopeID,
                                           ObjectContext* moc = nullptr);
};

}  // namespace plimo
