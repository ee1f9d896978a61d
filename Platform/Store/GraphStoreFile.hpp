// Object graphs in store files. A model written as a GraphModel is stored in its own
// relational schema: one table per root entity with its row key "pk", an "entity"
// column naming each row's entity, a column per attribute of the entities of the
// hierarchy and a key column per to-one relationship; the model's version is the
// file's `PRAGMA user_version`. A graph of the store's own model (fromStoreModel())
// is written through PersistentStore, so its schema has one definition.
//
// Free functions; each opens its own connection and closes it before returning.
#pragma once

#include <filesystem>
#include <memory>

#include "Platform/Store/ObjectGraph.hpp"

namespace plimo {

// Loads the store file at `path`, which must hold model.version(), as a read-only
// graph (object keys are the rows' keys). Throws StoreError when the file cannot be
// read, std::runtime_error when it holds another version or rows the model does not
// describe.
std::unique_ptr<ObjectGraph> readGraphStore(std::shared_ptr<const GraphModel> model, const std::filesystem::path& path);

// Makes `graph`, of a model written as a GraphModel (no store model), what
// readGraphStore() gives back from the file that writeGraphStore() writes of it: each
// number in its column's kind, the row keys as the file numbers them, the members of
// every to-many in the order of their rows; then read-only. A migration hands the
// graph of one step to the next so, without the file in between. Throws what
// writeGraphStore() throws for a value of the wrong kind or a relationship the schema
// cannot hold (the graph is then unusable), and std::logic_error for a graph of the
// store's own model, whose file alone says how it reads back.
void settleAsStored(ObjectGraph& graph);

// Writes the live objects of `graph` as a new store file at `path` (which must not
// exist), in one transaction. Where a unique index of the store's own model meets
// a second object with the same values, the object made first is kept. Throws
// StoreError, or std::runtime_error for a value of the wrong kind or a
// relationship the schema cannot hold.
void writeGraphStore(const ObjectGraph& graph, const std::filesystem::path& path);

}  // namespace plimo
