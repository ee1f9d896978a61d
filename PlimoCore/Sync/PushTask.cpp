/*
 * Builds the push as a group of dependent operations and reads their outcome back. The group runs
 * the operations, while operations_ keeps the same objects under their own type, so that hasSent()
 * and refusal() can question them afterwards.
 */
#include "PlimoCore/Sync/PushTask.hpp"

#include <algorithm>

#include "Platform/Operations/Operation.hpp"
#include "PlimoCore/Sync/PushOperations.hpp"

namespace plimo {

std::shared_ptr<PushTask> PushTask::make(const std::shared_ptr<Session>& session) {
    auto push = std::make_shared<PushTask>();
    auto spaces = std::make_shared<SpacePushOperation>(session);
    auto kits = std::make_shared<KitPushOperation>(session);
    auto access = std::make_shared<KitAccessPushOperation>(session);
    auto sections = std::make_shared<SectionPushOperation>(session);
    auto items = std::make_shared<ItemPushOperation>(session);
    auto assets = std::make_shared<AssetPushOperation>(session);
    // Access waits for kits but stays outside the chain, so sections, items and assets do not
    // depend on its outcome.
    access->addDependency(kits);
    const std::vector<std::shared_ptr<Task>> chain{spaces, kits, sections, items, assets};
    chainDependencies(chain);
    push->addTasks(chain);
    push->addTasks({access});
    // This order decides which refusal is reported: if both kits and items hold one, refusal()
    // returns that of kits.
    push->operations_ = {spaces, kits, sections, items, assets, access};
    return push;
}

bool PushTask::hasSent() const {
    return std::any_of(operations_.begin(), operations_.end(),
                       [](const std::shared_ptr<EntityPushTask>& operation) { return operation->hasSent(); });
}

std::optional<SyncError> PushTask::refusal() const {
    for (const std::shared_ptr<EntityPushTask>& operation : operations_) {
        if (std::optional<SyncError> refused = operation->refusal()) {
            return refused;
        }
    }
    return std::nullopt;
}

}  // namespace plimo
