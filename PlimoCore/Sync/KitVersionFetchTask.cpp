/*
 * Makes one signed request for a kit and its versions and turns the answer into stored rows.
 * executeIn() sends the request and hands the result to apply() through perform(); a missing
 * session takes the same path as an unauthorized error. apply() saves the rows before it ends the
 * task, so whoever waits for the task finds them stored.
 */
#include "PlimoCore/Sync/KitVersionFetchTask.hpp"

#include "Platform/Net/PercentEncoding.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/Accounts/ScopeKit.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/RecoveryResult.hpp"

namespace plimo {
namespace {

std::string spaceIDOf(const ScopeKit& kit) {
    const std::shared_ptr<Scope> scope = kit.scope();
    return scope ? scope->id() : std::string();
}

}  // namespace

KitVersionFetchTask::KitVersionFetchTask(const ScopeKit& kit, const std::shared_ptr<Session>& session)
    : SyncTask("kit_version_fetch", session), spaceID_(spaceIDOf(kit)), kitID_(kit.kitID()) {}

void KitVersionFetchTask::executeIn(ObjectContext&) {
    const std::string route = "/v4/sync/kits/" + pathSegment(spaceID_) + "/" + pathSegment(kitID_);
    const std::shared_ptr<Session> owner = isValid() ? session() : nullptr;
    // Held weakly, so a request still under way does not keep a released task alive; its answer is
    // then dropped.
    const auto deliver = [weak = std::weak_ptr<SyncTask>(std::static_pointer_cast<SyncTask>(shared_from_this()))](
                             Result<nlohmann::json> result) {
        if (const std::shared_ptr<SyncTask> self = weak.lock()) {
            auto* fetch = static_cast<KitVersionFetchTask*>(self.get());
            self->perform([fetch, result = std::move(result)](ObjectContext& in) { fetch->apply(result, in); });
        }
    };
    std::optional<HttpRequest> request =
        owner ? Request::signedURLRequest(owner, HTTPMethod::GET, route) : std::optional<HttpRequest>();
    if (!request) {
        deliver(SyncError(SyncError::Code::unauthorized, "You must be logged in to do this"));
        return;
    }
    Request::send(std::move(*request), deliver);
}

void KitVersionFetchTask::apply(const Result<nlohmann::json>& result, ObjectContext& context) {
    if (const nlohmann::json* answer = result.value()) {
        // "kit" and "versions" are read independently: either may be missing or of another type,
        // and the task still completes with what the other one gave.
        if (const auto kit = answer->find("kit"); kit != answer->end() && kit->is_object()) {
            (void)ScopeKit::insertOrUpdate(*kit, &context);
        }
        if (const auto versions = answer->find("versions"); versions != answer->end() && versions->is_array()) {
            for (const nlohmann::json& version : *versions) {
                if (version.is_object()) {
                    (void)KitVersion::insertOrUpdate(version, &context, false);
                }
            }
        }
        saveContext(context);
        finish();
        return;
    }
    const SyncError& error = *result.error();
    // Applied and saved before the task reports its failure, so the corrected rows are there for
    // whoever reacts to it.
    if (const std::optional<nlohmann::json> recovery = error.recoveryResult()) {
        applyRecoveryResult(*recovery, context);
        saveContext(context);
    }
    finishWith(error);
    const std::shared_ptr<KitVersion> draft = KitVersion::fetch(kitID_, 0, &context);
    // Chooses only the log level, as the task has already failed. A permission refusal for a kit
    // whose draft has no last sync is a warning; any other failure is an error.
    if (error.code == SyncError::Code::permissionDenied && draft && !draft->lastSync()) {
        log::warning("Attempt to versions for new kit");
    } else {
        log::error(error);
    }
}

}  // namespace plimo
