// A version-12 store of user 42 carried through every model step to the current
// model by the migration driver, then opened by the store layer and by a session;
// and the chain's failures, which leave the store as it was.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/PersistentStore.hpp"

#include "PlimoCore/Models/Migrations/ModelStepPolicies.hpp"
#include "PlimoCore/Session/MigrationDriver.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

#include "tests/PlimoCore/Session/MigrationTestSteps.hpp"
#include "tests/PlimoCore/Session/ModelChain.hpp"
#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"
#include "tests/support/GraphFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {
namespace {

// Each fixture test writes a store named for the user below, has a session config or the migration
// driver migrate it, and then reads the file again as a graph, as raw rows or as bytes. The guard
// held by the fixture has to register the chain before that, since versions and steps are looked
// up in the shared session manager. The store, its comparison copies and leftover working folders
// are all looked for in one content folder. The last test needs no store: it checks that the
// policy names carried by the mappings can be turned into objects.
const nlohmann::json kChainUser = {{"id", 42}, {"email", "ann@example.com"}, {"name", "Ann"}};

class ModelChainTest : public SessionCoreFixture {
protected:
    // The number in the name must stay equal to the id in kChainUser, or the config made for that
    // user would not migrate this file.
    fs::path store() const { return content() / "user_42.sqlite"; }

    void writeStore(int version, const nlohmann::json& fixture) {
        fs::create_directories(content());
        writeFixtureStore(legacyModel(version), fixture, store());
    }

    // Counts only folders whose name is exactly 36 characters long, so "Backups" or a store file
    // does not show up. The content folder must exist already, as the iterator throws otherwise.
    std::set<std::string> workingFolders() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(content())) {
            if (entry.is_directory() && entry.path().filename().string().size() == 36) {
                found.insert(entry.path().filename().string());
            }
        }
        return found;
    }

    // As a member it is built after the base fixture and destroyed before it, so each test
    // registers the chain anew and leaves none of it to the next.
    ModelChainRegistration chain_;
};

TEST_F(ModelChainTest, AVersion12StoreReachesTheCurrentModelAndOpensInASession) {
    writeStore(12, chainCatalog(3));
    auto config = loginConfig(kChainUser);
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->needsMigration());
    ASSERT_EQ(config->performMigrationSync(), std::nullopt);
    EXPECT_EQ(config->migratedFrom(), 12);
    EXPECT_EQ(fileVersion(store()), 20);
    EXPECT_EQ(integrity(store()), "ok");
    EXPECT_TRUE(workingFolders().empty());

    EXPECT_NO_THROW(PersistentStore::open(currentModel(), store()));
    // The tables and indexes of a store made new with the current model.
    const fs::path fresh = content() / "fresh.sqlite";
    PersistentStore::open(currentModel(), fresh);
    // SQLite keeps no SQL for the indexes it makes itself, and joining text with NULL gives NULL;
    // ifnull keeps the type and name of such an index in the comparison. Sorting makes the order
    // of creation irrelevant, but the SQL is compared as text, so even a different spacing counts.
    const std::string schema = "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY 1";
    EXPECT_EQ(queryTexts(store(), schema), queryTexts(fresh, schema));
    const auto graph = readGraphStore(legacyModel(20), store());
    std::set<std::string> scopes;
    for (const GraphObject* scope : graph->fetch("Scope")) {
        scopes.insert(*scope->value("id").text());
    }
    // One scope comes from p1's owner, account 42, and one from team t1. Bob owns no project and
    // gets none.
    EXPECT_EQ(scopes, (std::set<std::string>{"account_42", "team_t1"}));
    std::map<std::string, std::string> kitScopes;
    for (const GraphObject* kit : graph->fetch("ScopeKit")) {
        kitScopes[*kit->value("kitID").text()] = *kit->object("scope")->value("id").text();
    }
    EXPECT_EQ(kitScopes, (std::map<std::string, std::string>{{"p1", "account_42"}, {"p2", "team_t1"}}));
    // The starting catalog has a single KitVersion, under the store kit k1. The two counted here
    // match the two projects, and the item checked below hangs on the one of p2.
    EXPECT_EQ(graph->count("KitVersion"), 2u);
    EXPECT_EQ(graph->count("Section"), 2u);
    // Three assets in each of two collections plus "red" make 7, each with one Item; the store
    // kit's KitAsset adds to neither count.
    EXPECT_EQ(graph->count("Asset"), 7u);
    EXPECT_EQ(graph->count("Item"), 7u);
    const GraphObject* red = graph->fetchEqual("Asset", "id", "red").at(0);
    EXPECT_EQ(red->value("type"), Value("COLOR"));
    EXPECT_EQ(red->objects("colors").size(), 1u);
    // Number 1 is odd, so chainCatalog gave it "public.svg-image", which the steps turn into
    // "SVG".
    EXPECT_EQ(graph->fetchEqual("Asset", "id", "c2-a1").at(0)->value("type"), Value("SVG"));
    const GraphObject* item = graph->fetchEqual("Item", "id", "c2-a1").at(0);
    EXPECT_EQ(*item->object("section")->value("id").text(), "c2");
    EXPECT_EQ(*item->object("version")->value("kitID").text(), "p2");
    // Asserted, not just expected, because the next line reads the first member. It is Bob, the
    // only ProjectMember of the catalog.
    ASSERT_EQ(graph->count("KitMember"), 1u);
    EXPECT_EQ(*graph->fetch("KitMember").at(0)->object("account")->value("id").text(), "7");
    EXPECT_EQ(graph->count("ScopeMember"), 2u);
    std::set<std::string> keys;
    for (const GraphObject* entry : graph->fetch("Meta")) {
        keys.insert(*entry->value("key").text());
    }
    // The chain drops "team_sync_token" and keeps "last_scope".
    EXPECT_EQ(keys, (std::set<std::string>{"last_scope"}));

    const auto session = Session::make(*config);
    ASSERT_NE(session, nullptr);
    session->invalidate();
}

// Every row of every table of the database at `path`, a line each, tables in name
// order; the dates the steps stamp with the time they run (microseconds since 1970,
// sixteen digits) as "<now>" and the identifier each new store file takes as "<new>".
std::vector<std::string> rowsOf(const fs::path& path) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    // EXPECT is used because GoogleTest's ASSERT macros need a function that returns void.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const std::string& table :
         queryTexts(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        // The table's name gets a line of its own, so a table without rows still counts in the
        // comparison.
        rows.push_back(table);
        sqlite3_stmt* select = nullptr;
        // Quoted, so that a table may be named like an SQL keyword. Rows come in rowid order, so
        // two stores match only if their rows were numbered in the same order.
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &select, nullptr);
        while (select != nullptr && sqlite3_step(select) == SQLITE_ROW) {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(select); ++column) {
                const auto* text = sqlite3_column_text(select, column);
                // NULL and empty text stay distinct: the values 1, NULL and '' give "1|NULL||".
                row += text == nullptr ? "NULL|" : reinterpret_cast<const char*>(text) + std::string("|");
            }
            // The word boundaries demand exactly sixteen digits, so a longer number stays as it
            // is, and digits inside a 32-character identifier are not replaced.
            static const std::regex stamped("\\b[0-9]{16}\\b");
            static const std::regex identifier("\\b[0-9a-f]{32}\\b");
            rows.push_back(std::regex_replace(std::regex_replace(row, stamped, "<now>"), identifier, "<new>"));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close_v2(db);
    return rows;
}

// Steps that hand their graph on in memory give the store that writing and reading
// back the result of each step gives.
TEST_F(ModelChainTest, GraphsCarriedFromStepToStepGiveWhatStepByStepGives) {
    writeStore(12, chainCatalog(3));
    const fs::path stepwise = content() / "stepwise.sqlite";
    // Copied before either migration runs, so both ways start from the same store.
    fs::copy_file(store(), stepwise);
    std::vector<ModelVersion> chain;
    for (const ModelVersion& version : SessionManager::sharedManager().modelVersionRegistry().versions()) {
        if (version.version >= 12) {
            chain.push_back(version);
        }
    }
    ASSERT_EQ(chain.back().version, kCurrentModelVersion);
    const MigrationDriver driver;
    driver.migrateStore(store(), chain, "42");
    // Migrates neighbouring pairs, 12 → 13 up to 19 → 20, each call writing a complete store that
    // the next one reads. Writing `i + 1 <` avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        driver.migrateStore(stepwise, chain[i], chain[i + 1], "42");
    }
    EXPECT_EQ(fileVersion(store()), kCurrentModelVersion);
    const std::vector<std::string> rows = rowsOf(store());
    // Keeps two nearly empty results from passing as equal.
    EXPECT_GT(rows.size(), 20u);
    const std::vector<std::string> expected = rowsOf(stepwise);
    // The loop indexes both lists by the same number, so it must not start when their lengths
    // differ.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(rows[row], expected[row]);
    }
}

TEST_F(ModelChainTest, AFailingStepLeavesTheStoreByteForByte) {
    // Step 15 needs a text status on every kit.
    writeStore(14, nlohmann::json::parse(R"([
        {"ref": "s", "entity": "Scope", "attrs": {"id": "account_42"}},
        {"entity": "CatalogKit", "attrs": {"id": "k"}, "rels": {"scope": "s"}}
    ])"));
    // Read before the config is made, so a change made by the login would show as well as one made
    // by the migration.
    const std::string before = readFile(store());
    auto config = loginConfig(kChainUser);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->performMigrationSync(), ConfigError::migrationFailed);
    EXPECT_EQ(readFile(store()), before);
    EXPECT_EQ(fileVersion(store()), 14);
    EXPECT_TRUE(workingFolders().empty());
    EXPECT_TRUE(logged("Migration error: "));
}

TEST_F(ModelChainTest, StoresOutsideTheChainFailUntouched) {
    // One below the oldest version of the chain, 12, and one above the current, 20.
    for (const int version : {11, 21}) {
        SCOPED_TRACE(version);
        fs::create_directories(content());
        // Clears the first round's file, where creating table t again would fail; in the first
        // round there is nothing to remove.
        fs::remove(store());
        runSql(store(), "CREATE TABLE t (x); PRAGMA user_version = " + std::to_string(version));
        const std::string before = readFile(store());
        auto config = loginConfig(kChainUser);
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->performMigrationSync(), ConfigError::migrationFailed);
        EXPECT_EQ(readFile(store()), before);
        EXPECT_TRUE(logged("Failed to find compatible migration models"));
    }
}

TEST(ModelMigrations, EveryPolicyClassResolvesByItsModuleQualifiedName) {
    // A registry of its own, so only what registerMigrationPolicies adds can be found.
    MigrationPolicyRegistry policies;
    registerMigrationPolicies(policies);
    for (const char* name : {"V13_ProjectMigration",    "V13_ProjectMemberMigration",
                             "V13_GroupMigration",      "V13_AssetMigration",
                             "V13_KitAssetMigration",   "V13_ColorMigration",
                             "V14_KitPolicy",           "V14_AccountPolicy",
                             "V14_TeamPolicy",          "V14_ScopeMemberPolicy",
                             "V14_KitMemberPolicy",     "V14_GroupPolicy",
                             "V14_AssetPolicy",         "V14_ResourcePurchasePolicy",
                             "V14_ResourceGroupPolicy", "V14_ResourceAssetPolicy",
                             "V14_ColorPolicy",         "V14_MetaPolicy",
                             "V15_KitPolicy",           "V15_GroupPolicy",
                             "V15_AssetPolicy",         "V15_ResourceAssetPolicy",
                             "V15_ColorPolicy",         "V17_KitPolicy",
                             "V17_SectionPolicy",       "V17_AssetPolicy",
                             "V17_ItemPolicy",          "V17_KitMemberPolicy",
                             "V17_ColorPolicy",         "V17_AssetMetaPolicy",
                             "V20_AssetPolicy",         "V20_ItemPolicy",
                             "V20_AssetMetaPolicy"}) {
        EXPECT_NE(policies.make(std::string("PlimoCore.") + name), nullptr) << name;
        EXPECT_EQ(policies.make(name), nullptr) << name << " is found only by its qualified name";
    }
    // The list above is typed by hand; this loop takes the names from the mappings themselves, so
    // a policy renamed in just one of the two places is caught.
    for (const MappingModel& mappings :
         {v13MappingModel(), v14MappingModel(), v15MappingModel(), v17MappingModel(), v20MappingModel()}) {
        for (const EntityMapping& mapping : mappings) {
            EXPECT_NE(policies.make(mapping.policyClassName), nullptr) << mapping.name;
        }
    }
}

}  // namespace
}  // namespace plimo::test
