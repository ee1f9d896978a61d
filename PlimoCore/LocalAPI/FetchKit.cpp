/*
 * Finds one kit from the request path and turns it away at the first failed check: no such kit,
 * not active, then no view permission. Only a kit that passes all three gets cloud work queued, so
 * a refused request starts none. The answer is then built from the kit object and its available
 * versions.
 */
#include "PlimoCore/LocalAPI/FetchKit.hpp"

#include "PlimoCore/LocalAPI/APIJSON.hpp"
#include "PlimoCore/LocalAPI/RoutePath.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/Number.hpp"

namespace plimo {
namespace {

// Queues the cloud work that keeps the kit current: its version list, and the
// content of `version` when the plug-in asked for one the store holds.
void queueKitRefresh(Session& session, ScopeKit& kit, const std::shared_ptr<KitVersion>& version) {
    session.fetchVersionsFor(kit, [](std::optional<SyncError>) {});
    if (version) {
        session.syncVersion(*version);
    }
}

}  // namespace

APIResponse FetchKit::process(const APIRequest& request, ObjectContext& moc, Session& session) {
    const std::vector<std::string> parts = pathParts(request.path);
    std::shared_ptr<ScopeKit> kit;
    // "/v1/kit/7/abc" has the space "7" at index 2 and the uuid "abc" at index 3; a shorter path
    // leaves `kit` null and ends in "Kit not found".
    if (parts.size() >= 4) {
        // Text that is no number counts as 0 and so takes the fetchOwner() branch.
        const double space = numberFromText(parts[2]).value_or(0);
        kit = space > 0 ? ScopeKit::fetch(parts[3], Number::real(space).description(), &moc)
                        : ScopeKit::fetchOwner(parts[3], &moc);
    }
    if (!kit) {
        return APIResponse::error(SyncError::Code::kitNotFound, "Kit not found", "This Kit was not found in Plimo");
    }
    if (kit->status() != "active") {
        return APIResponse::kitNotActive();
    }
    if (!kit->can(KitPermission::view)) {
        return APIResponse::error(SyncError::Code::permissionDenied, "Permission Denied",
                                  "The connected Kit is no longer synced in Plimo. Sync it in Plimo to continue.");
    }

    std::shared_ptr<KitVersion> asked;
    if (const auto v = request.queryValue("v")) {
        // A "v" that is absent, unreadable or unknown leaves `asked` null: the request still
        // succeeds, and only the content sync is skipped.
        if (const auto number = numberFromText(*v)) {
            asked = kit->version(Number::real(*number).intValue());
            if (asked && static_cast<double>(asked->versionNumber()) != *number) {
                asked = nullptr;  // 2.5 names no version
            }
        }
    }
    queueKitRefresh(session, *kit, asked);

    nlohmann::json object = apiJSON(*kit);
    nlohmann::json versions = nlohmann::json::array();
    for (const auto& version : kit->availableVersions()) {
        versions.push_back(apiJSON(*version));
    }
    object["versions"] = std::move(versions);
    return APIResponse::success({{"kit", std::move(object)}});
}

}  // namespace plimo
