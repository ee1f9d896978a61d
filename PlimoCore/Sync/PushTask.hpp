// The push: sends the local changes of the session's store to the cloud service
// and applies the answers. One group ("push_all") of six operations: spaces, then
// kits; after kits, kit access on its own and the chain sections, items, assets.
// An operation whose dependency did not complete cancels itself unsent.
// Once it has ended it tells whether it sent anything and what the service
// refused of it.
//
// Made with PushTask::make(); runs once. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "PlimoCore/Sync/GroupTask.hpp"

namespace plimo {

class EntityPushTask;
class Session;

class PushTask : public GroupTask {
public:
    // The push of `session` with its six operations.
    static std::shared_ptr<PushTask> make(const std::shared_ptr<Session>& session);

    PushTask() : GroupTask("push_all") {}

    // Whether any of its operations sent elements.
    bool hasSent() const;
    // The first refusal recorded on a refused object, in the order the operations
    // run (spaces, kits, sections, items, assets, kit access); none without one.
    std::optional<SyncError> refusal() const;

private:
    std::vector<std::shared_ptr<EntityPushTask>> operations_;  // set by make(), then read only
};

}  // namespace plimo
