// Starting over from the cloud after a failed migration, against the stand-in service.
#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/ObjectContext.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/support/CloudFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

class StartOverTest : public testing::Test {
protected:
    // Signing in gives the tests an account ID and an access token. Store files at that account's
    // path are then removed, so that each test puts its own file there.
    StartOverTest() {
        signer = fixture.login("ann@example.com");
        clear();
    }
    // The order matters: the session is invalidated and dropped, then the main queue runs what is
    // still waiting, and only then are the files deleted.
    ~StartOverTest() override {
        if (const auto session = Session::current()) {
            session->invalidate();
        }
        Session::setCurrent(nullptr);
        drainMainQueue();
        clear();
    }

    fs::path content() const { return Config::current()->contentDirectory(); }
    fs::path store() const { return content() / ("user_" + signer->accountID() + ".sqlite"); }
    // Computed from the current time on each call, so a test finds the folder again by asking
    // after the start over. The 17 matches the version given to writeNotesStore.
    fs::path backupFolder() const {
        return MigrationDriver::backupFolder(signer->accountID(), "17", std::chrono::system_clock::now());
    }
    // The -wal and -shm files go with the main file, because SQLite would otherwise find an old
    // log beside a new store of the same name. Removing a file that does not exist is no error
    // here.
    void clear() const {
        fs::remove_all(content() / "Backups");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(store().string() + suffix);
        }
    }

    // The configuration of the signed-in user after a migration of their store failed.
    SessionConfig failedConfig() const {
        auto config = SessionConfig::forAccount(signer->accountID(), *signer->accessToken(),
                                                SessionManager::sharedManager().persistentStoreCoordinator());
        EXPECT_TRUE(config.has_value());
        EXPECT_TRUE(config->needsMigration());
        // Runs the real migration, so the configuration handed back has already been through the
        // failure.
        EXPECT_EQ(config->performMigrationSync(), ConfigError::migrationFailed);
        return *config;
    }

    // Turns the completion into a return value by running the main queue for up to 30 seconds.
    // Without a completion the caller gets an `unknown` error, so its check of ok() fails with a
    // message.
    static Result<SessionConfig> startOver(const SessionConfig& config) {
        std::optional<Result<SessionConfig>> outcome;
        config.startOver([&](Result<SessionConfig> result) { outcome = std::move(result); });
        EXPECT_TRUE(drainMainQueueUntil([&] { return outcome.has_value(); }, std::chrono::seconds(30)));
        return outcome ? *outcome : Result<SessionConfig>(SyncError(SyncError::Code::unknown, "no completion"));
    }

    // Declared before `signer`, so it is destroyed after it and the service outlives the session
    // that was signed in to it.
    CloudFixture fixture;
    std::shared_ptr<Session> signer;
};

TEST_F(StartOverTest, TheStoreMovesBesideItsBackupAndANewStoreOpensWithTheAccount) {
    writeNotesStore(store(), 17, 5);  // no registered version opens it
    // Read before the migration attempt, so the comparison with the moved file covers both the
    // failed migration and the move.
    const std::string before = readFile(store());
    const SessionConfig config = failedConfig();

    const Result<SessionConfig> result = startOver(config);
    ASSERT_TRUE(result.ok()) << result.error()->logDescription();
    const SessionConfig& fresh = *result.value();
    EXPECT_FALSE(fresh.needsMigration());
    ASSERT_TRUE(fresh.accountData().has_value());
    EXPECT_EQ((*fresh.accountData())["email"], "ann@example.com");
    // Starting over only empties the path. The new file, of version 20, appears when Session::make
    // opens the fresh configuration.
    EXPECT_FALSE(fs::exists(store()));
    EXPECT_EQ(readFile(backupFolder() / (store().filename().string() + ".failed")), before);

    const auto session = Session::make(fresh);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->email(), "ann@example.com");
    EXPECT_EQ(fileVersion(store()), 20);
    session->invalidate();

    // A second start over the same day keeps the first moved store.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(store().string() + suffix);
    }
    // Two notes instead of five, so the second moved store can be told from the first. The name is
    // taken by then, and the second store becomes ".failed 2".
    writeNotesStore(store(), 17, 2);
    ASSERT_TRUE(startOver(failedConfig()).ok());
    EXPECT_EQ(readFile(backupFolder() / (store().filename().string() + ".failed")), before);
    EXPECT_EQ(notesOf(backupFolder() / (store().filename().string() + ".failed 2")).size(), 2U);
}

TEST_F(StartOverTest, AStoreThatCannotBeOpenedMovesWithItsLogInOneFolder) {
    // Made before the store is damaged: a configuration cannot be made over it.
    auto config = SessionConfig::forAccount(signer->accountID(), *signer->accessToken(),
                                            SessionManager::sharedManager().persistentStoreCoordinator());
    ASSERT_TRUE(config.has_value());
    // Set by hand, since no migration has run on this configuration.
    config->setNeedsMigration(true);
    writeFile(store(), "not a database at all, but the user's bytes");
    writeFile(store().string() + "-wal", "a log that belongs to it");

    const Result<SessionConfig> result = startOver(*config);
    ASSERT_TRUE(result.ok()) << result.error()->logDescription();
    // No version can be read from these bytes, so the folder is made with "0". Here ".failed" is
    // itself a folder that holds the store and its log under their own names, while in the test
    // above it is the store file.
    const fs::path moved = MigrationDriver::backupFolder(signer->accountID(), "0", std::chrono::system_clock::now()) /
                           (store().filename().string() + ".failed");
    EXPECT_EQ(readFile(moved / store().filename()), "not a database at all, but the user's bytes");
    EXPECT_EQ(readFile(moved / (store().filename().string() + "-wal")), "a log that belongs to it");
    EXPECT_FALSE(fs::exists(store()));
    EXPECT_FALSE(fs::exists(store().string() + "-wal"));
    EXPECT_FALSE(fs::exists(store().string() + "-shm"));
}

TEST_F(StartOverTest, OfflineItFailsWithTheRequestsErrorAndMovesNothing) {
    writeNotesStore(store(), 17, 5);
    const SessionConfig config = failedConfig();
    const std::string before = readFile(store());
    // Stopped only now, because signing in and preparing the failed configuration come first.
    fixture.cloud().stop();

    const Result<SessionConfig> result = startOver(config);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error()->code, SyncError::Code::connectionFailed);
    EXPECT_EQ(readFile(store()), before);
    // The account is requested before anything is moved, so a failed request leaves no backup
    // folder behind.
    EXPECT_FALSE(fs::exists(content() / "Backups"));
}

}  // namespace
}  // namespace plimo::test
