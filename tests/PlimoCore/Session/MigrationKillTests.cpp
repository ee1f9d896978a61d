// A migration, or a start over's move of the store, killed at any moment leaves a
// whole store: at its old version, at a later complete one, or moved whole; and the
// next run ends the work. The child is this test program started again with
// variables and a filter that send it into the work below; it is stopped at each
// kill point while the parent copies what a kill there would leave.
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

constexpr const char* kMigrationChildTest = "MigrationKillChild.Work";
constexpr int kMigrationNotes = 200;

fs::path migratedStore() { return Config::current()->contentDirectory() / "user_42.sqlite"; }

// Runs only in the child: says it starts, then migrates user 42's store or moves it aside.
[[noreturn]] void migrateAsChild(const std::string& mode) {
    KillableChild::enterParentContainer();
    static TestModelVersions versions;
    KillableChild::markStarted();
    if (mode == "aside") {
        MigrationDriver::setStoreAside(migratedStore(), "42", "17");
    } else {
        auto config = SessionConfig::forAccount("42", AccessToken{"tok", "sec"},
                                                SessionManager::sharedManager().persistentStoreCoordinator());
        if (config) {
            (void)config->performMigrationSync();
        }
    }
    std::_Exit(0);
}

// The child's work ("migrate" or "aside"), run as a test of its own once main()
// has set everything up; in the parent it does nothing.
TEST(MigrationKillChild, Work) {
    if (const std::optional<std::string> mode = KillableChild::role()) {
        migrateAsChild(*mode);
    }
}

class MigrationKillTest : public testing::Test {
protected:
    MigrationKillTest() {
        child_.useOwnContainer();
        versions_.emplace();
        Logger::addDestination(logged_);
    }

    // What went wrong in this process, for a failure's message.
    std::string errorsLogged() const {
        std::string errors;
        for (const LogRecord& record : logged_->records()) {
            if (record.level >= Logger::Level::warning) {
                errors += "\n  " + record.message;
            }
        }
        return errors;
    }

    fs::path content() const { return Config::current()->contentDirectory(); }

    // How long the child's work takes when nothing stops it.
    std::chrono::microseconds timeOfWholeRun(const std::string& mode) {
        return child_.timeOfWholeRun(kMigrationChildTest, mode);
    }

    // What kills of the child at `rounds` moments picked evenly over `window` would leave
    // of the content folder (see KillableChild::foldersLeftByKills()).
    std::vector<fs::path> leftByKills(const std::string& mode, std::chrono::microseconds window, int rounds) {
        return child_.foldersLeftByKills(kMigrationChildTest, mode, window, rounds, content());
    }

    void resetStore(int version) {
        fs::remove_all(content() / "Backups");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(migratedStore().string() + suffix);
        }
        writeNotesStore(migratedStore(), version, kMigrationNotes);
    }

    LoggerReset loggerReset_;
    std::shared_ptr<RecordingDestination> logged_ = std::make_shared<RecordingDestination>();
    KillableChild child_{"kill"};
    std::optional<TestModelVersions> versions_;  // after the Config: the manager reads it
};

TEST_F(MigrationKillTest, AKilledMigrationLeavesAWholeStoreThatTheNextRunMigrates) {
    resetStore(18);
    const auto window = timeOfWholeRun("migrate");
    ASSERT_EQ(fileVersion(migratedStore()), 20) << "the child's own run did not finish";

    resetStore(18);
    const std::vector<fs::path> left = leftByKills("migrate", window, 100);
    ASSERT_FALSE(left.empty()) << "the child failed";
    std::map<int, int> versionsLeft;  // how often each version was left by a kill
    for (std::size_t round = 0; round < left.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        KillableChild::restoreFolder(left[round], content());
        const int version = fileVersion(migratedStore());
        ++versionsLeft[version];
        ASSERT_TRUE(version >= 18 && version <= 20) << version;
        ASSERT_EQ(integrity(migratedStore()), "ok");
        ASSERT_EQ(notesOf(migratedStore()), expectedNotes(kMigrationNotes));

        auto config = SessionConfig::forAccount("42", AccessToken{"tok", "sec"},
                                                SessionManager::sharedManager().persistentStoreCoordinator());
        ASSERT_TRUE(config.has_value());
        ASSERT_EQ(config->performMigrationSync(), std::nullopt) << errorsLogged();
        ASSERT_EQ(fileVersion(migratedStore()), 20);
        ASSERT_EQ(notesOf(migratedStore()), expectedNotes(kMigrationNotes));
        ASSERT_TRUE(KillableChild::holdsNoWorkingFolder(content()));
    }
    std::string spread;
    for (const auto& [version, count] : versionsLeft) {
        spread += " v" + std::to_string(version) + ": " + std::to_string(count);
    }
    std::printf("kills left%s (a whole run took %lld us)\n", spread.c_str(), static_cast<long long>(window.count()));
}

TEST_F(MigrationKillTest, AKilledMoveAsideLeavesTheStoreInPlaceOrMovedWhole) {
    const auto moved = [&] {
        return MigrationDriver::backupFolder("42", "17", std::chrono::system_clock::now()) / "user_42.sqlite.failed";
    };
    resetStore(17);
    const auto window = timeOfWholeRun("aside");
    ASSERT_TRUE(fs::exists(moved()));

    resetStore(17);
    const std::vector<fs::path> left = leftByKills("aside", window, 30);
    ASSERT_FALSE(left.empty()) << "the child failed";
    for (std::size_t round = 0; round < left.size(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        KillableChild::restoreFolder(left[round], content());
        const bool inPlace = fs::exists(migratedStore());
        ASSERT_NE(inPlace, fs::exists(moved())) << "the store must be in exactly one place";
        const fs::path whole = inPlace ? migratedStore() : moved();
        ASSERT_EQ(integrity(whole), "ok");
        ASSERT_EQ(notesOf(whole), expectedNotes(kMigrationNotes));

        MigrationDriver::setStoreAside(migratedStore(), "42", "17");
        ASSERT_FALSE(fs::exists(migratedStore()));
        ASSERT_EQ(notesOf(moved()), expectedNotes(kMigrationNotes));
        ASSERT_FALSE(fs::exists(moved().string() + " 2")) << "moved twice";
    }
}

}  // namespace
}  // namespace plimo::test
