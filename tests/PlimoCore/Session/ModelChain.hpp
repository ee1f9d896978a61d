// The whole chain of model steps from version 12 to the current model, for tests
// that run it through the migration driver: a guard that registers the steps with
// the shared session manager while it lives, and a version-12 catalog of user 42
// (a personal project and a team project with collections, assets, colours,
// favourites, members, a store kit and key/value entries), as a fixture.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Store/MigrationStepRegistry.hpp"

#include "PlimoCore/Models/Migrations/LegacyModels.hpp"
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Models/ModelDefinition.hpp"
#include "PlimoCore/Session/SessionManager.hpp"

namespace plimo::test {

// Keeps the model versions and steps before the current one in the shared session manager for as
// long as the guard lives, and builds the catalog a test writes as its starting store. The guard
// must exist before a migration looks up its versions, and outlive it. Since the manager is shared
// by the whole process, two guards must not overlap: the first to go would take away the entries
// the other still needs. The same holds for TestModelVersions, which uses the names "DataModel 18"
// and "DataModel 19" too.
class ModelChainRegistration {
public:
    ModelChainRegistration() { registerModelMigrations(); }
    ~ModelChainRegistration() {
        SessionManager& manager = SessionManager::sharedManager();
        // Goes from the oldest version up to the one before the current: the pass for 19 removes
        // "DataModel 19" and the step 19 → 20, and the current model's own entry stays registered.
        for (int version = kOldestLegacyModelVersion; version < kCurrentModelVersion; ++version) {
            manager.modelVersionRegistry().remove("DataModel " + std::to_string(version));
            manager.migrationSteps().remove(version, version + 1);
        }
        // The inferrer belongs to no single version, so it is cleared once, after the loop.
        manager.migrationSteps().setInferrer({});
    }
    // Not copyable, because a copy's destructor would unregister the chain while the first guard
    // is still in use.
    ModelChainRegistration(const ModelChainRegistration&) = delete;
    ModelChainRegistration& operator=(const ModelChainRegistration&) = delete;
};

// User 42's catalog at version 12 with `assets` assets in each of its two projects.
inline nlohmann::json chainCatalog(int assets) {
    using nlohmann::json;
    // Relationships name a row's "ref", attributes hold its "id": a team member has teamID "t1"
    // but points to "team". Project p1 has an owner and p2 a team, which decides the scope each
    // ends up in.
    json objects = json::parse(R"([
        {"ref": "me", "entity": "Account", "attrs": {"id": "42", "name": "Ann"}},
        {"ref": "bob", "entity": "Account", "attrs": {"id": "7", "name": "Bob"}},
        {"ref": "team", "entity": "Team", "attrs": {"id": "t1", "name": "Studio", "status": "active", "joinStatus": "active", "role": "owner"}},
        {"entity": "TeamMember", "attrs": {"status": "active", "teamID": "t1", "permissions": "create_project,remove_self"}, "rels": {"team": "team", "account": "me"}},
        {"entity": "TeamMember", "attrs": {"status": "active", "teamID": "t1"}, "rels": {"team": "team", "account": "bob"}},
        {"ref": "p1", "entity": "Project", "attrs": {"id": "p1", "name": "Mine", "status": "active", "joinStatus": "active", "role": "admin", "updatedAt": {"$date": 1000}}, "rels": {"owner": "me"}},
        {"ref": "p2", "entity": "Project", "attrs": {"id": "p2", "name": "Shared", "status": "active", "joinStatus": "active", "role": "collaborator"}, "rels": {"team": "team"}},
        {"entity": "ProjectMember", "attrs": {"status": "active", "projectID": "p2", "permissions": "view,edit_collection"}, "rels": {"project": "p2", "account": "bob"}},
        {"ref": "c1", "entity": "Collection", "attrs": {"id": "c1", "name": "Icons", "status": "active", "projectID": "p1"}, "rels": {"project": "p1"}},
        {"ref": "c2", "entity": "Collection", "attrs": {"id": "c2", "name": "Logos", "status": "active", "projectID": "p2"}, "rels": {"project": "p2"}},
        {"ref": "red", "entity": "Asset", "attrs": {"id": "red", "name": "Red", "type": "com.plimo.color", "status": "active", "collectionID": "c1", "createdAt": {"$date": 10}}, "rels": {"collection": "c1"}},
        {"entity": "Color", "attrs": {"name": "Red", "hue": 0.0, "saturation": 100.0, "brightness": 100.0}, "rels": {"asset": "red"}},
        {"entity": "Palette", "attrs": {"addedAt": {"$date": 20}}, "rels": {"asset": "red"}},
        {"ref": "store", "entity": "Kit", "attrs": {"id": "k1", "name": "UI kit"}},
        {"ref": "kv", "entity": "KitVersion", "attrs": {"version": 1}, "rels": {"mpKit": "store"}},
        {"ref": "kc", "entity": "KitCollection", "attrs": {"id": "kc1"}, "rels": {"kitVersion": "kv"}},
        {"entity": "KitAsset", "attrs": {"id": "ka1", "type": "public.png", "status": "active"}, "rels": {"collection": "kc"}},
        {"entity": "Meta", "attrs": {"group": "AppState", "key": "last_scope", "value": "team_t1"}},
        {"entity": "Meta", "attrs": {"group": "AppState", "key": "team_sync_token", "value": "abc"}}
    ])");
    // For c1 and c2 the ref and the id are the same text, so one string serves as collectionID and
    // as relationship target.
    for (const char* collection : {"c1", "c2"}) {
        for (int i = 0; i < assets; ++i) {
            const std::string id = std::string(collection) + "-a" + std::to_string(i);
            // Types alternate: with 3 assets, a0 and a2 are PNG and a1 is SVG. The doubled braces
            // make JSON objects; a single pair of two strings would become an array.
            objects.push_back({{"entity", "Asset"},
                               {"attrs",
                                {{"id", id},
                                 {"name", "Asset " + std::to_string(i)},
                                 {"type", i % 2 == 0 ? "public.png" : "public.svg-image"},
                                 {"status", "active"},
                                 {"collectionID", collection},
                                 {"createdAt", {{"$date", 100 + i}}},
                                 {"lastSync", {{"$date", 200 + i}}}}},
                               {"rels", {{"collection", collection}}}});
        }
    }
    // Holds 2 × `assets` + 1 Asset rows, the extra one being "red": 3 gives 7, and 0 leaves just
    // "red".
    return objects;
}

}  // namespace plimo::test
