#include "Platform/Store/GraphStoreFile.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/SqliteConnection.hpp"

namespace plimo {
namespace {

// The value as the column of `type` keeps it: numbers convert between their kinds
// (into `converted`, which the result then is); any other kind must match and is
// returned itself, so that a text is bound without a copy.
const Value& storedValue(const Value& value, AttributeType type, const GraphObject& object, const std::string& key,
                         Value& converted) {
    if (value.isNull()) {
        return value;
    }
    bool matches = false;
    switch (type) {
    case AttributeType::integer:
        if (value.isNumber()) {
            converted = Value(value.toInt64());
            return converted;
        }
        break;
    case AttributeType::real:
        if (value.isNumber()) {
            converted = Value(value.toDouble());
            return converted;
        }
        break;
    case AttributeType::boolean:
        if (value.isNumber()) {
            converted = Value(value.toDouble() != 0);
            return converted;
        }
        break;
    case AttributeType::text: matches = value.text() != nullptr; break;
    case AttributeType::date: matches = value.date() != nullptr; break;
    case AttributeType::binary: matches = value.binary() != nullptr; break;
    case AttributeType::stringMap: matches = value.stringMap() != nullptr; break;
    }
    if (!matches) {
        throw std::runtime_error("Attribute " + key + " of " + object.description() + " holds " + value.description() +
                                 ", a value of the wrong kind");
    }
    return value;
}

// The columns of one root entity's table in the relational schema of a GraphModel.
struct RootTable {
    std::vector<std::pair<std::string, AttributeType>> attributes;
    std::vector<std::string> toOnes;
};

std::map<const GraphEntity*, RootTable> rootTables(const GraphModel& model) {
    std::map<const GraphEntity*, RootTable> tables;
    std::map<const GraphEntity*, std::set<std::string>> seen;
    for (const auto& entity : model.entities()) {
        RootTable& table = tables[&entity->root()];
        std::set<std::string>& names = seen[&entity->root()];
        for (const AttributeDescription& attribute : entity->attributes()) {
            if (names.insert(attribute.name).second) {
                table.attributes.emplace_back(attribute.name, attribute.type);
            }
        }
        for (const GraphRelationship& relationship : entity->relationships()) {
            if (!relationship.toMany && names.insert(relationship.name).second) {
                table.toOnes.push_back(relationship.name);
            }
        }
    }
    return tables;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Where each column of a root table is found on the objects of one entity of that
// table: the entity's attribute index per attribute column and its relationship
// index per to-one column (kNone where the entity has no such property), so that a
// row is read or written without looking a name up.
struct EntityColumns {
    std::vector<std::size_t> attributes;
    std::vector<std::size_t> toOnes;
};

// The place of the property named `name` in `properties`, kNone when none has it.
template <typename Property>
std::size_t placeOf(const std::vector<Property>& properties, const std::string& name) {
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [&](const Property& property) { return property.name == name; });
    return found == properties.end() ? kNone : static_cast<std::size_t>(found - properties.begin());
}

EntityColumns entityColumns(const GraphEntity& entity, const RootTable& table) {
    EntityColumns columns;
    for (const auto& [name, type] : table.attributes) {
        columns.attributes.push_back(placeOf(entity.attributes(), name));
    }
    for (const std::string& name : table.toOnes) {
        columns.toOnes.push_back(placeOf(entity.relationships(), name));
    }
    return columns;
}

// The columns of every entity of `model`, by entity.
std::map<const GraphEntity*, EntityColumns> columnsOfEntities(const GraphModel& model,
                                                              const std::map<const GraphEntity*, RootTable>& tables) {
    std::map<const GraphEntity*, EntityColumns> columns;
    for (const auto& entity : model.entities()) {
        columns.emplace(entity.get(), entityColumns(*entity, tables.at(&entity->root())));
    }
    return columns;
}

int fileVersion(SqliteConnection& db) {
    auto statement = db.prepare("PRAGMA user_version");
    return statement.step() ? static_cast<int>(statement.int64(0)) : 0;
}

// The row key of each live object of `graph`, by its place among the graph's
// objects: keys count from 1 within each table that `tableOf` names.
template <typename TableOf>
std::vector<std::int64_t> rowKeys(const ObjectGraph& graph, TableOf tableOf) {
    std::vector<std::int64_t> keys(graph.allObjects().size(), 0);
    std::map<const GraphEntity*, std::int64_t> nextKey;
    for (const GraphObject* object : graph.allObjects()) {
        if (!object->isDeleted()) {
            keys[object->sequence()] = ++nextKey[tableOf(*object)];
        }
    }
    return keys;
}

void checkRelationships(const GraphModel& model) {
    for (const auto& entity : model.entities()) {
        for (const GraphRelationship& relationship : entity->relationships()) {
            const GraphRelationship* inverse =
                model.entityNamed(relationship.destination).findRelationship(relationship.inverse);
            if (relationship.toMany && inverse->toMany) {
                throw std::runtime_error("A store cannot hold the many-to-many relationship " + entity->name() + "." +
                                         relationship.name);
            }
        }
    }
}

void writeRelational(const ObjectGraph& graph, const std::filesystem::path& path) {
    const GraphModel& model = graph.model();
    checkRelationships(model);
    SqliteConnection db(path.string(), true, 10000);
    // The file is new and private to the step; the driver flushes it when it is done.
    db.execute("PRAGMA synchronous=OFF");
    db.execute("BEGIN");
    const std::map<const GraphEntity*, RootTable> tables = rootTables(model);
    const std::map<const GraphEntity*, EntityColumns> columnsOf = columnsOfEntities(model, tables);
    // One prepared insert per table for the whole transaction.
    std::map<const GraphEntity*, SqliteConnection::Statement> inserts;
    for (const auto& [root, table] : tables) {
        std::string columns = "\"pk\" INTEGER PRIMARY KEY, \"entity\" TEXT NOT NULL";
        std::string names = "\"pk\", \"entity\"";
        std::string placeholders = "?, ?";
        for (const auto& [name, type] : table.attributes) {
            columns += ", " + quoteIdentifier(name) + " " + sqlColumnType(type);
            names += ", " + quoteIdentifier(name);
            placeholders += ", ?";
        }
        for (const std::string& name : table.toOnes) {
            columns += ", " + quoteIdentifier(name) + " INTEGER";
            names += ", " + quoteIdentifier(name);
            placeholders += ", ?";
        }
        const std::string quoted = quoteIdentifier(root->name());
        db.execute("CREATE TABLE " + quoted + " (" + columns + ")");
        for (const auto& [name, type] : table.attributes) {
            if (name == "id") {
                db.execute("CREATE INDEX " + quoteIdentifier(root->name() + "_id") + " ON " + quoted + " (\"id\")");
            }
        }
        for (const std::string& name : table.toOnes) {
            db.execute("CREATE INDEX " + quoteIdentifier(root->name() + "_" + name) + " ON " + quoted + " (" +
                       quoteIdentifier(name) + ")");
        }
        inserts.emplace(root, db.prepare("INSERT INTO " + quoted + " (" + names + ") VALUES (" + placeholders + ")"));
    }

    // Keys first, so that every relationship can name its object.
    const std::vector<std::int64_t> keys =
        rowKeys(graph, [](const GraphObject& object) { return &object.entity().root(); });
    for (const GraphObject* object : graph.allObjects()) {
        if (object->isDeleted()) {
            continue;
        }
        const GraphEntity& entity = object->entity();
        const EntityColumns& columns = columnsOf.at(&entity);
        SqliteConnection::Statement& insert = inserts.at(&entity.root());
        int column = 1;
        insert.bindInt64(column++, keys[object->sequence()]);
        insert.bindText(column++, object->entityName());
        Value converted;  // a number is bound at once, so one will do for the row
        for (const std::size_t place : columns.attributes) {
            if (place == kNone) {
                insert.bindNull(column++);
            } else {
                const AttributeDescription& own = entity.attributes()[place];
                insert.bind(column++, storedValue(object->valueAt(place), own.type, *object, own.name, converted));
            }
        }
        for (const std::size_t place : columns.toOnes) {
            const GraphObject* target = place == kNone ? nullptr : object->objectAt(place);
            if (target == nullptr) {
                insert.bindNull(column++);
            } else {
                insert.bindInt64(column++, keys[target->sequence()]);
            }
        }
        insert.run();
        insert.reset();
    }
    db.execute("PRAGMA user_version = " + std::to_string(model.version()));
    db.execute("COMMIT");
}

void writeThroughStore(const ObjectGraph& graph, const std::filesystem::path& path) {
    const Model& storeModel = *graph.model().storeModel();
    // Opening makes the file with the model's tables, indexes and version.
    const std::shared_ptr<PersistentStore> store = PersistentStore::open(graph.model().storeModel(), path);
    std::unique_ptr<SqliteConnection> db = store->openConnection();
    db->execute("PRAGMA synchronous=OFF");
    // One transaction writes every row once: a cache as large as a context's would
    // only hold the whole new file in memory beside the graph it is written from.
    db->execute("PRAGMA cache_size=-8192");
    db->execute("BEGIN");
    // The indexes that drop no row are made again once the rows are in: one sort
    // each instead of one search of the index a row. Unique ones stay, as they
    // decide which rows are kept.
    std::vector<std::pair<std::string, std::string>> laterIndexes;
    {
        auto indexes = db->prepare(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND sql NOT LIKE 'CREATE "
            "UNIQUE%'");
        while (indexes.step()) {
            laterIndexes.emplace_back(indexes.text(0), indexes.text(1));
        }
    }
    for (const auto& [name, sql] : laterIndexes) {
        db->execute("DROP INDEX " + quoteIdentifier(name));
    }
    const std::vector<std::int64_t> keys = rowKeys(graph, [](const GraphObject& object) { return &object.entity(); });
    // One prepared insert per entity for the whole transaction, and where each of
    // its slots is found on the entity's objects (kNone: the object has no value there).
    struct EntityInsert {
        const EntityDescription* entity;
        SqliteConnection::Statement statement;
        std::vector<std::size_t> places;
    };
    std::map<const GraphEntity*, EntityInsert> inserts;
    for (const auto& described : graph.model().entities()) {
        const EntityDescription& entity = storeModel.entityNamed(described->name());
        bool unique = false;
        for (const IndexDescription& index : entity.indexes()) {
            unique = unique || index.unique;
        }
        // A second row under a unique index is dropped: the first made stays.
        const std::string& insertSql = store->sql(entity.index()).insert;
        std::vector<std::size_t> places;
        for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
            const std::string& name = entity.slotName(slot);
            places.push_back(entity.isToOneSlot(slot) ? placeOf(described->relationships(), name)
                                                      : placeOf(described->attributes(), name));
        }
        inserts.emplace(
            described.get(),
            EntityInsert{&entity, db->prepare(unique ? "INSERT OR IGNORE" + insertSql.substr(6) : insertSql),
                         std::move(places)});
    }
    for (const GraphObject* object : graph.allObjects()) {
        if (object->isDeleted()) {
            continue;
        }
        auto& [described, insert, places] = inserts.at(&object->entity());
        const EntityDescription& entity = *described;
        int column = 1;
        insert.bindInt64(column++, keys[object->sequence()]);
        insert.bindInt64(column++, 1);
        Value converted;
        for (std::size_t slot = 0; slot < entity.slotCount(); ++slot) {
            const std::size_t place = places[slot];
            if (entity.isToOneSlot(slot)) {
                const GraphObject* target = place == kNone ? nullptr : object->objectAt(place);
                if (target == nullptr) {
                    insert.bindNull(column++);
                } else {
                    insert.bindInt64(column++, keys[target->sequence()]);
                }
            } else {
                insert.bind(column++,
                            storedValue(place == kNone ? Value::null() : object->valueAt(place),
                                        entity.attributes()[slot].type, *object, entity.slotName(slot), converted));
            }
        }
        insert.run();
        insert.reset();
    }
    for (const auto& [name, sql] : laterIndexes) {
        db->execute(sql);
    }
    db->execute("COMMIT");
}

}  // namespace

std::unique_ptr<ObjectGraph> readGraphStore(std::shared_ptr<const GraphModel> model,
                                            const std::filesystem::path& path) {
    auto graph = std::make_unique<ObjectGraph>(model);
    SqliteConnection db(path.string(), false, 10000);
    const int version = fileVersion(db);
    if (version != model->version()) {
        throw std::runtime_error("The store holds model version " + std::to_string(version) + ", not " +
                                 std::to_string(model->version()));
    }
    const bool ownSchema = model->storeModel() != nullptr;
    // The objects of each table by row key, and the to-one keys to resolve once every
    // table is read: the name of a link points into `tables`, which outlives both.
    std::map<const GraphEntity*, std::unordered_map<std::int64_t, GraphObject*>> byKey;
    struct PendingLink {
        GraphObject* object;
        std::size_t relationship;  // in the object's entity's relationships
        std::int64_t key;
    };
    std::vector<PendingLink> links;
    const std::map<const GraphEntity*, RootTable> tables = rootTables(*model);
    const std::map<const GraphEntity*, EntityColumns> columnsOf = columnsOfEntities(*model, tables);
    for (const auto& [root, table] : tables) {
        // The store's own schema has one table per entity and no entity column.
        std::string columns = ownSchema ? "\"pk\", NULL" : "\"pk\", \"entity\"";
        for (const auto& [name, type] : table.attributes) {
            columns += ", " + quoteIdentifier(name);
        }
        for (const std::string& name : table.toOnes) {
            columns += ", " + quoteIdentifier(name);
        }
        const std::string quoted = quoteIdentifier(root->name());
        std::unordered_map<std::int64_t, GraphObject*>& tableKeys = byKey[root];
        {
            auto count = db.prepare("SELECT count(*) FROM " + quoted);
            if (count.step()) {
                tableKeys.reserve(static_cast<std::size_t>(count.int64(0)));
            }
        }
        auto select = db.prepare("SELECT " + columns + " FROM " + quoted + " ORDER BY \"pk\"");
        // The last text read in each attribute column: rows one after the other often
        // repeat one (a status, a type, the group they are in), and sharing it keeps a
        // store's hundred thousand rows from holding a hundred thousand copies.
        std::vector<Value> lastTexts(table.attributes.size());
        while (select.step()) {
            const std::string entityName = ownSchema ? root->name() : std::string(select.text(1));
            const GraphEntity* entity = model->findEntity(entityName);
            if (entity == nullptr || &entity->root() != root) {
                throw std::runtime_error("The store holds a row of the unknown entity " + entityName);
            }
            GraphObject& object = graph->insert(entity->name());
            object.setPrimaryKey(select.int64(0));
            const EntityColumns& columns = columnsOf.at(entity);
            int column = 2;
            for (const std::size_t place : columns.attributes) {
                if (place != kNone && !select.isNull(column)) {
                    const AttributeType type = entity->attributes()[place].type;
                    if (type != AttributeType::text) {
                        object.setAt(place, select.presentValue(column, type));
                    } else {
                        Value& last = lastTexts[static_cast<std::size_t>(column - 2)];
                        const std::string* lastText = last.text();
                        if (lastText == nullptr || *lastText != select.text(column)) {
                            last = select.presentValue(column, type);
                        }
                        object.setAt(place, last);
                    }
                } else if (place != kNone) {
                    object.setAt(place, Value());
                }
                ++column;
            }
            for (const std::size_t place : columns.toOnes) {
                if (place != kNone && !select.isNull(column)) {
                    links.push_back({&object, place, select.int64(column)});
                }
                ++column;
            }
            tableKeys[object.primaryKey()] = &object;
        }
    }
    for (const PendingLink& link : links) {
        const GraphRelationship& relationship = link.object->entity().relationships()[link.relationship];
        const auto table = byKey.find(&model->entityNamed(relationship.destination).root());
        if (table == byKey.end()) {
            continue;
        }
        const auto target = table->second.find(link.key);
        if (target != table->second.end() && link.object->objectAt(link.relationship) != target->second) {
            link.object->setObject(relationship.name, target->second);
        }
    }
    graph->freeze();
    return graph;
}

void settleAsStored(ObjectGraph& graph) {
    if (graph.model().storeModel() != nullptr) {
        throw std::logic_error("A graph of the store's own model is settled only by writing it");
    }
    checkRelationships(graph.model());
    // Row keys count from 1 within each table, as writeRelational() numbers the rows.
    const std::vector<std::int64_t> keys =
        rowKeys(graph, [](const GraphObject& object) { return &object.entity().root(); });
    for (GraphObject* object : graph.allObjects()) {
        if (object->isDeleted()) {
            continue;
        }
        object->setPrimaryKey(keys[object->sequence()]);
        const std::vector<AttributeDescription>& attributes = object->entity().attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const Value& value = object->valueAt(i);
            Value converted;
            const Value& stored = storedValue(value, attributes[i].type, *object, attributes[i].name, converted);
            // A number comes back in its column's kind (a double in an integer
            // attribute as its whole part); every other kind comes back as it went.
            if (&stored == &converted && (converted.kind() != value.kind() || !(converted == value))) {
                object->setAt(i, std::move(converted));
            }
        }
    }
    graph.sortLinksByCreation();
    graph.freeze();
}

void writeGraphStore(const ObjectGraph& graph, const std::filesystem::path& path) {
    // No graph is made while the file is written: the memory kept for the next one
    // would only add to what SQLite's cache needs now.
    ObjectGraph::releaseSpareMemory();
    if (graph.model().storeModel() != nullptr) {
        writeThroughStore(graph, path);
    } else {
        writeRelational(graph, path);
    }
}

}  // namespace plimo
