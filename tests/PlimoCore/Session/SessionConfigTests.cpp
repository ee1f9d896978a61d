/*
 * Checks how a login's user record and the store file on disk become a session configuration:
 * which ids are accepted, when a migration is needed and what happens to a store that cannot be
 * read. Helper functions write store files through raw sqlite3, sound or damaged, at the path the
 * configuration will look at. A login moves an unreadable store into the backups and starts anew,
 * while debugUser() only throws, so the order of the two calls matters where both meet a bad file.
 * The last tests cover the order of model versions and the reading of the info file.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string_view>

#include "Platform/Store/Model.hpp"
#include "Platform/Store/SqliteConnection.hpp"

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/InfoFile.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"
#include "PlimoCore/Session/SessionConfig.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;

// A store file written as model version `version` would write it, through raw sqlite3.
void writeStoreOfVersion(const fs::path& path, int version) {
    sqlite3* db = nullptr;
    // sqlite3_open creates the file if it is missing. A failed ASSERT leaves only this helper, so
    // the calling test would carry on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE ZITEM (Z_PK INTEGER PRIMARY KEY); PRAGMA user_version = " + std::to_string(version) + ";";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Turns the exception from debugUser() into a value that tests can compare. An exception that is
// not a std::system_error passes through to the test.
ConfigError debugError(const std::string& id) {
    try {
        (void)SessionConfig::debugUser(id);
    } catch (const std::system_error& error) {
        // Error categories are compared by address, which is how the standard library tells them
        // apart; without this check an equal number from another category would pass for a
        // ConfigError.
        EXPECT_EQ(&error.code().category(), &make_error_code(ConfigError::unknown).category());
        return static_cast<ConfigError>(error.code().value());
    }
    // Reached when nothing was thrown. ASSERT cannot be used in a function that returns a value,
    // so the failure is recorded and a placeholder code returned.
    ADD_FAILURE() << "no error for " << id;
    return ConfigError::unknown;
}

using SessionConfigTest = SessionCoreFixture;

TEST_F(SessionConfigTest, TheIdAsNumberOrTextNamesTheStoreFile) {
    // The number 42.0 is a floating-point value but a whole one, so it must give "42" and not
    // "42.0"; the next test shows that 4.5 is refused.
    for (const nlohmann::json& id : {nlohmann::json(42), nlohmann::json("42"), nlohmann::json(42.0)}) {
        SCOPED_TRACE(id.dump());
        const auto config = loginConfig({{"id", id}, {"email", "a@b.c"}});
        ASSERT_TRUE(config);
        EXPECT_EQ(config->accountID(), "42");
        EXPECT_EQ(config->dbURL(), content() / "user_42.sqlite");
        EXPECT_FALSE(config->needsMigration()) << "no file yet";
        EXPECT_TRUE(config->persistent());
        EXPECT_EQ(config->accessToken(), (AccessToken{"tok", "sec"}));
        EXPECT_EQ(config->coordinator().modelVersion, kCurrentModelVersion);
    }
}

TEST_F(SessionConfigTest, UserRecordsWithoutAUsableIdGiveNoConfiguration) {
    // The id becomes part of a file name, so text with path parts such as "../42" must give no
    // configuration at all. The other records have no id, one of the wrong type, a fraction or an
    // empty text, or are not an object.
    for (const nlohmann::json& user :
         {nlohmann::json{{"email", "a@b.c"}}, nlohmann::json{{"id", nullptr}}, nlohmann::json{{"id", true}},
          nlohmann::json{{"id", 4.5}}, nlohmann::json{{"id", "../42"}}, nlohmann::json{{"id", "a/b"}},
          nlohmann::json{{"id", ""}}, nlohmann::json::array({42})}) {
        SCOPED_TRACE(user.dump());
        EXPECT_FALSE(loginConfig(user));
    }
    // The same rule holds where no user record is involved: forAccount() and dbURL() answer with
    // nothing, and debugUser() throws.
    EXPECT_FALSE(SessionConfig::forAccount("..", {}, SessionManager::sharedManager().persistentStoreCoordinator()));
    EXPECT_EQ(SessionConfig::dbURL("x/../../etc"), std::nullopt);
    EXPECT_EQ(debugError("../42"), ConfigError::malformedUserData);
}

TEST_F(SessionConfigTest, TheStoreFileDecidesWhetherMigrationIsNeeded) {
    const fs::path store = content() / "user_42.sqlite";
    const auto coordinator = SessionManager::sharedManager().persistentStoreCoordinator();
    struct Case {
        const char* name;
        std::function<void()> write;
        bool needsMigration;
    };
    const Case cases[] = {
        {"empty file", [&] { writeFile(store, ""); }, false},
        {"version 19", [&] { writeStoreOfVersion(store, 19); }, true},
        {"current version", [&] { writeStoreOfVersion(store, kCurrentModelVersion); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh file: after "version 19" the table ZITEM would already exist,
        // and creating it again would fail.
        fs::remove(store);
        c.write();
        const auto config = SessionConfig::forAccount("42", {"t", "s"}, coordinator);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->needsMigration(), c.needsMigration);
        EXPECT_EQ(SessionConfig::debugUser("42").needsMigration(), c.needsMigration);
    }
}

// A store of many pages, closed (no log beside it).
void writeStoreOfManyPages(const fs::path& path) {
    writeStoreOfVersion(path, kCurrentModelVersion);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The recursive query counts from 1 to 400 and stores each number padded with zeros to 500
    // characters. That is about 200,000 bytes of text, or some 49 pages of 4096 bytes, enough to
    // cut or overwrite inside.
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE ZNOTE (Z_PK INTEGER PRIMARY KEY, ZTEXT TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
                           " INSERT INTO ZNOTE (ZTEXT) SELECT printf('%0500d', i) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// A store of many pages cut to half its size.
void writeTruncatedStore(const fs::path& path) {
    writeStoreOfManyPages(path);
    // The header still records the full number of pages, while half of the file is gone.
    fs::resize_file(path, fs::file_size(path) / 2);
}

// A store of many pages whose pages from the third on are overwritten: its header,
// its size and its first page all look sound.
void writeStoreDamagedInside(const fs::path& path) {
    writeStoreOfManyPages(path);
    std::string bytes = readFile(path);
    // Overwrites from byte 8192 up to the last 4096 bytes, so the first two pages and the last one
    // stay as they were. The file must be longer than three pages, or the range would run
    // backwards.
    std::fill(bytes.begin() + 2 * 4096, bytes.end() - 4096, '\x5a');
    writeFile(path, bytes);
}

TEST_F(SessionConfigTest, AnUnreadableStoreIsMovedIntoTheBackupsAndANewOneStarts) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
    };
    const Case cases[] = {
        {"foreign bytes", [](const fs::path& store) { writeFile(store, std::string(4096, 'x')); }},
        {"another program's tables", [](const fs::path& store) { writeStoreOfVersion(store, 0); }},
        {"cut to half", writeTruncatedStore},
        {"damaged behind a sound header", writeStoreDamagedInside},
        {"refused to this user",
         [](const fs::path& store) {
             writeStoreOfVersion(store, kCurrentModelVersion);
             // The owner may still read, so the test can compare the bytes, and the file can still
             // be moved, because renaming depends on the folder's permissions and not on the
             // file's.
             fs::permissions(store, fs::perms::owner_read, fs::perm_options::replace);
         }},
    };
    const fs::path store = content() / "user_42.sqlite";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "refused to this user" && ::geteuid() == 0) {
            continue;  // root reads and writes whatever the modes say
        }
        // Clears the backup of the previous case, so that the count of entries below covers this
        // case alone.
        fs::remove_all(content() / "Backups");
        c.write(store);
        const std::string bytes = readFile(store);
        // Has to come before the login, which moves the file away; after that debugUser() would no
        // longer meet the unreadable store.
        EXPECT_EQ(debugError("42"), ConfigError::catalogNotFound) << "the developer's login only looks";

        const auto config = loginConfig({{"id", 42}});
        ASSERT_TRUE(config);
        EXPECT_FALSE(fs::exists(store)) << "a new store starts in its place";
        EXPECT_FALSE(config->needsMigration());
        ASSERT_TRUE(config->recoveryNote());
        EXPECT_TRUE(logged("Session config error"));

        const std::set<std::string> backups = listTree(content() / "Backups");
        ASSERT_EQ(backups.size(), 3u) << testing::PrintToString(backups);  // folder, folder, file
        // The set is sorted and a folder's path sorts before the paths inside it, so the last
        // entry is the file itself.
        const fs::path moved = content() / "Backups" / *backups.rbegin();
        EXPECT_EQ(moved.parent_path().parent_path().filename().string().find("user_42 - unreadable - "), 0u) << moved;
        EXPECT_EQ(readFile(moved), bytes) << "the file is kept whole";
        EXPECT_NE(config->recoveryNote()->find(moved.parent_path().string()), std::string::npos)
            << *config->recoveryNote();
    }
    EXPECT_EQ(debugError("43"), ConfigError::accountDisabled) << "no store file";
}

// Damage met while the store was in use leaves a marker, so the next check reads every
// page; a store that then reads sound is kept and loses the marker.
TEST_F(SessionConfigTest, AStoreMarkedDamagedThatReadsSoundIsKept) {
    const fs::path store = content() / "user_42.sqlite";
    writeStoreOfManyPages(store);
    // The marker lies beside the store, named after it with a suffix. It is written empty, so its
    // presence is the whole signal.
    const fs::path marker = store.string() + kStoreDamageMarkerSuffix;
    writeFile(marker, "");
    const auto config = loginConfig({{"id", 42}});
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->recoveryNote());
    EXPECT_TRUE(fs::exists(store));
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SessionConfigTest, TheStoreFileStaysWhereItWasWorkedOut) {
    const auto config = loginConfig({{"id", 42}});
    ASSERT_TRUE(config);
    const fs::path first = config->dbURL();
    // Switches the current Config to another container. The static dbURL() follows it, while the
    // configuration made earlier keeps its path, so an open session is not led to another file.
    Config::setup(
        Config(Config::Service::staging(), Config::Host{"Plimo", "com.plimoapp.Plimo", "1.0", 1}, "elsewhere"));
    EXPECT_EQ(config->dbURL(), first);
    EXPECT_NE(SessionConfig::dbURL("42"), first);
}

TEST(ModelVersions, OrderByTheNumberInTheirNames) {
    ModelVersionRegistry registry(ModelVersionRegistry::Empty{});
    int number = 0;  // one number names one version; the names alone decide the order
    // Added out of order so that the sorting shows. Compared as text, "DataModel 13" would come
    // before "DataModel 2"; compared by number, 2 comes first.
    for (const char* name : {"DataModel 13", "DataModel 2", "DataModel 20", "DataModel", "DataModel 1.5"}) {
        registry.add({name, ++number, nullptr});
    }
    std::vector<std::string> names;
    for (const ModelVersion& version : registry.versions()) {
        names.push_back(version.name);
    }
    // "1.5" holds a dot, so it counts as 0 and sorts before 2, after the unnumbered one.
    EXPECT_EQ(names,
              (std::vector<std::string>{"DataModel", "DataModel 1.5", "DataModel 2", "DataModel 13", "DataModel 20"}));
    EXPECT_FALSE(modelVersionPrecedes("DataModel", "Other")) << "two unnumbered names are equal";
    EXPECT_FALSE(modelVersionPrecedes("DataModel 13", "DataModel 2"));
}

TEST_F(SessionConfigTest, TheManagerRegistersTheCurrentModelAndReadsTheInfoFile) {
    const auto versions = SessionManager::sharedManager().modelVersions();
    ASSERT_FALSE(versions.empty());
    EXPECT_EQ(versions.back().name, "DataModel 20");
    EXPECT_EQ(versions.back().model(), currentModel());
    EXPECT_EQ(SessionManager::sharedManager().managedObjectModel(), currentModel());

    writeFile(InfoFile::path(), R"({"current_user": "42"})");
    // Constructing a manager is what loads the info file, so the file must be written before this
    // line. The contents are read through InfoFile and not through the manager, which is why the
    // second manager below replaces what the first one loaded.
    const SessionManager manager;
    EXPECT_EQ(InfoFile::currentUser(), "42");
    fs::remove(InfoFile::path());
    const SessionManager another;
    EXPECT_EQ(InfoFile::contents(), nlohmann::json::object()) << "a missing file leaves the contents empty";
}

}  // namespace
}  // namespace plimo::test
