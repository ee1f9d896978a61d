/*
 * Opens a store file in the test's folder, builds a session over it and makes that current, then
 * undoes this in the destructor.
 */
#include "tests/support/SessionFixture.hpp"

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"

namespace plimo::test {

SessionFixture::SessionFixture(std::shared_ptr<const Model> model) {
    // `folder` is declared before `stack` and `session`, so it is destroyed after them.
    stack = ManagedObjectContext::make(folder / "user_42.sqlite", ManagedObjectContext::StoreType::sqlite,
                                       model ? std::move(model) : currentModel());
    session = std::make_shared<Session>("42", std::nullopt, stack);
    Session::setCurrent(session);
}

SessionFixture::~SessionFixture() {
    // Cleared before the waits, so blocks that end during them find no current session; the main
    // queue is drained last.
    Session::setCurrent(nullptr);
    stack->backgroundContext()->performAndWait([] {});  // let queued background work end
    drainMainQueue();
}

std::shared_ptr<ManagedObject> SessionFixture::insert(ObjectContext& context, const std::string& entity,
                                                      const std::vector<std::pair<std::string, Value>>& values) {
    auto object = context.insertNewObject(entity);
    for (const auto& [key, value] : values) {
        object->setValue(key, value);
    }
    return object;
}

}  // namespace plimo::test
