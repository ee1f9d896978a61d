// The push: sends the local changes of the session's store to the cloud service
// and applies the answers. One group ("push_all") of six operations: spaces, then
// kits; after kits, kit access on its own and the chain sections, items, assets.
// An operation whose dependency did not complete cancels itself unsent.
//
// Made with PushTask::make(); runs once. Any thread.
#pragma once

#include <memory>

#include "PlimoCore/Sync/GroupTask.hpp"

namespace plimo {

class Session;

class PushTask : public GroupTask {
public:
    // The push of `session` with its six operations.
    static std::shared_ptr<PushTask> make(const std::shared_ptr<Session>& session);

    PushTask() : GroupTask("push_all") {}
};

}  // namespace plimo
