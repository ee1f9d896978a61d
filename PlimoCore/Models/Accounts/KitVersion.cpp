#include "PlimoCore/Models/Accounts/KitVersion.hpp"

#include <algorithm>

#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Utilities/NumberExtensions.hpp"

namespace plimo {

std::int64_t adjustedCount(std::int64_t current, std::int64_t delta) {
    return std::max<std::int64_t>(saturatingAdd(current, delta), 0);
}

void KitVersion::adjustAssetCount(std::int64_t delta) { setCount_assets(adjustedCount(count_assets(), delta)); }

void KitVersion::adjustSize(std::int64_t delta) { setCount_size(adjustedCount(count_size(), delta)); }

void KitVersion::adjustGroupCount(std::int64_t delta) { setCount_groups(adjustedCount(count_groups(), delta)); }

std::shared_ptr<KitVersion> KitVersion::fetch(const std::string& kitID, std::int64_t version, ObjectContext* moc) {
    const auto found = _query<KitVersion>(equal("kitID", kitID) && equal("versionNumber", version), {}, 1, moc);
    return found.empty() ? nullptr : found.front();
}

std::shared_ptr<ScopeKit> KitVersion::source() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    return ScopeKit::fetch(kitID(), scopeID(), context);
}

std::shared_ptr<Section> KitVersion::lastActiveSection() const {
    ObjectContext* context = managedObjectContext();
    if (context == nullptr) {
        return nullptr;
    }
    const auto found = _query<Section>(equal("version", objectID()) && equal("status", "active"),
                                       {{"displayOrder", false}, {"createdAt", true}}, 1, context);
    return found.empty() ? nullptr : found.front();
}

bool KitVersion::canEditContent() const {
    if (versionNumber() != 0) {
        return false;
    }
    const auto kit = source();
    return kit && kit->can(KitPermission::editContent);
}

}  // namespace plimo
