// A task that syncs on behalf of one session: its store work runs in blocks on that
// session's background context, one block at a time with every other sync task of
// the session, and its requests are signed with that session's token only.
//
// The session is held weakly: once it is gone, the task cancels itself at its next
// step (preparing, executing or performing a block). An exception that escapes a
// block (a store that cannot save, say) ends the task as failed with SyncError
// unknown and the exception's text; it is never swallowed.
//
// Made with std::make_shared. prepare() and execute() run on the queue's thread;
// perform() and performAndWait() may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PlimoCore/Sync/Task.hpp"

namespace plimo {

class ObjectContext;
class Session;

class SyncTask : public Task {
public:
    using Block = std::function<void(ObjectContext&)>;

    SyncTask(std::string identifier, const std::shared_ptr<Session>& session);

    // The session, or nullptr once it is gone.
    std::shared_ptr<Session> session() const { return session_.lock(); }

    // Runs `block` with the session's background context, later on that context's
    // queue. When the task is cancelled or finished, or its session is gone, at the
    // time of the call, the block is dropped and the task cancelled instead (which
    // for an ended task only logs). The block keeps the task alive until it has run.
    void perform(Block block);
    // The same, but runs the block on the context's queue and returns after it.
    void performAndWait(const Block& block);

protected:
    // Runs prepare(in:) on the background context and waits for it; cancels the
    // task when it is cancelled already or its session is gone.
    void prepare() override;
    // Schedules execute(in:) on the background context; cancels the task as above.
    void execute() override;

    // Hooks, on the background context's queue. prepareIn() does nothing here;
    // executeIn() is the task's work and must end the task.
    virtual void prepareIn(ObjectContext& context);
    virtual void executeIn(ObjectContext& context);

    // The session when the task may still do its work: neither cancelled nor finished
    // and the session is there and valid; nullptr otherwise.
    std::shared_ptr<Session> liveSession() const;

    // Saves the background context (conflicts settled once). Throws
    // SyncErrorException (unknown) when the changes could not be stored, so the
    // block's task fails rather than move on past unsaved data. Does nothing when the
    // task is no longer live. Requires: the background context's queue.
    void saveContext(ObjectContext& context) const;

    // The background context when a block may be performed now; nullptr after
    // cancelling the task.
    std::shared_ptr<ObjectContext> blockContext();

private:
    // Runs `block`, turning an escaping exception into the task's failure.
    void run(const Block& block, ObjectContext& context);

    const std::weak_ptr<Session> session_;
};

// Saves the background context of `session` (conflicts settled once; nothing is
// saved without a session or its store) and throws SyncErrorException (unknown,
// `failure`) when changes are left in `context`, its background context, so that
// sync work never moves on past data that did not reach the store.
// Requires: the queue of `context`.
void saveBackgroundContextOrThrow(const Session* session, ObjectContext& context, const char* failure);

}  // namespace plimo
