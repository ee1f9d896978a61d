#include "PlimoCore/Session/Session.hpp"

#include <mutex>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ManagedObject.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Session/ManagedObjectContext.hpp"

namespace plimo {
namespace {

std::mutex currentMutex;
std::shared_ptr<Session> currentSession;  // guarded by currentMutex

ObserverList<const std::shared_ptr<Session>&>& currentObservers() {
    static ObserverList<const std::shared_ptr<Session>&> observers;
    return observers;
}

}  // namespace

Session::Session(std::string accountID, std::optional<std::string> email,
                 std::shared_ptr<ManagedObjectContext> managedContext)
    : accountID_(std::move(accountID)),
      email_(std::move(email)),
      managedContext_(std::move(managedContext)) {}

Session::~Session() = default;

std::optional<AccessToken> Session::accessToken() const {
    const MutexLock lock(mutex_);
    return accessToken_;
}

void Session::setAccessToken(std::optional<AccessToken> token) {
    const MutexLock lock(mutex_);
    accessToken_ = std::move(token);
}

std::shared_ptr<Session> Session::current() {
    const std::lock_guard lock(currentMutex);
    return currentSession;
}

void Session::setCurrent(std::shared_ptr<Session> session) {
    {
        const std::lock_guard lock(currentMutex);
        if (currentSession == session) {
            return;
        }
        currentSession = session;
    }
    currentObservers().notify(session);
}

std::shared_ptr<Session> Session::ofObject(const ManagedObject& object) {
    const ObjectContext* context = object.managedObjectContext();
    std::shared_ptr<Session> session = current();
    if (context == nullptr || !session || !session->managedContext()) {
        return nullptr;
    }
    if (context->sharedStore() != session->managedContext()->store()) {
        return nullptr;
    }
    return session;
}

ObservationToken Session::observeCurrent(std::function<void(const std::shared_ptr<Session>&)> callback) {
    return currentObservers().add(std::move(callback));
}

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
    const ObjectContext* running = ObjectContext::current();
    if (running == managedContext_->backgroundContext().get()) {
        return managedContext_->backgroundContext();
    }
    if (running == managedContext_->mainContext().get() || isMainThread()) {
        return managedContext_->mainContext();
    }
    return managedContext_->backgroundContext();
}

void Session::saveMainMOC() {
    if (managedContext_) {
        managedContext_->saveMainContext();
    }
}

void Session::saveBackgroundMOC() {
    if (managedContext_) {
        managedContext_->saveBackgroundContext();
    }
}

void Session::saveCurrentMOC() {
    if (managedContext_) {
        managedContext_->saveCurrentContext();
    }
}

void Session::push() {
    saveMainMOC();
    std::shared_ptr<const PushHandler> handler;
    {
        const MutexLock lock(mutex_);
        handler = pushHandler_;
    }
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
    auto shared = std::make_shared<const PushHandler>(std::move(handler));
    const MutexLock lock(mutex_);
    pushHandler_ = std::move(shared);
}

void Session::queueUpload(const Item& item) {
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

}  // namespace plimo
