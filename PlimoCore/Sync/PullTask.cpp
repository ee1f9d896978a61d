/*
 * Runs the four pull operations around one token map that they share. prepare() fills the map from
 * the store, the operations read it through parameters() and advance it through setToken(), and
 * finish() writes it back before the pull completes. The mutex guards the map because operations
 * can run side by side; it is not held while waiting for the context's queue.
 */
#include "PlimoCore/Sync/PullTask.hpp"

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/Meta.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/EntityPullOperation.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"

namespace plimo {

std::shared_ptr<PullTask> PullTask::make(const std::shared_ptr<Session>& session) {
    auto pull = std::make_shared<PullTask>(session);
    // Weak, because the pull's queue holds the operations: a strong pointer back would be a cycle
    // that keeps both alive.
    const std::weak_ptr<TokenProvider> provider = pull;
    auto spaces = std::make_shared<SpacePullOperation>(provider, session);
    auto spaceMembers = std::make_shared<SpaceMemberPullOperation>(provider, session);
    auto kits = std::make_shared<KitPullOperation>(provider, session);
    auto kitMembers = std::make_shared<KitMemberPullOperation>(provider, session);
    // Space members and kits may run side by side once the spaces are in. If the spaces fail, the
    // operations that depend on them cancel themselves, so no later route is pulled without the
    // rows it builds on.
    spaceMembers->addDependency(spaces);
    kits->addDependency(spaces);
    kitMembers->addDependency(kits);
    pull->addTasks({spaces, spaceMembers, kits, kitMembers});
    return pull;
}

PullTask::PullTask(const std::shared_ptr<Session>& session) : GroupTask("pull_all"), session_(session) {}

nlohmann::json PullTask::parameters(SyncTokenKey key) const {
    const MutexLock lock(mutex_);
    // A key without a token gives an empty object, so no "token" parameter is sent; a held "abc"
    // gives {"token": "abc"}.
    const auto found = tokens_.find(key);
    return found == tokens_.end() ? nlohmann::json::object() : nlohmann::json{{"token", found->second}};
}

void PullTask::setToken(const std::string& token, SyncTokenKey key) {
    const MutexLock lock(mutex_);
    tokens_[key] = token;
}

std::map<SyncTokenKey, std::string> PullTask::tokens() const {
    const MutexLock lock(mutex_);
    return tokens_;
}

void PullTask::prepare() { loadTokens(); }

void PullTask::loadTokens() {
    const std::shared_ptr<Session> owner = session();
    const std::shared_ptr<ObjectContext> context = owner ? owner->backgroundMOC() : nullptr;
    if (!context) {
        cancel();
        return;
    }
    // Filled without the mutex, then moved in whole: tokens held before are replaced, not merged.
    std::map<SyncTokenKey, std::string> loaded;
    // The rows live on the background context: read them on its queue. A key with
    // two rows reads the one that saveTokens() writes.
    context->performAndWait([&] {
        for (const auto& [text, row] : Meta::rowsForGroup(MetaGroup::SyncToken, context.get())) {
            if (const std::optional<SyncTokenKey> key = syncTokenKeyFromRawValue(text)) {
                loaded[*key] = row->value();
            }
        }
    });
    const MutexLock lock(mutex_);
    tokens_ = std::move(loaded);
}

void PullTask::saveTokens(ObjectContext& context) const {
    // Walks a copy, so the mutex is free while the store is being written.
    for (const auto& [key, token] : tokens()) {
        if (!Meta::set(token, key, MetaGroup::SyncToken, &context)) {
            throw SyncErrorException(SyncError(SyncError::Code::unknown, "The sync tokens could not be stored"));
        }
    }
    saveBackgroundContextOrThrow(session().get(), context, "The sync tokens could not be stored");
}

void PullTask::finish() {
    const std::shared_ptr<Session> owner = session();
    const std::shared_ptr<ObjectContext> context = owner && owner->valid() ? owner->backgroundMOC() : nullptr;
    if (context) {
        // Written before the pull reports its end, so whoever waits for the pull finds
        // the tokens stored, and a failed save fails the pull.
        std::optional<SyncError> failure;
        context->performAndWait([&] {
            if (!owner->valid()) {
                return;  // closed meanwhile: its store takes nothing more
            }
            // Both kinds of exception are caught inside the block and carried out in `failure`, so
            // none has to cross performAndWait().
            try {
                saveTokens(*context);
            } catch (const SyncErrorException& error) {
                failure = error.error();
            } catch (const std::exception& error) {
                failure = SyncError(SyncError::Code::unknown, error.what());
            }
        });
        if (failure) {
            log::error(*failure);
            finishWith(std::move(*failure));
            return;
        }
    }
    // Also reached when there is no valid session to save into: the pull then completes without
    // storing tokens. A failed save has returned above, so the task is ended once.
    Task::finish();
}

}  // namespace plimo
