// Object graphs written as small JSON fixtures, and store files of any model
// version made from them. A fixture is an array of objects:
//   {"ref": "p1", "entity": "Project", "attrs": {...}, "rels": {"owner": "a1", "members": ["m1"]}}
// A key left out of "attrs" keeps the model's default; null is stored as null.
// Integers, floating-point numbers and Booleans keep their kinds; a date is
// {"$date": seconds since 1970}, bytes are {"$bytes": "<Base64>"}. Relationships
// name other objects by "ref".
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Store/ObjectGraph.hpp"

namespace plimo::test {

// The graph of `fixture` over `model`; `refs` (when given) receives each object by
// its ref. Throws std::invalid_argument for a malformed fixture.
std::unique_ptr<ObjectGraph> graphFromFixture(std::shared_ptr<const GraphModel> model, const nlohmann::json& fixture,
                                              std::map<std::string, GraphObject*>* refs = nullptr);

// Writes `fixture` as a store file of `model` at `path`.
void writeFixtureStore(std::shared_ptr<const GraphModel> model, const nlohmann::json& fixture,
                       const std::filesystem::path& path);

// A date `seconds` after 1970, as fixtures and stores hold it.
Value dateValue(std::int64_t seconds);

}  // namespace plimo::test
