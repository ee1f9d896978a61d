// Which session is current: Session::setCurrent() for a configuration,
// Session::removeCurrent() and Session::logOut(), and the shared manager's
// sign-out that log-out and login share.
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Notify/NotificationCenter.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/AccessTokenKeeper.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo {
namespace {

// Stops every fetch and render of the image store, so none of them finishes into
// the signed-out user's caches. Without a Config no store can have been made, so
// there is nothing to stop (and shared() would require one).
void cancelImageWork() {
    if (Config::currentIfInstalled()) {
        ImageStore::shared().cancelAll();
    }
}

void postStatusChange() { NotificationCenter::defaultCenter().post(AppStateNotification::Name::statusDidChange); }

}  // namespace

std::shared_ptr<Session> Session::setCurrent(const SessionConfig& config, SessionOpenFailure* failure) {
    assertOnQueue(DispatchQueue::main());
    if (const std::shared_ptr<Session> current = Session::current()) {
        if (current->accountID() == config.accountID()) {
            return current;
        }
        // Ended before the new one opens: the old session's queued work must find
        // it invalid rather than run beside the new user's, and its local API must
        // be stopped before the new session starts its own.
        removeCurrent();
    }
    std::shared_ptr<Session> session = make(config, failure);
    if (!session) {
        return nullptr;
    }
    setCurrent(session);
    if (session->valid()) {
        if (const std::shared_ptr<ObjectContext> background = session->backgroundMOC()) {
            background->perform([weak = std::weak_ptr<Session>(session)] {
                if (const std::shared_ptr<Session> opened = weak.lock(); opened && opened->valid()) {
                    opened->queueAllUploads();
                    opened->queueMissingFiles();
                }
            });
        }
    }
    if (config.persistent()) {
        InfoFile::setCurrentUser(config.accountID(), {{"app_version", Config::buildNumber()}});
        // A failure is logged and reported; the session stays current for this run.
        if (std::string cause; !InfoFile::save(&cause) && failure != nullptr) {
            failure->outOfSpace = cause == kNoSpaceLeft;
            failure->reason = std::move(cause);
        }
        keepAccessToken(config.accessToken());
    }
    postStatusChange();
    return session;
}

void Session::removeCurrent() {
    assertOnQueue(DispatchQueue::main());
    if (const std::shared_ptr<Session> current = Session::current()) {
        current->invalidate();
        setCurrent(std::shared_ptr<Session>());
    }
}

void Session::logOut() { SessionManager::sharedManager().logout(true); }

void SessionManager::logout(bool notify) {
    assertOnQueue(DispatchQueue::main());
    Session::removeCurrent();
    (void)takeSessionLoginFlags();
    cancelImageWork();
    InfoFile::removeCurrentUser();
    (void)InfoFile::save();
    log::info("Logging out...");
    // A save still waiting for the keychain would write after the deletion.
    abandonKeepingAccessToken();
    deleteCredentials();
    // Posted also when the credentials could not be listed: the session is gone
    // either way, and the application must leave its screens.
    if (notify) {
        postStatusChange();
    }
}

}  // namespace plimo
