// Fetches one kit as its space sees it, with the list of the kit's versions, and
// applies both to the store ("kit_version_fetch"). The session queues it when a
// caller needs a kit's versions now rather than at the next pull.
//
// A refusal that carries the service's recovery object sets the local copies right
// before the task fails. There is no retry: a caller that needs the versions asks
// again. Made with std::make_shared; any thread.
#pragma once

#include <memory>
#include <string>

#include "PlimoCore/Errors/Result.hpp"
#include "PlimoCore/Sync/SyncTask.hpp"

namespace plimo {

class ScopeKit;

class KitVersionFetchTask : public SyncTask {
public:
    // Keeps the ids of `kit` and its space. Requires: the queue of the kit's context.
    KitVersionFetchTask(const ScopeKit& kit, const std::shared_ptr<Session>& session);

    const std::string& spaceID() const { return spaceID_; }
    const std::string& kitID() const { return kitID_; }

protected:
    void executeIn(ObjectContext& context) override;

private:
    void apply(const Result<nlohmann::json>& result, ObjectContext& context);

    const std::string spaceID_;
    const std::string kitID_;
};

}  // namespace plimo
