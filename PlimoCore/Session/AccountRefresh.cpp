// Session::refreshAccount(): who the signed-in user is, the service's notices and
// features, and the refusals that end the session or the application's welcome.
#include <algorithm>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/FeedbackReport.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo {
namespace {

constexpr const char* kLogRequestFeature = "log-request";

// Posts the status change carrying `error`, from the main queue. For a refused
// session or a disabled account, `session` is signed out first, without a post of
// its own, unless it has already ended or another session has replaced it: that
// user is no longer the one signed in.
void postRefusal(ConfigError error, const std::weak_ptr<Session>& session, bool signOut) {
    DispatchQueue::main().async([error, session, signOut] {
        if (signOut) {
            const std::shared_ptr<Session> refused = session.lock();
            if (!refused || !refused->valid() || Session::current() != refused) {
                return;
            }
            SessionManager::sharedManager().logout(false);
        }
        NotificationCenter::defaultCenter().post(AppStateNotification::Name::statusDidChange,
                                                 {{AppStateNotification::InfoKey::error, error}});
    });
}

// True when the service refuses this build: the refusal names no smallest build
// it accepts, or the running build is below the one it names.
bool buildIsRefused(const SyncError& error) {
    const std::optional<nlohmann::json> recovery = error.recoveryResult();
    if (!recovery || !recovery->contains("minimum_osx_build")) {
        return true;
    }
    return Config::buildNumber() < JSON::field(*recovery, "minimum_osx_build").intValue();
}

bool hasLogRequest(const nlohmann::json& user) {
    const auto features = user.find("features");
    return features != user.end() && features->is_array() &&
           std::any_of(features->begin(), features->end(), [](const nlohmann::json& feature) {
               return feature.is_string() && feature.get<std::string>() == kLogRequestFeature;
           });
}

}  // namespace

void Session::refreshAccount(std::function<void(std::optional<SyncError>)> finished) {
    const std::weak_ptr<Session> weak = weak_from_this();
    Request::executeSecureRequest(
        shared_from_this(), HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt,
        [weak, finished = std::move(finished)](Result<nlohmann::json> outcome) {
            // Runs after the outcome's own main-queue posts, which were queued first.
            const auto finish = [finished,
                                 error = outcome.error() ? std::optional<SyncError>(*outcome.error()) : std::nullopt] {
                if (finished) {
                    DispatchQueue::main().async([finished, error] { finished(error); });
                }
            };
            const std::shared_ptr<Session> session = weak.lock();
            if (!session || !session->valid()) {
                finish();
                return;
            }
            const std::shared_ptr<ObjectContext> background = session->backgroundMOC();
            if (!background) {
                session->applyAccountRefresh(outcome);
                finish();
                return;
            }
            background->perform([weak, outcome = std::move(outcome), finish] {
                if (const std::shared_ptr<Session> valid = weak.lock(); valid && valid->valid()) {
                    valid->applyAccountRefresh(outcome);
                }
                finish();
            });
        });
}

std::optional<ConfigError> Session::refusalOf(const SyncError& error) {
    switch (error.code) {
    case SyncError::Code::unauthorized: return ConfigError::sessionExpired;
    case SyncError::Code::userDisabled: return ConfigError::accountDisabled;
    case SyncError::Code::appVersionExpired:
        return buildIsRefused(error) ? std::optional(ConfigError::expiredAppVersion) : std::nullopt;
    default: return std::nullopt;  // a passing failure: the next refresh tries again
    }
}

void Session::applyAccountRefresh(const Result<nlohmann::json>& outcome) {
    if (const SyncError* error = outcome.error()) {
        if (const std::optional<ConfigError> refusal = refusalOf(*error)) {
            // The user is no longer signed in; an old build may still be.
            postRefusal(*refusal, weak_from_this(), *refusal != ConfigError::expiredAppVersion);
        }
        return;
    }
    const nlohmann::json& reply = *outcome.value();
    const auto user = reply.find("user");
    if (user != reply.end() && user->is_object()) {
        if (const std::shared_ptr<ObjectContext> context = currentMOC()) {
            try {
                (void)Account::insertOrUpdate(*user, context.get());
                saveBackgroundMOC();
            } catch (const StoreError&) {
                // Logged where the read failed; the next refresh applies the record.
            }
        }
        if (hasLogRequest(*user)) {
            FeedbackReport(FeedbackReport::kAutomatedSubject, FeedbackReport::kAutomatedMessage).sendAutomatedReport();
        }
    }
    const auto notifications = reply.find("notifications");
    setAppNotifications(notifications != reply.end() && notifications->is_string()
                            ? std::optional<std::string>(notifications->get<std::string>())
                            : std::nullopt);
}

}  // namespace plimo
