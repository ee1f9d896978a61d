// The natural keys of the entities: a store never holds two rows that name the same
// thing, and a store made before the keys were kept unique has its duplicates merged
// when it opens, with nothing that pointed at them lost.
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Store/ObjectContext.hpp"
#include "Platform/Store/StoreError.hpp"
#include "PlimoCore/Models/Accounts/Account.hpp"
#include "PlimoCore/Models/Accounts/Scope.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/ManagedObjectContext.hpp"
#include "tests/support/KillableChild.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// Runs SQL on the store file through its own connection, outside the store's code.
class RawStore {
public:
    explicit RawStore(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
    ~RawStore() { sqlite3_close(db_); }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    void run(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
        sqlite3_free(error);
    }
    // The rows of `sql`, each as its columns joined by ",", the rows joined by " ".
    std::string rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        std::string text;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            text += text.empty() ? "" : " ";
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const unsigned char* value = sqlite3_column_text(statement, column);
                text += (column == 0 ? "" : ",") + std::string(value ? reinterpret_cast<const char*>(value) : "-");
            }
        }
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* db_ = nullptr;
};

std::shared_ptr<ManagedObjectContext> openStore(const fs::path& path) {
    return ManagedObjectContext::make(path, ManagedObjectContext::StoreType::sqlite, currentModel());
}

// A store of the current model as a version that kept no key unique left it.
void writeStoreWithoutKeys(const fs::path& path) {
    openStore(path)->invalidate();
    RawStore raw(path);
    for (const char* entity :
         {"Asset", "Item", "Section", "Scope", "ScopeMember", "Account", "ScopeKit", "KitMember", "KitVersion"}) {
        raw.run(std::string("DROP INDEX \"") + entity + "_natural_key\"");
    }
}

TEST(NaturalKey, AReleaseSharingItemIdsWithTheDraftSurvivesTheMergeWhole) {
    const TempDir folder;
    const fs::path store = folder / "user_1.sqlite";
    writeStoreWithoutKeys(store);
    {
        RawStore raw(store);
        // The draft (1) twice, the later copy (3) newer; the release (2) once.
        raw.run(
            "INSERT INTO KitVersion (pk, row_version, kitID, versionNumber, scopeID, updatedAt) VALUES"
            " (1, 1, 'K1', 0, 'S1', 10), (2, 1, 'K1', 1, 'S1', 5), (3, 1, 'K1', 0, 'S1', 20)");
        // Section A in each copy of the draft and in the release.
        raw.run(
            "INSERT INTO Section (pk, row_version, id, version, updatedAt) VALUES"
            " (1, 1, 'A', 1, 10), (2, 1, 'A', 2, 10), (3, 1, 'A', 3, 30)");
        // Items i1 and i2 in the release and in the first draft copy, i1 again in the second.
        raw.run(
            "INSERT INTO Item (pk, row_version, id, version, section, updatedAt) VALUES"
            " (1, 1, 'i1', 1, 1, 10), (2, 1, 'i2', 1, 1, 10), (3, 1, 'i1', 2, 2, 10), (4, 1, 'i2', 2, 2, 10),"
            " (5, 1, 'i1', 3, 3, 40), (6, 1, 'local', 3, 3, NULL), (7, 1, NULL, 3, 3, NULL),"
            " (8, 1, NULL, 3, 3, NULL)");
        // One account twice, a member row for each copy.
        raw.run("INSERT INTO Account (pk, row_version, id) VALUES (1, 1, 'u1'), (2, 1, 'u1')");
        raw.run("INSERT INTO Scope (pk, row_version, id) VALUES (1, 1, 'S1')");
        raw.run("INSERT INTO ScopeMember (pk, row_version, account, scope) VALUES (1, 1, 1, 1), (2, 1, 2, 1)");
    }

    openStore(store)->invalidate();

    RawStore raw(store);
    EXPECT_EQ(raw.rows("SELECT pk, versionNumber FROM KitVersion ORDER BY pk"), "2,1 3,0");
    EXPECT_EQ(raw.rows("SELECT pk, id, version FROM Section ORDER BY pk"), "2,A,2 3,A,3");
    // The release keeps both items and its section; the draft keeps the newer i1, and
    // its i2 moved to the kept draft; rows without an id are no duplicates of each other.
    EXPECT_EQ(raw.rows("SELECT pk, ifnull(id, '-'), version, section FROM Item ORDER BY pk"),
              "2,i2,3,3 3,i1,2,2 4,i2,2,2 5,i1,3,3 6,local,3,3 7,-,3,3 8,-,3,3");
    EXPECT_EQ(raw.rows("SELECT pk FROM Account"), "2");
    EXPECT_EQ(raw.rows("SELECT pk, account FROM ScopeMember"), "2,2") << "the two members became one";
}

TEST(NaturalKey, AStoreRefusesASecondRowForTheSameAccount) {
    const TempDir folder;
    const fs::path store = folder / "user_1.sqlite";
    const auto first = openStore(store);
    const auto second = openStore(store);  // another process's view of the same file
    for (const auto& stack : {first, second}) {
        ObjectContext& context = *stack->mainContext();
        ASSERT_NE(Account::insertOrUpdate({{"id", "u1"}, {"email", "a@b.c"}}, &context), nullptr);
    }
    first->mainContext()->save();
    EXPECT_THROW(second->mainContext()->save(), StoreError);
    first->invalidate();
    second->invalidate();
    EXPECT_EQ(RawStore(store).rows("SELECT id, email FROM Account"), "u1,a@b.c");
}

constexpr int kRaceRounds = 50;

fs::path raceStore(const fs::path& folder, int round) { return folder / ("user_" + std::to_string(round) + ".sqlite"); }

// Waits until the file at `path` exists.
void awaitFile(const fs::path& path) {
    while (!fs::exists(path)) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Runs only in a child, twice at once: for each round, opens that round's store, says
// it is ready, waits for its twin, and records the account and the space that its twin
// records at the same moment.
TEST(NaturalKeyChild, RecordsTheSameAccountAndSpace) {
    if (!KillableChild::role()) {
        return;
    }
    const fs::path folder = KillableChild::variable("FOLDER");
    const std::string self = *KillableChild::role();
    const std::string twin = self == "a" ? "b" : "a";
    KillableChild::markStarted();
    int status = 0;
    for (int round = 0; round < kRaceRounds && status == 0; ++round) {
        awaitFile(raceStore(folder, round).string() + ".made");
        const auto stack = openStore(raceStore(folder, round));
        const std::string ready = raceStore(folder, round).string() + ".ready-";
        writeFile(ready + self, "");
        awaitFile(ready + twin);
        ObjectContext& context = *stack->mainContext();
        (void)Account::insertOrUpdate({{"id", "u1"}, {"email", "a@b.c"}}, &context);
        (void)Scope::insertOrUpdate({{"uuid", "U1"}, {"id", "S1"}, {"name", "Studio"}}, &context);
        try {
            context.save();
        } catch (const StoreError& error) {
            // The twin saved first: the keys refuse the second copy, as they must.
            status = error.code() == StoreError::Code::constraint ? 0 : 3;
        }
        stack->invalidate();
    }
    std::_Exit(status);
}

TEST(NaturalKey, TwoProcessesRacingNeverStoreTheSameRowTwice) {
    KillableChild children("natural-key-race");
    const TempDir folder;
    const std::map<std::string, std::string> variables = {{"FOLDER", folder.path().string()}};
    const pid_t first = children.start("NaturalKeyChild.RecordsTheSameAccountAndSpace", "a", variables);
    const pid_t second = children.start("NaturalKeyChild.RecordsTheSameAccountAndSpace", "b", variables);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    for (int round = 0; round < kRaceRounds; ++round) {
        openStore(raceStore(folder.path(), round))->invalidate();
        writeFile(raceStore(folder.path(), round).string() + ".made", "");
    }
    for (const pid_t child : {first, second}) {
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
    for (int round = 0; round < kRaceRounds; ++round) {
        SCOPED_TRACE(round);
        RawStore raw(raceStore(folder.path(), round));
        EXPECT_EQ(raw.rows("SELECT id FROM Account"), "u1");
        EXPECT_EQ(raw.rows("SELECT id FROM Scope"), "S1");
    }
}

}  // namespace
}  // namespace plimo::test
