// A sync whose session ends under it: the service refuses the session while a
// pull waits for its answer, or another user signs in while a push waits for its
// answer. The late answer writes into neither store; the refused or replaced
// user's store stays whole with its changes still waiting to be pushed.
#include <sqlite3.h>

#include "PlimoCore/Models/Accounts/KitVersion.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoCore/Sync/KitSyncOperation.hpp"
#include "PlimoCore/Sync/PullTask.hpp"
#include "PlimoCore/Sync/PushTask.hpp"

#include "tests/PlimoCore/Session/AccountFixture.hpp"
#include "tests/support/CloudFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;
using SessionSyncRefusal = AccountFixture;

// The first value that `sql` reads from user `id`'s store file, as text ("" when
// it cannot be read).
std::string onDiskText(const std::string& id, const std::string& sql) {
    const auto config = SessionConfig::forAccount(id, {}, SessionManager::sharedManager().persistentStoreCoordinator());
    sqlite3* db = nullptr;
    std::string value;
    if (config && sqlite3_open_v2(config->dbURL().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return value;
}

// A count read the same way (-1 when it cannot be read).
std::int64_t onDisk(const std::string& id, const std::string& sql) {
    const std::string text = onDiskText(id, sql);
    return text.empty() ? -1 : std::stoll(text);
}

std::string integrityOnDisk(const std::string& id) { return onDiskText(id, "PRAGMA integrity_check"); }

// Waits until the answers released late have reached the client and whatever they
// set off on `session`'s context and the main queue has run.
void settleLateAnswers(Session& session) {
    ASSERT_TRUE(CloudFixture::waitForRequestsAnswered());
    if (const std::shared_ptr<ObjectContext> background = session.backgroundMOC()) {
        background->performAndWait([] {});
    }
    drainMainQueue();
}

constexpr const char* kTokens = "SELECT count(*) FROM \"Meta\" WHERE \"group\" = 'SyncToken'";

TEST_F(SessionSyncRefusal, ARefusalOfTheAccountWhileThePullWaitsEndsItAsItsCodeSays) {
    struct Case {
        const char* name;
        int code;
        nlohmann::json recovery;
        ConfigError posted;
        bool signedOut;
    };
    // The running build is 100.
    const Case cases[] = {
        {"expired session", 401, nullptr, ConfigError::sessionExpired, true},
        {"version refused", 901, {{"minimum_osx_build", 101}}, ConfigError::expiredAppVersion, false},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string email = "user" + std::to_string(++run) + "@example.com";
        const std::shared_ptr<Session> session = signIn(email);
        ASSERT_TRUE(session);
        (void)cloud.seedDemo(email);
        const std::size_t postedBefore = postedErrors().size();

        // The service has done the pull's first request; its answer waits while the
        // account is refused.
        cloud.clearRecord();
        cloud.injectFault("GET", "/v4/sync/spaces", CloudStandIn::lateAnswer(10min));
        const auto pull = PullTask::make(session);
        session->syncQueue()->addOperation(pull);
        ASSERT_TRUE(runUntil([&] { return !cloud.requests("GET", "/v4/sync/spaces").empty(); }));
        cloud.injectFault("GET", "/v4/me", CloudStandIn::errorEnvelope(c.code, "refused", c.recovery));
        std::optional<std::optional<SyncError>> refreshed;
        session->refreshAccount([&](std::optional<SyncError> error) { refreshed.emplace(error); });
        ASSERT_TRUE(runUntil([&] { return refreshed.has_value(); }));
        cloud.releaseLateAnswers();  // only once the refusal is through
        ASSERT_TRUE(runUntil([&] { return pull->isFinished(); }));
        settleLateAnswers(*session);

        const std::vector<ConfigError> all = postedErrors();
        EXPECT_EQ(std::vector<ConfigError>(all.begin() + static_cast<long>(postedBefore), all.end()),
                  std::vector<ConfigError>{c.posted});
        EXPECT_EQ(session->valid(), !c.signedOut);
        EXPECT_EQ(pull->state().isCompleted(), !c.signedOut);
        EXPECT_EQ(session->hasAutoSyncTimer(), !c.signedOut) << "only a completed pull re-arms the automatic sync";
        const std::string id = session->accountID();
        if (c.signedOut) {
            EXPECT_EQ(Session::current(), nullptr);
            EXPECT_EQ(integrityOnDisk(id), "ok");
            EXPECT_EQ(onDisk(id, kTokens), 0) << "the late answer wrote nothing";
        } else {
            EXPECT_EQ(Session::current(), session);
            Session::removeCurrent();
            EXPECT_EQ(onDisk(id, kTokens), 4);
        }
    }
}

TEST_F(SessionSyncRefusal, AnotherUserSigningInWhileAPushWaitsGetsNothingOfIt) {
    const std::shared_ptr<Session> ann = signIn("ann@example.com");
    ASSERT_TRUE(ann);
    const DemoContent demo = cloud.seedDemo("ann@example.com");
    const auto runOnAnn = [&](const std::shared_ptr<Task>& task) {
        ann->syncQueue()->addOperation(task);
        EXPECT_TRUE(ann->syncQueue()->waitUntilAllOperationsAreFinished(60s));
        return task->state();
    };
    ASSERT_TRUE(runOnAnn(PullTask::make(ann)).isCompleted());
    ASSERT_TRUE(runOnAnn(std::make_shared<KitSyncOperation>(KitSyncOperation::VersionRef{demo.iconsKitID, 0}, ann))
                    .isCompleted());
    ObjectContext& background = *ann->backgroundMOC();
    background.performAndWait([&] {
        const auto section = KitVersion::fetch(demo.iconsKitID, 0, &background)->firstActiveSection();
        for (int i = 0; i < 3; ++i) {
            Item::heading("Late " + std::to_string(i), *section);
        }
        ann->saveBackgroundMOC();
    });
    const std::string pendingItems = "SELECT count(*) FROM \"Item\" WHERE \"hasUpdates\" = 1";
    const std::string annID = ann->accountID();

    // The service takes the items, but its answer comes after Bo has signed in.
    cloud.clearRecord();
    cloud.injectFault("POST", "/v4/sync/items", CloudStandIn::lateAnswer(10min));
    const auto push = PushTask::make(ann);
    ann->syncQueue()->addOperation(push);
    ASSERT_TRUE(runUntil([&] { return !cloud.requests("POST", "/v4/sync/items").empty(); }));
    const std::shared_ptr<Session> bo = signIn("bo@example.com");
    ASSERT_TRUE(bo);
    EXPECT_FALSE(ann->valid());
    ASSERT_TRUE(runUntil([&] { return push->isFinished(); }));
    cloud.releaseLateAnswers();  // only once Bo is in
    settleLateAnswers(*ann);

    EXPECT_EQ(Session::current(), bo);
    bo->saveMainMOC();
    EXPECT_EQ(onDisk(bo->accountID(), "SELECT count(*) FROM \"Item\""), 0);
    EXPECT_EQ(onDisk(bo->accountID(), "SELECT count(*) FROM \"ScopeKit\""), 0);
    EXPECT_EQ(integrityOnDisk(annID), "ok");
    EXPECT_EQ(onDisk(annID, pendingItems), 3) << "Ann's items wait for her next push";

    // Back as Ann, the push sends them again and the service takes them as repeats.
    const std::size_t onService = cloud.data().itemIDs(demo.iconsKitID, 0).size();
    const std::shared_ptr<Session> again = signIn("ann@example.com");
    ASSERT_TRUE(again);
    again->syncQueue()->addOperation(PushTask::make(again));
    ASSERT_TRUE(again->syncQueue()->waitUntilAllOperationsAreFinished(60s));
    again->backgroundMOC()->performAndWait([] {});
    Session::removeCurrent();
    EXPECT_EQ(onDisk(annID, pendingItems), 0);
    EXPECT_EQ(cloud.data().itemIDs(demo.iconsKitID, 0).size(), onService);
}

}  // namespace
}  // namespace plimo::test
