#include "PlimoCore/Sync/PushTask.hpp"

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
    access->addDependency(kits);
    const std::vector<std::shared_ptr<Task>> chain{spaces, kits, sections, items, assets};
    chainDependencies(chain);
    push->addTasks(chain);
    push->addTasks({access});
    return push;
}

}  // namespace plimo
