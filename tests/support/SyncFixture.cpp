#include "tests/support/SyncFixture.hpp"

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/StandInSettings.hpp"

namespace plimo::test {

SyncFixture::SyncFixture(const std::string& email) : email(email) {
    const std::shared_ptr<Session> login = cloudFixture.login(email);
    userID = cloud().user(email)->id;
    demo = cloud().seedDemo(email);
    stack = ManagedObjectContext::make(folder / ("user_" + std::to_string(userID) + ".sqlite"),
                                       ManagedObjectContext::StoreType::sqlite, currentModel());
    session = std::make_shared<Session>(std::to_string(userID), email, stack);
    session->setAccessToken(login ? login->accessToken() : std::nullopt);
    Session::setCurrent(session);
    cloud().clearRecord();  // the login's request is no part of any test
}

SyncFixture::~SyncFixture() {
    // Ended before the folder goes: what is still in flight (the login's account
    // refresh, a task's last blocks) finds the session ended, not its store missing.
    Session::setCurrent(nullptr);
    session->invalidate();
    // The wait is bounded, so an operation that never ends cannot hang the whole test run.
    session->syncQueue()->waitUntilAllOperationsAreFinished(std::chrono::seconds(30));
    drainMainQueue();
}

Task::Status SyncFixture::run(const std::shared_ptr<Task>& task, std::chrono::seconds timeout) {
    session->syncQueue()->addOperation(task);
    // A timeout is recorded as a failure but does not stop the test, so the state returned below
    // may be that of a task still under way.
    if (!session->syncQueue()->waitUntilAllOperationsAreFinished(timeout)) {
        ADD_FAILURE() << "the task did not end within " << timeout.count() << " s";
    }
    // An empty block waits its turn behind those the task left on the background context.
    stack->backgroundContext()->performAndWait([] {});
    return task->state();
}

std::size_t SyncFixture::count(const std::string& entity) {
    std::size_t found = 0;
    // The count runs on the context's own queue; `found` can be captured by reference because the
    // call returns only once the block has run.
    background().performAndWait([&] { found = background().count(FetchRequest(entity)); });
    return found;
}

std::map<std::string, std::string> SyncFixture::childVariables(const std::filesystem::path& store,
                                                               const std::optional<AccessToken>& token) {
    // The given token wins, then the session's, then a default-constructed one.
    const AccessToken signing = token.value_or(session->accessToken().value_or(AccessToken{}));
    // The keys must match the names that childSession() reads.
    return {{"STORE", store.string()},
            {"CLOUD", cloud().baseURL()},
            {"USER", std::to_string(userID)},
            {"TOKEN", signing.token},
            {"SECRET", signing.secret}};
}

std::shared_ptr<Session> SyncFixture::childSession() {
    pointSettingsAtStandIn(KillableChild::variable("CLOUD"));
    Config::setup(Config(Config::Service::local(),
                         {.name = "Plimo", .bundleID = "com.plimoapp.Plimo", .version = "1.0", .buildNumber = 42},
                         "com.plimoapp.Plimo"));
    auto stack = ManagedObjectContext::make(KillableChild::variable("STORE"), ManagedObjectContext::StoreType::sqlite,
                                            currentModel());
    auto child = std::make_shared<Session>(KillableChild::variable("USER"), std::nullopt, stack);
    child->setAccessToken(
        AccessToken{.token = KillableChild::variable("TOKEN"), .secret = KillableChild::variable("SECRET")});
    Session::setCurrent(child);
    return child;
}

}  // namespace plimo::test
