// A migration, or a start over's move of the store, killed at any moment leaves a
// whole store: at its old version, at a later complete one, or moved whole; and the
// next run ends the work. The child is this test program started again with
// variables and a filter that send it into the work below.
#include <chrono>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

constexpr const char* kChildTest = "MigrationKillChild.Work";
constexpr int kNotes = 200;

fs::path storeOf42() { return Config::current()->contentDirectory() / "user_42.sqlite"; }

// Runs only in the child: says it starts, then migrates user 42's store or moves it aside.
[[noreturn]] void workAsChild(const std::string& mode) {
    KillableChild::enterParentContainer();
    static TestModelVersions versions;
    KillableChild::markStarted();
    if (mode == "aside") {
        MigrationDriver::setStoreAside(storeOf42(), "42", "17");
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
        workAsChild(*mode);
    }
}

class MigrationKillTest : public testing::Test {
protected:
    MigrationKillTest() {
        child_.useOwnContainer();
        versions_.emplace();
    }

    fs::path content() const { return Config::current()->contentDirectory(); }

    // How long the child's work takes when nothing stops it.
    std::chrono::microseconds timeOfWholeRun(const std::string& mode) {
        return child_.timeOfWholeRun(kChildTest, mode);
    }

    // Kills the child at a moment picked evenly over `window`.
    void startAndKill(const std::string& mode, std::chrono::microseconds window) {
        const pid_t child = child_.start(kChildTest, mode);
        ASSERT_GT(child, 0);
        KillableChild::kill(child, child_.randomMoment(window));
    }

    void resetStore(int version) {
        fs::remove_all(content() / "Backups");
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::remove(storeOf42().string() + suffix);
        }
        writeNotesStore(storeOf42(), version, kNotes);
    }

    KillableChild child_{"kill"};
    std::optional<TestModelVersions> versions_;  // after the Config: the manager reads it
};

TEST_F(MigrationKillTest, AKilledMigrationLeavesAWholeStoreThatTheNextRunMigrates) {
    resetStore(18);
    const auto window = timeOfWholeRun("migrate");
    ASSERT_EQ(fileVersion(storeOf42()), 20) << "the child's own run did not finish";

    std::map<int, int> versionsLeft;  // how often each version was left by a kill
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        resetStore(18);
        startAndKill("migrate", window);
        const int version = fileVersion(storeOf42());
        ++versionsLeft[version];
        ASSERT_TRUE(version >= 18 && version <= 20) << version;
        ASSERT_EQ(integrity(storeOf42()), "ok");
        ASSERT_EQ(notesOf(storeOf42()), expectedNotes(kNotes));

        auto config = SessionConfig::forAccount("42", AccessToken{"tok", "sec"},
                                                SessionManager::sharedManager().persistentStoreCoordinator());
        ASSERT_TRUE(config.has_value());
        ASSERT_EQ(config->performMigrationSync(), std::nullopt);
        ASSERT_EQ(fileVersion(storeOf42()), 20);
        ASSERT_EQ(notesOf(storeOf42()), expectedNotes(kNotes));
        for (const auto& entry : fs::directory_iterator(content())) {
            ASSERT_FALSE(entry.is_directory() && entry.path().filename().string().size() == 36)
                << "a working folder stayed: " << entry.path();
        }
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

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        resetStore(17);
        startAndKill("aside", window);
        const bool inPlace = fs::exists(storeOf42());
        ASSERT_NE(inPlace, fs::exists(moved())) << "the store must be in exactly one place";
        const fs::path whole = inPlace ? storeOf42() : moved();
        ASSERT_EQ(integrity(whole), "ok");
        ASSERT_EQ(notesOf(whole), expectedNotes(kNotes));

        MigrationDriver::setStoreAside(storeOf42(), "42", "17");
        ASSERT_FALSE(fs::exists(storeOf42()));
        ASSERT_EQ(notesOf(moved()), expectedNotes(kNotes));
        ASSERT_FALSE(fs::exists(moved().string() + " 2")) << "moved twice";
    }
}

}  // namespace
}  // namespace plimo::test
