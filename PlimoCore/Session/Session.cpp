/*
 * Keeps the process's one current session and gives threads access to a session's credentials,
 * contexts, saves and handlers. The current session is guarded by a mutex of this file, a
 * session's own fields by mutex_ or syncMutex_. Handlers and observers are called only after the
 * lock is released, because they may call back into the session. Changes flow from push(), which
 * saves the main context before its handler runs, while queueUpload() passes an item on unsaved; a
 * later save of the main context then releases the uploads that waited for it.
 */
#include "PlimoCore/Session/Session.hpp"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Dispatch/DispatchTimer.hpp"
#include "Platform/Notify/NotificationCenter.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/AppStateNotification.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo {
namespace {

std::mutex currentMutex;
std::shared_ptr<Session> currentSession;  // guarded by currentMutex

// A function-local static is built on first use, so code running during static initialisation can
// already register an observer.
ObserverList<const std::shared_ptr<Session>&>& currentObservers() {
    static ObserverList<const std::shared_ptr<Session>&> observers;
    return observers;
}

}  // namespace

// Creates the queues but links no delegate and starts no work; linking the session to its store
// and queues is left to make().
Session::Session(std::string accountID, std::optional<std::string> email,
                 std::shared_ptr<ManagedObjectContext> managedContext)
    : accountID_(std::move(accountID)),
      managedContext_(std::move(managedContext)),
      syncQueue_(TaskQueue::make()),
      downloadQueue_(TaskQueue::make("Downloads", kConcurrentDownloads)),
      uploadQueue_(TaskQueue::make("Uploads", kConcurrentUploads)),
      processQueue_(DispatchQueue::make("SyncOperationProcessQueue")),
      transferQueue_(DispatchQueue::make("SessionTransferEvents")),
      email_(std::move(email)) {}

Session::~Session() {
    // A session nobody ended: what its background context still runs of it (the data
    // fixes of its opening) stops at its next step and ends before the members go.
    valid_ = false;
    // valid_ must be false before this wait: blocks that test it then stop early, where the other
    // order would sit through all their work.
    if (managedContext_) {
        managedContext_->backgroundContext()->queue().waitForQueuedBlocks();
    }
    log::debug("Session deinitialized!!");
}

std::optional<std::string> Session::email() const {
    const MutexLock lock(mutex_);
    return email_;
}

void Session::setEmail(std::optional<std::string> email) {
    const MutexLock lock(mutex_);
    email_ = std::move(email);
}

// Stops the program on an ended session rather than returning nullptr, which already means a
// session made without make().
std::shared_ptr<Account> Session::account() const {
    if (!valid()) {
        fatal("Session::account read after invalidate()");
    }
    const MutexLock lock(mutex_);
    return account_;
}

std::optional<AccessToken> Session::accessToken() const {
    const MutexLock lock(mutex_);
    return accessToken_;
}

void Session::setAccessToken(std::optional<AccessToken> token) {
    const MutexLock lock(mutex_);
    accessToken_ = std::move(token);
}

std::optional<std::string> Session::appNotifications() const {
    const MutexLock lock(mutex_);
    return appNotifications_;
}

void Session::setAppNotifications(std::optional<std::string> notifications) {
    bool changed = false;
    {
        const MutexLock lock(mutex_);
        changed = appNotifications_ != notifications;
        appNotifications_ = std::move(notifications);
    }
    // Posted after the lock's scope, so an observer that reads appNotifications() does not meet a
    // mutex_ still held. Setting the same text again posts nothing.
    if (changed) {
        NotificationCenter::defaultCenter().postOnMain(AppStateNotification::Name::notificationsDidChange);
    }
}

// Gives nullptr once the delegate is gone; otherwise the returned pointer keeps it alive while the
// caller uses it.
std::shared_ptr<LocalAPIDelegate> Session::apiDelegate() const {
    const MutexLock lock(mutex_);
    return apiDelegate_.lock();
}

void Session::setApiDelegate(std::weak_ptr<LocalAPIDelegate> delegate) {
    const MutexLock lock(mutex_);
    apiDelegate_ = std::move(delegate);
}

// Guarded by syncMutex_ like the other sync dates, not by mutex_.
std::optional<std::chrono::system_clock::time_point> Session::cleanupLastRun() const {
    const MutexLock lock(syncMutex_);
    return cleanupLastRun_;
}

void Session::setCleanupLastRun(std::chrono::system_clock::time_point when) {
    const MutexLock lock(syncMutex_);
    cleanupLastRun_ = when;
}

std::shared_ptr<Session> Session::current() {
    const std::lock_guard lock(currentMutex);
    return currentSession;
}

void Session::setCurrent(std::shared_ptr<Session> session) {
    // Requests made for no one in particular sign with the open session's token.
    AccessTokenSource::setCurrentLookup(
        []() -> std::shared_ptr<const AccessTokenSource> { return Session::current(); });
    {
        const std::lock_guard lock(currentMutex);
        // Setting the same session again, or none when there is none, tells nobody.
        if (currentSession == session) {
            return;
        }
        // Copied, not moved: the observers below still need `session`.
        currentSession = session;
    }
    // Outside the lock because observers may call current(), and locking a std::mutex twice on one
    // thread is undefined behaviour.
    currentObservers().notify(session);
}

std::shared_ptr<Session> Session::ofObject(const ManagedObject& object) {
    const ObjectContext* context = object.managedObjectContext();
    std::shared_ptr<Session> session = current();
    if (context == nullptr || !session || !session->managedContext()) {
        return nullptr;
    }
    // Stores are compared, not contexts, so an object in the main, the background or a read
    // context of the same store matches.
    if (context->sharedStore() != session->managedContext()->store()) {
        return nullptr;
    }
    return session;
}

ObservationToken Session::observeCurrent(std::function<void(const std::shared_ptr<Session>&)> callback) {
    return currentObservers().add(std::move(callback));
}

ObserverList<Session&>& Session::openedHooks() {
    static ObserverList<Session&> hooks;
    return hooks;
}

ObserverList<Session&>& Session::closingHooks() {
    static ObserverList<Session&> hooks;
    return hooks;
}

ObservationToken Session::addLifecycleHooks(LifecycleHooks hooks) {
    // A failing hook (a server that cannot start, say) is logged; the session and
    // the other hooks go on.
    const auto guarded = [](std::function<void(Session&)> hook) {
        // Catches what derives from std::exception; anything else thrown by a hook passes through.
        return [hook = std::move(hook)](Session& session) {
            try {
                hook(session);
            } catch (const std::exception& error) {
                log::error(std::string("Session hook failed: ") + error.what());
            }
        };
    };
    auto tokens = std::make_shared<std::vector<ObservationToken>>();
    // An empty hook is not registered: calling an empty std::function throws, which would be
    // logged as a failed hook for every session.
    if (hooks.opened) {
        tokens->push_back(openedHooks().add(guarded(std::move(hooks.opened))));
    }
    if (hooks.closing) {
        tokens->push_back(closingHooks().add(guarded(std::move(hooks.closing))));
    }
    // One token stands for both registrations: ending it clears the vector and with it the tokens
    // inside.
    return ObservationToken([tokens] { tokens->clear(); });
}

SessionConfigOptions Session::loginFlags() { return SessionManager::sharedManager().sessionLoginFlags(); }

void Session::setLoginFlags(SessionConfigOptions flags) { SessionManager::sharedManager().setSessionLoginFlags(flags); }

std::shared_ptr<ObjectContext> Session::mainMOC() const {
    return managedContext_ ? managedContext_->mainContext() : nullptr;
}

std::shared_ptr<ObjectContext> Session::backgroundMOC() const {
    return managedContext_ ? managedContext_->backgroundContext() : nullptr;
}

std::shared_ptr<ObjectContext> Session::currentMOC() const {
    if (!managedContext_) {
        return nullptr;
    }
    // The running context decides before the thread does. A block on a read context of this store
    // gets that context; a worker thread running none gets the background context; one running a
    // context of another store is treated as if it ran none.
    ObjectContext* running = ObjectContext::current();
    if (running == managedContext_->backgroundContext().get()) {
        return managedContext_->backgroundContext();
    }
    // A read context of this store (the local API's reads) reads for itself.
    if (running != nullptr && running != managedContext_->mainContext().get() &&
        running->sharedStore() == managedContext_->store()) {
        // Turns the raw pointer into a shared one, so the context lives as long as the caller
        // holds it.
        return running->shared_from_this();
    }
    if (running == managedContext_->mainContext().get() || isMainThread()) {
        return managedContext_->mainContext();
    }
    return managedContext_->backgroundContext();
}

// The validity test keeps late callers from saving into a store stack that invalidate() has torn
// down.
void Session::saveMainMOC() {
    if (managedContext_ && valid()) {
        managedContext_->saveMainContext();
    }
}

void Session::saveBackgroundMOC() {
    if (managedContext_ && valid()) {
        managedContext_->saveBackgroundContext();
    }
}

void Session::saveCurrentMOC() {
    if (managedContext_) {
        managedContext_->saveCurrentContext();
    }
}

void Session::push() {
    if (!valid()) {
        return;
    }
    // Saved first, so that the push finds the user's latest edits in the store.
    saveMainMOC();
    std::shared_ptr<const PushHandler> handler;
    {
        const MutexLock lock(mutex_);
        // Only the pointer is copied under the lock. The handler can then use accessors that take
        // mutex_, and if setPushHandler() replaces it meanwhile, this copy stays alive until the
        // call ends.
        handler = pushHandler_;
    }
    // Two cases are left out: no handler was set, or an empty function was.
    if (handler && *handler) {
        (*handler)(*this);
    }
}

void Session::pushCurrent() {
    if (const std::shared_ptr<Session> session = current()) {
        session->push();
    }
}

void Session::setPushHandler(PushHandler handler) {
    // Wrapped once here, so push() copies a pointer and not the function with its captures.
    auto shared = std::make_shared<const PushHandler>(std::move(handler));
    const MutexLock lock(mutex_);
    pushHandler_ = std::move(shared);
}

// Unlike push(), this saves nothing: whether an asset's unsaved changes hold the upload back is
// for the handler to decide.
void Session::queueUpload(const Item& item) {
    if (!valid()) {
        return;
    }
    std::shared_ptr<const UploadHandler> handler;
    {
        const MutexLock lock(mutex_);
        handler = uploadHandler_;
    }
    if (handler && *handler) {
        (*handler)(*this, item);
    }
}

void Session::setUploadHandler(UploadHandler handler) {
    auto shared = std::make_shared<const UploadHandler>(std::move(handler));
    const MutexLock lock(mutex_);
    uploadHandler_ = std::move(shared);
}

void Session::mainContextEvent(ObjectContext& /*context*/, ContextEventKind kind) {
    // Uploads held back for an asset's unsaved changes can go now that the save has happened;
    // other events leave them waiting.
    if (kind == ContextEventKind::saved) {
        releaseContextSavePool();
    }
}
// Nothing to release here: that pool waits for saves of the main context only.
void Session::backgroundContextEvent(ObjectContext& /*context*/, ContextEventKind /*kind*/) {}

}  // namespace plimo
