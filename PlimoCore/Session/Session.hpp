// The signed-in user's session. Only the members that the framework needs so far
// exist: which session is open, whose it is, the credentials that sign the requests
// made for it, and its store with its two contexts.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Threading/ObserverList.hpp"
#include "Platform/Threading/Mutex.hpp"

#include "PlimoCore/Session/AccessToken.hpp"

namespace plimo {

class Item;
class ManagedObject;
class ManagedObjectContext;
class ObjectContext;

class Session {
public:
    // A session of `accountID`. `managedContext` is its store stack; a session
    // without one has no contexts (every fetch through it finds nothing).
    Session(std::string accountID, std::optional<std::string> email,
            std::shared_ptr<ManagedObjectContext> managedContext = nullptr);
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The one open session, or nullptr. Any thread.
    static std::shared_ptr<Session> current();
    // Makes `session` (nullptr: none) the open one. When that changes which session is
    // open, the current-session observers are told, on the calling thread.
    static void setCurrent(std::shared_ptr<Session> session);
    // Registers `callback` for every change of the open session (to another one or to
    // none, as when a session closes); it receives the new one. Stays registered while
    // the token lives. Callbacks run outside every lock of the session.
    static ObservationToken observeCurrent(std::function<void(const std::shared_ptr<Session>&)> callback);
    // The current session when `object` lives in a context of that session's store;
    // nullptr otherwise (no session, no context, or another store). An object read
    // from one user's store must never be paired with another user's session (one
    // that was closed and replaced while the object was still held): that would
    // write the new user's data into the old user's store.
    // Requires: runs on the queue of the object's context.
    static std::shared_ptr<Session> ofObject(const ManagedObject& object);

    const std::string& accountID() const { return accountID_; }
    const std::optional<std::string>& email() const { return email_; }

    // The credentials issued at login; none until then. Any thread.
    std::optional<AccessToken> accessToken() const;
    void setAccessToken(std::optional<AccessToken> token);

    // The store stack; nullptr for a session without a store. Any thread.
    const std::shared_ptr<ManagedObjectContext>& managedContext() const { return managedContext_; }
    // The main-queue context, for everything the user sees.
    std::shared_ptr<ObjectContext> mainMOC() const;
    // The background context, for sync, imports and the local HTTP API.
    std::shared_ptr<ObjectContext> backgroundMOC() const;
    // The context of the calling thread: the one whose queue it runs on (the main
    // context on the main thread); elsewhere the background context, which such a
    // caller must only use inside its perform().
    std::shared_ptr<ObjectContext> currentMOC() const;

    // Forward to the stack's saves (no-ops without a store).
    void saveMainMOC();
    void saveBackgroundMOC();
    void saveCurrentMOC();

    // Sends the local changes soon: saves the main context, then hands the request to
    // the push handler, which schedules the push. Returns at once; never fails.
    // Requires: the main thread.
    void push();
    // push() of the open session; nothing without one. Requires: the main thread.
    static void pushCurrent();
    // What push() calls after its save; the sync engine installs it. Without one, a
    // push only saves. Any thread.
    using PushHandler = std::function<void(Session&)>;
    void setPushHandler(PushHandler handler);

    // Asks for the upload of the file of `item`'s asset: hands the item to the upload
    // handler, which schedules the transfer. Without one (the upload queue installs
    // it), nothing is scheduled. Requires: runs on the queue of the item's context.
    void queueUpload(const Item& item);
    // What queueUpload() calls. Any thread.
    using UploadHandler = std::function<void(Session&, const Item&)>;
    void setUploadHandler(UploadHandler handler);

private:
    const std::string accountID_;
    const std::optional<std::string> email_;
    const std::shared_ptr<ManagedObjectContext> managedContext_;

    mutable Mutex mutex_;
    std::optional<AccessToken> accessToken_ PLIMO_GUARDED_BY(mutex_);
    std::shared_ptr<const PushHandler> pushHandler_ PLIMO_GUARDED_BY(mutex_);
    std::shared_ptr<const UploadHandler> uploadHandler_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
