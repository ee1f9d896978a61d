// The pull: brings the signed-in user's spaces, space members, kits (with their
// versions and the user's access) and kit members from the cloud service into the
// session's store. One group of four operations, each paging one route from its
// own token: spaces first, then space members and kits, then kit members.
//
// The tokens ("SyncToken" Meta rows) are read when the pull starts, advance in
// memory page by page, and are written into the pull's own session's store only
// when all four operations have completed, and only while that session is valid.
// A pull that fails or is cancelled writes no token, so the next one asks for the
// same pages again. Made with PullTask::make(); any thread.
#pragma once

#include <map>
#include <memory>

#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Sync/GroupTask.hpp"
#include "PlimoCore/Sync/TokenProvider.hpp"

namespace plimo {

class ObjectContext;
class Session;

class PullTask : public GroupTask, public TokenProvider {
public:
    // The pull "pull_all" of `session`, with its four operations.
    static std::shared_ptr<PullTask> make(const std::shared_ptr<Session>& session);
    // Use make(): the operations need the pull as their (weak) token provider.
    explicit PullTask(const std::shared_ptr<Session>& session);

    std::shared_ptr<Session> session() const { return session_.lock(); }

    nlohmann::json parameters(SyncTokenKey key) const override;
    void setToken(const std::string& token, SyncTokenKey key) override;
    // The tokens held now.
    std::map<SyncTokenKey, std::string> tokens() const;

    // Writes every held token into `context` (one row per key) and saves it; throws
    // StoreError or SyncErrorException when the save fails.
    // Requires: the queue of `context`, the background context of the pull's session.
    void saveTokens(ObjectContext& context) const;

    // Saves the tokens, then completes; fails instead when they cannot be saved.
    // The group calls it when all four operations have completed.
    void finish() override;

protected:
    // Loads the stored tokens (loadTokens()); cancels the pull when its session is gone.
    void prepare() override;

private:
    void loadTokens();

    const std::weak_ptr<Session> session_;
    mutable Mutex mutex_;
    std::map<SyncTokenKey, std::string> tokens_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
