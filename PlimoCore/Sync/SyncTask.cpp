/*
 * Runs a task's work as blocks on the queue of the session's background context and turns
 * exceptions into the task's failure. prepare() waits for prepareIn(), while execute() only queues
 * executeIn() and returns. Both get their context from blockContext() and pass through run().
 */
#include "PlimoCore/Sync/SyncTask.hpp"

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

SyncTask::SyncTask(std::string identifier, const std::shared_ptr<Session>& session)
    : Task(std::move(identifier)), session_(session) {}

std::shared_ptr<Session> SyncTask::liveSession() const {
    std::shared_ptr<Session> owner = session();
    return owner && owner->valid() && isValid() ? owner : nullptr;
}

// Without a session, a valid task or a context the task cancels itself, so callers just return on
// null.
std::shared_ptr<ObjectContext> SyncTask::blockContext() {
    const std::shared_ptr<Session> owner = session();
    std::shared_ptr<ObjectContext> context = owner && isValid() ? owner->backgroundMOC() : nullptr;
    if (!context) {
        cancel();
    }
    return context;
}

// Finishes the task only on failure; after a normal return the block's own code has to see to the
// end.
void SyncTask::run(const Block& block, ObjectContext& context) {
    try {
        block(context);
    } catch (const SyncErrorException& error) {
        log::error(error.error());
        finishWith(error.error());
    } catch (const std::exception& error) {
        // A store that cannot write (a full disk) must end the task, not be skipped.
        log::error(std::string("Sync block failed: ") + error.what());
        finishWith(SyncError(SyncError::Code::unknown, error.what()));
    }
}

void SyncTask::prepare() {
    if (const std::shared_ptr<ObjectContext> context = blockContext()) {
        context->performAndWait([&] { run([this](ObjectContext& in) { prepareIn(in); }, *context); });
    }
}

void SyncTask::execute() {
    perform([this](ObjectContext& context) { executeIn(context); });
}

void SyncTask::perform(Block block) {
    const std::shared_ptr<ObjectContext> context = blockContext();
    if (!context) {
        return;
    }
    auto self = std::static_pointer_cast<SyncTask>(shared_from_this());
    // Holding self keeps the task alive until the queued block has run; the context is held
    // weakly, so the queue entry does not prolong its life.
    context->perform([self, block = std::move(block), weakContext = std::weak_ptr<ObjectContext>(context)] {
        if (const std::shared_ptr<ObjectContext> in = weakContext.lock()) {
            // Only a warning: the block still runs in a finished task.
            if (self->isFinished()) {
                log::warn(true, "Performing block in finished operation");
            }
            self->run(block, *in);
        }
    });
}

void SyncTask::performAndWait(const Block& block) {
    const std::shared_ptr<ObjectContext> context = blockContext();
    if (!context) {
        return;
    }
    // Capturing by reference is sound here because the call returns after the block has run.
    context->performAndWait([&] {
        if (isFinished()) {
            log::warn(true, "Performing block in finished operation");
        }
        run(block, *context);
    });
}

// Once the session or task is no longer valid this returns without saving and without an error.
void SyncTask::saveContext(ObjectContext& context) const {
    const std::shared_ptr<Session> owner = liveSession();
    if (!owner || !owner->managedContext()) {
        return;
    }
    saveBackgroundContextOrThrow(owner.get(), context, "The changes could not be stored");
}

void SyncTask::prepareIn(ObjectContext&) {}

// Subclasses must override this one, whereas prepareIn() may be left as it is.
void SyncTask::executeIn(ObjectContext&) { fatal("SyncOperation subclass should never call super.execute(in:)"); }

void saveBackgroundContextOrThrow(const Session* session, ObjectContext& context, const char* failure) {
    std::optional<std::string> cause;
    if (session != nullptr && session->managedContext()) {
        cause = session->managedContext()->saveBackgroundContext();
    }
    // Changes left in the context decide on failure, not the reported cause, which only extends
    // the message: "The changes could not be stored. disk full". Without a managed context nothing
    // is saved, so pending changes throw too.
    if (context.hasChanges()) {
        throw SyncErrorException(
            SyncError(SyncError::Code::unknown, std::string(failure) + (cause ? ". " + *cause : std::string())));
    }
}

}  // namespace plimo
