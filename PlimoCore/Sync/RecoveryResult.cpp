/*
 * Writes the server's copies from a recovery object into the given context, one entity after
 * another. Each entry is looked up by its key and handed to the insertOrUpdate of its model, whose
 * return value is dropped. The changes stay pending in the context until the caller saves them.
 */
#include "PlimoCore/Sync/RecoveryResult.hpp"

#include "PlimoCore/Models/Accounts/KitMember.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Models/Accounts/ScopeMember.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"

namespace plimo {

void applyRecoveryResult(const nlohmann::json& recovery, ObjectContext& context) {
    // A null, a list or any other non-object changes nothing.
    if (!recovery.is_object()) {
        return;
    }
    // Gives a pointer into recovery, not a copy, or nullptr for a missing key or an entry such as
    // "kit": null.
    const auto entry = [&recovery](const char* key) -> const nlohmann::json* {
        const auto found = recovery.find(key);
        return found != recovery.end() && found->is_object() ? &*found : nullptr;
    };
    // The order matters: a version needs its kit, an item its section and asset.
    if (const nlohmann::json* kit = entry("kit")) {
        (void)ScopeKit::insertOrUpdate(*kit, &context);
    }
    if (const nlohmann::json* version = entry("version")) {
        (void)KitVersion::insertOrUpdate(*version, &context, true);
    }
    // Passed as false, so the asset is not forced, unlike the version, section and item around it.
    if (const nlohmann::json* asset = entry("asset")) {
        (void)Asset::insertOrUpdate(*asset, &context, false);
    }
    if (const nlohmann::json* section = entry("section")) {
        (void)Section::insertOrUpdate(*section, &context, true);
    }
    if (const nlohmann::json* item = entry("item")) {
        (void)Item::insertOrUpdate(*item, &context, true);
    }
    if (const nlohmann::json* access = entry("kit_access")) {
        (void)KitMember::insertOrUpdate(*access, &context, true);
    }
    if (const nlohmann::json* access = entry("space_access")) {
        (void)ScopeMember::insertOrUpdate(*access, &context);
    }
}

}  // namespace plimo
