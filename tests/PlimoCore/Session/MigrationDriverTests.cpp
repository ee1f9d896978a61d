/*
 * Drives the migration of one user's store file from start to end, with a real SQLite file written
 * at a chosen version and then a SessionConfig asked to bring it to the current one. Each test
 * prepares the file first and calls config() afterwards, because the configuration is made from
 * what then lies on disk. The checks read the result back from the store, the dated backup, the
 * log messages and the folders left beside the store. The registered versions and their steps are
 * shared state that the fixture sets up per test, and single tests swap a step to force a failure.
 * Two small tests at the end cover the month and day text in backup names and the refusal of a
 * version number registered twice.
 */
#include "PlimoCore/Session/MigrationDriver.hpp"

#include <chrono>
#include <ctime>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/MigrationStepRegistry.hpp"

#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

// The log test below inserts notes with the keys 21 and 22 by hand, so a larger number here would
// collide with them.
constexpr int kNotes = 20;
const nlohmann::json kUser = {{"id", 42}, {"email", "ann@example.com"}, {"name", "Ann"}};

// struct tm counts years from 1900 and months from 0, so March 5 of 2026 becomes 126, 2 and 5.
// Noon keeps the date well away from midnight, and tm_isdst = -1 lets mktime find out whether
// daylight saving applies.
std::chrono::system_clock::time_point localDate(int year, int month, int day) {
    std::tm date{};
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = 12;
    date.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&date));
}

class MigrationDriverTest : public SessionCoreFixture {
protected:
    fs::path store() const { return content() / "user_42.sqlite"; }
    fs::path backups() const { return content() / "Backups"; }
    // Takes today's date anew on each call, so it names only a backup made the same day, such as
    // "user_42 - DM 19 - March 5". The digits are the version before the migration.
    fs::path backupOf(const std::string& digits) const {
        return backups() / ("user_42 - DM " + digits + " - " + monthDayString(std::chrono::system_clock::now())) /
               "user_42.sqlite";
    }

    // The configuration of user 42 as a login makes it, after the store was written.
    SessionConfig config() {
        auto made = loginConfig(kUser);
        EXPECT_TRUE(made.has_value());
        return *made;
    }

    // Folders beside the store other than the ones the content directory keeps.
    std::set<std::string> workingFolders() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(content())) {
            const std::string name = entry.path().filename().string();
            // A UUID in text form has 36 characters, 32 digits and 4 hyphens, which tells a
            // working folder from "Backups" with its 7.
            if (entry.is_directory() && name.size() == 36) {
                found.insert(name);
            }
        }
        return found;
    }

    // Built before each test body. It is optional so that a test can drop the default set and
    // register versions under another name.
    std::optional<TestModelVersions> versions{std::in_place};
};

TEST_F(MigrationDriverTest, WithoutAStoreFileThereIsNothingToDo) {
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_FALSE(made.needsMigration());
    EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(MigrationDriverTest, ACurrentStoreIsLeftAsItIs) {
    const auto session = openSession(kUser);  // writes a current store
    ASSERT_NE(session, nullptr);
    // The session must be finished with the store before its bytes and time are taken, or its own
    // writes could pass for the migration's.
    session->invalidate();
    const std::string before = readFile(store());
    // Equal bytes alone would not reveal a file rewritten with the same content; the time does.
    const auto modified = fs::last_write_time(store());
    SessionConfig made = config();
    EXPECT_FALSE(made.needsMigration());
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_EQ(readFile(store()), before);
    EXPECT_EQ(fs::last_write_time(store()), modified);
    EXPECT_FALSE(fs::exists(backups()));
}

// A run killed between its last rename and its tidying leaves an empty working
// folder beside a current store; a folder holding anything else is not ours.
TEST_F(MigrationDriverTest, AnEmptyWorkingFolderBesideACurrentStoreIsRemoved) {
    const auto session = openSession(kUser);
    ASSERT_NE(session, nullptr);
    session->invalidate();
    // Both folder names have the 36 characters of a working folder, so only the content decides:
    // the empty one goes, the one with notes.txt stays. The tidying happens although the store
    // needs no migration.
    fs::create_directories(content() / "94483F40-43A5-47BA-BB68-BD0DC95B1029");
    fs::create_directories(content() / "0A1B2C3D-43A5-47BA-BB68-BD0DC95B1029");
    writeFile(content() / "0A1B2C3D-43A5-47BA-BB68-BD0DC95B1029" / "notes.txt", "kept");
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_EQ(workingFolders(), std::set<std::string>{"0A1B2C3D-43A5-47BA-BB68-BD0DC95B1029"});
}

TEST_F(MigrationDriverTest, AStoreOneVersionBehindTakesOneStepAfterABackupAndOpens) {
    writeNotesStore(store(), 19, kNotes);
    SessionConfig made = config();
    ASSERT_TRUE(made.needsMigration());
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_FALSE(made.needsMigration());
    EXPECT_EQ(made.migratedFrom(), 19);
    EXPECT_EQ(fileVersion(store()), 20);
    EXPECT_EQ(notesOf(store()), expectedNotes(kNotes));
    EXPECT_TRUE(logged("Migrating from DataModel 19 to: DataModel 20"));
    EXPECT_FALSE(logged("Migrating from DataModel 18"));
    EXPECT_EQ(fileVersion(backupOf("19")), 19);
    EXPECT_EQ(notesOf(backupOf("19")), expectedNotes(kNotes));
    EXPECT_TRUE(workingFolders().empty());

    // The right version number does not prove that the store can be used, so a session opens it
    // and reads note 3 back as a Meta value of the AppState group.
    const auto session = Session::make(made);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Meta::metaForGroup(MetaGroup::AppState, session->mainMOC().get()).at("note-3"), noteBody(3));
    session->invalidate();
}

TEST_F(MigrationDriverTest, TheChainRunsEveryStepFromTheStoresVersion) {
    writeNotesStore(store(), 18, kNotes);
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    // The version the whole run started from, not that of the last step. The backup likewise
    // exists once, for 18, and none is made for the 19 passed on the way.
    EXPECT_EQ(made.migratedFrom(), 18);
    EXPECT_EQ(notesOf(store()), expectedNotes(kNotes));
    EXPECT_TRUE(logged("Migrating from DataModel 18 to: DataModel 19"));
    EXPECT_TRUE(logged("Migrating from DataModel 19 to: DataModel 20"));
    EXPECT_EQ(fileVersion(backupOf("18")), 18);
    EXPECT_FALSE(fs::exists(backupOf("19")));
}

TEST_F(MigrationDriverTest, ABackupMadeEarlierTheSameDayIsLeftUnchanged) {
    // Plain text under the exact name the backup would get: any overwriting would show, and the
    // migration must go on without a copy of its own.
    writeFile(backupOf("19"), "the first copy of the day");
    writeNotesStore(store(), 19, kNotes);
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_EQ(readFile(backupOf("19")), "the first copy of the day");
    EXPECT_EQ(fileVersion(store()), 20);
}

TEST_F(MigrationDriverTest, AFailedBackupIsLoggedAndTheMigrationGoesOn) {
    // With a file at this path no folder can be created below it, so the backup fails while the
    // store itself stays writable.
    writeFile(backups(), "a file where the folder of backups belongs");
    writeNotesStore(store(), 19, kNotes);
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_TRUE(logged("Failed to save DB backup: "));
    EXPECT_EQ(notesOf(store()), expectedNotes(kNotes));
}

TEST_F(MigrationDriverTest, AVersionThatNoRegistrationMatchesFailsUntouched) {
    // One version below and one above the 18 to 20 that the other tests migrate through.
    for (const int version : {17, 21}) {
        SCOPED_TRACE(version);
        fs::remove(store());
        writeNotesStore(store(), version, kNotes);
        const std::string before = readFile(store());
        SessionConfig made = config();
        EXPECT_EQ(made.performMigrationSync(), ConfigError::migrationFailed);
        EXPECT_TRUE(made.needsMigration());
        EXPECT_EQ(made.migratedFrom(), std::nullopt);
        EXPECT_TRUE(logged("Failed to find compatible migration models"));
        // The search for a matching version comes before the backup, so a store that cannot be
        // migrated leaves no copy behind.
        EXPECT_FALSE(fs::exists(backups()));
        EXPECT_EQ(readFile(store()), before);
    }
}

TEST_F(MigrationDriverTest, APairWithoutAStepOfItsOwnAsksTheInferrer) {
    writeNotesStore(store(), 18, kNotes);
    // Takes away the step from 18 to 19 and leaves the one from 19 to 20 in place.
    TestModelVersions::setStep(18, nullptr);
    const std::string before = readFile(store());
    {
        SessionConfig made = config();
        EXPECT_EQ(made.performMigrationSync(), ConfigError::migrationFailed) << "no inferrer, no step";
        EXPECT_EQ(readFile(store()), before);
        EXPECT_TRUE(made.needsMigration());
    }
    std::vector<std::pair<int, int>> asked;
    SessionManager::sharedManager().migrationSteps().setInferrer([&](int from, int to) {
        asked.emplace_back(from, to);
        return std::make_shared<NoteStep>();
    });
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_TRUE(logged("Using inferred mapping model..."));
    // The inferrer is asked for the missing pair alone; 19 to 20 still uses its registered step.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{18, 19}}));
    EXPECT_EQ(notesOf(store()), expectedNotes(kNotes));
}

TEST_F(MigrationDriverTest, AFailingSecondStepKeepsTheFirstAndTheNextRunResumes) {
    writeNotesStore(store(), 18, kNotes);
    // The step from 18 to 19 still works, so the run fails halfway with a complete store at 19.
    TestModelVersions::setStep(19, std::make_shared<NoteStep>(NoteStep::Failure::throws));
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), ConfigError::migrationFailed);
    EXPECT_TRUE(logged("Migration error: the step gave up"));
    EXPECT_TRUE(made.needsMigration());
    EXPECT_EQ(made.migratedFrom(), 18);
    EXPECT_EQ(fileVersion(store()), 19);
    EXPECT_EQ(notesOf(store()), expectedNotes(kNotes));
    EXPECT_TRUE(workingFolders().empty());

    TestModelVersions::setStep(19, std::make_shared<NoteStep>());
    SessionConfig again = config();
    EXPECT_EQ(again.performMigrationSync(), std::nullopt);
    // The second run starts from the version it finds in the file, so it reports 19 where the
    // failed one reported 18.
    EXPECT_EQ(again.migratedFrom(), 19);
    EXPECT_EQ(fileVersion(store()), 20);
    EXPECT_EQ(notesOf(store()), expectedNotes(kNotes));
}

// Each way a real step fails leaves the store byte for byte and no working folder.
TEST_F(MigrationDriverTest, AFailedStepLeavesTheStoreAsItFoundIt) {
    const NoteStep::Failure failures[] = {NoteStep::Failure::throws, NoteStep::Failure::fullDisk,
                                          NoteStep::Failure::unwritableDestination};
    writeNotesStore(store(), 19, 400);
    // Moves everything from the log into the main file and empties the log, so that comparing this
    // one file covers all the data.
    runSql(store(), "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string before = readFile(store());
    // The store is written once, before the loop, so each round also relies on the previous
    // failure having left it intact.
    for (const NoteStep::Failure failure : failures) {
        SCOPED_TRACE(static_cast<int>(failure));
        TestModelVersions::setStep(19, std::make_shared<NoteStep>(failure));
        SessionConfig made = config();
        EXPECT_EQ(made.performMigrationSync(), ConfigError::migrationFailed);
        EXPECT_EQ(readFile(store()), before);
        EXPECT_TRUE(workingFolders().empty());
        EXPECT_FALSE(fs::exists(store().string() + "-wal"));
    }
}

TEST_F(MigrationDriverTest, TheBackupHoldsCommitsThatWereOnlyInTheLog) {
    writeNotesStore(store(), 19, kNotes);
    // Leaves two more notes in the log alone, as a process that died after its
    // commit leaves them: a copy of the log is taken while the writer is open.
    runSql(store(), "PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string checkpointed = readFile(store());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store().c_str(), &db), SQLITE_OK);
        // With automatic checkpoints off, the two commits stay in the log and are not moved into
        // the main file.
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA wal_autocheckpoint=0; INSERT INTO Note (pk, body) VALUES (21, 'twenty-one');"
                               "INSERT INTO Note (pk, body) VALUES (22, 'twenty-two');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Must happen before sqlite3_close(), since closing the last connection writes the log
        // into the file and deletes it.
        fs::copy_file(store().string() + "-wal", content() / "log-copy");
        sqlite3_close(db);
    }
    // Closing has put both notes into the file. The saved bytes take them out again, and the
    // copied log then becomes the only place that holds them.
    writeFile(store(), checkpointed);
    fs::rename(content() / "log-copy", store().string() + "-wal");
    ASSERT_EQ(readFile(store()), checkpointed) << "the file itself lacks the two notes";

    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    // 20 notes from the file and 2 from the log make 22; a backup that copied the main file alone
    // would hold 20.
    EXPECT_EQ(notesOf(backupOf("19")).size(), kNotes + 2U);
    EXPECT_EQ(notesOf(store()).back(), "twenty-two");
    EXPECT_FALSE(fs::exists(store().string() + "-wal"));
}

TEST_F(MigrationDriverTest, VersionDigitsWithADotGiveNoMigratedFrom) {
    versions.reset();
    // "18.5" still serves as text in the backup's name, but it is no whole number, so
    // migratedFrom() stays empty while the migration succeeds. The number stored in the file
    // remains 18.
    versions.emplace("DataModel 18.5");
    writeNotesStore(store(), 18, kNotes);
    SessionConfig made = config();
    EXPECT_EQ(made.performMigrationSync(), std::nullopt);
    EXPECT_EQ(made.migratedFrom(), std::nullopt);
    EXPECT_EQ(fileVersion(backupOf("18.5")), 18);
}

TEST_F(MigrationDriverTest, PerformMigrationCompletesOnTheMainQueueWithTheMigratedConfiguration) {
    writeNotesStore(store(), 19, kNotes);
    std::optional<SessionConfig> migrated;
    // Starts as an error, so an empty outcome can only come from the completion handler.
    std::optional<ConfigError> outcome = ConfigError::unknown;
    bool progressed = false;
    // The configuration is a temporary that is gone after this statement; the migrated one is
    // received through the handler alone.
    config().performMigration(
        [&](SessionConfig result, std::optional<ConfigError> error) {
            EXPECT_TRUE(isMainThread());
            migrated = std::move(result);
            outcome = error;
        },
        [&](float) { progressed = true; });
    // The completion arrives on the main queue, which this thread has to run itself while it
    // waits, for at most 30 seconds.
    ASSERT_TRUE(drainMainQueueUntil([&] { return migrated.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(outcome, std::nullopt);
    EXPECT_FALSE(migrated->needsMigration());
    EXPECT_EQ(migrated->migratedFrom(), 19);
    // The progress handler is accepted but not called during this migration.
    EXPECT_FALSE(progressed);
}

TEST(MonthDayString, NamesTheMonthInEnglishAndTheDayWithoutALeadingZero) {
    const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                            "July",    "August",   "September", "October", "November", "December"};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(monthDayString(localDate(2026, month, 17)), std::string(months[month - 1]) + " 17");
    }
    EXPECT_EQ(monthDayString(localDate(2026, 3, 5)), "March 5");
}

TEST(ModelVersionRegistryDeathTest, RegisteringOneNumberTwiceStopsTheProgram) {
    ModelVersionRegistry registry{ModelVersionRegistry::Empty{}};
    // Runs in the test process and must succeed; only the second add() runs in the child that
    // EXPECT_DEATH starts. The names differ there, so the number alone causes the stop.
    registry.add({"DataModel 19", 19, [] { return nullptr; }});
    EXPECT_DEATH(registry.add({"DataModel 19b", 19, [] { return nullptr; }}), "registered twice");
}

}  // namespace
}  // namespace plimo::test
