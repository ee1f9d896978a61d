/*
 * Turns a JSON array into an object graph in two passes. The first pass inserts an object per
 * entry, sets its attributes and notes it by ref; the second connects relationships, so an entry
 * may name an object that stands later in the array. The second pass finds its objects by
 * position, so it relies on allObjects() keeping the order of insertion. Store files are written
 * from a graph built the same way.
 */
#include "tests/support/GraphFixture.hpp"

#include <stdexcept>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Store/GraphStoreFile.hpp"

namespace plimo::test {
namespace {

Value fixtureValue(const nlohmann::json& value) {
    if (value.is_null()) {
        return {};
    }
    if (value.is_boolean()) {
        return Value(value.get<bool>());
    }
    // Must come before is_number(), which is true for integers too: 5 is stored as an integer, 5.0
    // as a double.
    if (value.is_number_integer()) {
        return Value(value.get<std::int64_t>());
    }
    if (value.is_number()) {
        return Value(value.get<double>());
    }
    if (value.is_string()) {
        return Value(value.get<std::string>());
    }
    if (value.is_object() && value.contains("$date")) {
        return dateValue(value.at("$date").get<std::int64_t>());
    }
    if (value.is_object() && value.contains("$bytes")) {
        const std::optional<std::string> bytes = base64Decode(value.at("$bytes").get<std::string>());
        if (!bytes) {
            throw std::invalid_argument("Fixture bytes are no Base64");
        }
        return Value(Binary(bytes->begin(), bytes->end()));
    }
    throw std::invalid_argument("Fixture value of no known kind: " + value.dump());
}

}  // namespace

Value dateValue(std::int64_t seconds) { return Value(Date(std::chrono::seconds(seconds))); }

std::unique_ptr<ObjectGraph> graphFromFixture(std::shared_ptr<const GraphModel> model, const nlohmann::json& fixture,
                                              std::map<std::string, GraphObject*>* refs) {
    auto graph = std::make_unique<ObjectGraph>(std::move(model));
    std::map<std::string, GraphObject*> byRef;
    for (const nlohmann::json& entry : fixture) {
        GraphObject& object = graph->insert(entry.at("entity").get<std::string>());
        const nlohmann::json attributes = entry.value("attrs", nlohmann::json::object());
        for (const auto& [key, value] : attributes.items()) {
            object.set(key, fixtureValue(value));
        }
        // An entry without a ref can have relationships of its own but cannot be a target. When a
        // ref occurs twice, the later object takes it.
        if (entry.contains("ref")) {
            byRef[entry.at("ref").get<std::string>()] = &object;
        }
    }
    std::size_t index = 0;
    for (const nlohmann::json& entry : fixture) {
        GraphObject& object = *graph->allObjects()[index++];
        const nlohmann::json relationships = entry.value("rels", nlohmann::json::object());
        for (const auto& [key, target] : relationships.items()) {
            // A single ref is wrapped in an array, so "a1" and ["a1"] take the same path; an empty
            // array connects nothing.
            for (const nlohmann::json& ref : target.is_array() ? target : nlohmann::json::array({target})) {
                const auto found = byRef.find(ref.get<std::string>());
                if (found == byRef.end()) {
                    throw std::invalid_argument("Fixture names the unknown object " + ref.dump());
                }
                // A key the entity does not know goes to setObject(), as a to-one relationship
                // does.
                if (object.entity().findRelationship(key) != nullptr && object.entity().findRelationship(key)->toMany) {
                    object.addObject(key, found->second);
                } else {
                    object.setObject(key, found->second);
                }
            }
        }
    }
    // Filled last, so a fixture that throws leaves the caller's map as it was.
    if (refs != nullptr) {
        *refs = std::move(byRef);
    }
    return graph;
}

void writeFixtureStore(std::shared_ptr<const GraphModel> model, const nlohmann::json& fixture,
                       const std::filesystem::path& path) {
    writeGraphStore(*graphFromFixture(std::move(model), fixture), path);
}

}  // namespace plimo::test
