// Runs one model step of the real chain on a fixture graph written as a store of
// the step's source version, and reads the destination store back, so that a test
// sees what the step wrote, through the registries that registerModelMigrations()
// fills (fresh ones per test) and with every log line recorded.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Store/EntityMigrationPolicy.hpp"
#include "Platform/Store/GraphStoreFile.hpp"
#include "Platform/Store/MigrationManager.hpp"
#include "Platform/Store/MigrationStepRegistry.hpp"

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Models/Migrations/LegacyModels.hpp"
#include "PlimoCore/Models/Migrations/ModelMigrations.hpp"
#include "PlimoCore/Session/ModelVersionRegistry.hpp"

#include "tests/support/GraphFixture.hpp"
#include "tests/support/RecordingDestination.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo::test {

using nlohmann::json;

// The words of a permission text, whose order is not defined.
inline std::set<std::string> words(const std::string& text) {
    std::set<std::string> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        found.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

class StepFixture : public ::testing::Test {
protected:
    StepFixture() : versions_(ModelVersionRegistry::Empty{}) {
        registerModelMigrations(versions_, steps_, policies_);
        Logger::addDestination(log_);
    }

    // Runs the step into version `to` on `fixture` (a graph of version to - 1) with
    // `userID` in the manager's user info, and returns the destination store's graph.
    std::unique_ptr<ObjectGraph> migrate(int to, const json& fixture,
                                         const std::optional<std::string>& userID = std::string("u1")) {
        const auto source = dir_ / ("v" + std::to_string(to - 1) + "-" + std::to_string(++runs_) + ".sqlite");
        const auto destination = dir_ / ("v" + std::to_string(to) + "-" + std::to_string(runs_) + ".sqlite");
        writeFixtureStore(legacyModel(to - 1), fixture, source);
        MigrationManager manager(to - 1, to);
        if (userID) {
            manager.setUserInfoValue(*userID, "userID");
        }
        step(to)->migrate(source, destination, manager);
        return readGraphStore(legacyModel(to), destination);
    }

    // True when migrating `fixture` into `to` fails with migrationFailed.
    bool failsWithMigrationFailed(int to, const json& fixture,
                                  const std::optional<std::string>& userID = std::string("u1")) {
        try {
            migrate(to, fixture, userID);
        } catch (const std::system_error& error) {
            return error.code() == make_error_code(ConfigError::migrationFailed);
        }
        return false;
    }

    std::shared_ptr<const MigrationStep> step(int to) {
        std::shared_ptr<const MigrationStep> found = steps_.step(to - 1, to);
        return found ? found : steps_.inferrer()(to - 1, to);
    }

    static std::vector<GraphObject*> all(const ObjectGraph& graph, const std::string& entity) {
        return graph.fetch(entity);
    }
    // The one object of the entity whose "id" is `id`; nullptr when none.
    static GraphObject* byID(const ObjectGraph& graph, const std::string& entity, const std::string& id) {
        const std::vector<GraphObject*> found = graph.fetchEqual(entity, "id", id);
        return found.empty() ? nullptr : found.front();
    }
    static std::string text(const GraphObject* object, const std::string& key) {
        const std::string* value = object == nullptr ? nullptr : object->value(key).text();
        return value == nullptr ? "<none>" : *value;
    }
    bool logged(const std::string& message) const {
        const std::vector<std::string> messages = log_->messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    std::size_t loggedCount(const std::string& prefix) const {
        const std::vector<std::string> messages = log_->messages();
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                      [&](const std::string& m) { return m.starts_with(prefix); }));
    }

    LoggerReset loggerReset_;
    std::shared_ptr<RecordingDestination> log_ = std::make_shared<RecordingDestination>();
    TempDir dir_;
    ModelVersionRegistry versions_;
    MigrationStepRegistry steps_;
    MigrationPolicyRegistry policies_;
    int runs_ = 0;
};

}  // namespace plimo::test
