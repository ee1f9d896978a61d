// PersistentStore::ensureNaturalKeys(): the unique indexes of the entities' natural
// keys, and the merge of the duplicates that a store made before them may hold.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Store/PersistentStore.hpp"
#include "Platform/Store/SqliteConnection.hpp"

namespace plimo {
namespace {

std::string naturalKeyIndexName(const EntityDescription& entity) { return entity.name() + "_natural_key"; }

}  // namespace

std::vector<std::string> PersistentStore::naturalKeyColumns(const EntityDescription& entity) const {
    std::vector<std::string> columns;
    for (const std::string& key : entity.naturalKey()->keys) {
        columns.push_back(sql_[entity.index()].columns[entity.slot(key)]);
    }
    return columns;
}

std::size_t PersistentStore::mergeDuplicates(SqliteConnection& db, const EntityDescription& entity) {
    const EntitySql& sql = sql_[entity.index()];
    const std::vector<std::string> columns = naturalKeyColumns(entity);
    std::string partition;
    std::string present;
    for (const std::string& column : columns) {
        partition += (partition.empty() ? "" : ", ") + column;
        present += (present.empty() ? "" : " AND ") + column + " IS NOT NULL";
    }
    const std::string& newest = entity.naturalKey()->newest;
    const std::string order =
        (newest.empty() ? "" : sql.columns[entity.slot(newest)] + " DESC NULLS LAST, ") + std::string("\"pk\" DESC");
    db.execute("DELETE FROM \"merged_rows\"");
    db.execute(
        "INSERT INTO \"merged_rows\" (\"dropped\", \"kept\") SELECT \"pk\", \"kept\" FROM (SELECT \"pk\", "
        "FIRST_VALUE(\"pk\") OVER (PARTITION BY " +
        partition + " ORDER BY " + order + ") AS \"kept\" FROM " + sql.table + " WHERE " + present +
        ") WHERE \"pk\" <> \"kept\"");
    const std::size_t merged = static_cast<std::size_t>(db.changes());
    if (merged == 0) {
        return 0;
    }
    // Whatever pointed at a dropped row points at the kept one, so no related row is lost.
    for (const auto& other : model_->entities()) {
        for (const RelationshipDescription& relationship : other->toOnes()) {
            if (relationship.destinationIndex != entity.index()) {
                continue;
            }
            const std::string column = sql_[other->index()].columns[other->slot(relationship.name)];
            db.execute("UPDATE " + sql_[other->index()].table + " SET " + column +
                       " = (SELECT \"kept\" FROM \"merged_rows\" WHERE \"dropped\" = " + column +
                       "), \"row_version\" = \"row_version\" + 1 WHERE " + column +
                       " IN (SELECT \"dropped\" FROM \"merged_rows\")");
        }
    }
    db.execute("DELETE FROM " + sql.table + " WHERE \"pk\" IN (SELECT \"dropped\" FROM \"merged_rows\")");
    return merged;
}

void PersistentStore::ensureNaturalKeys(SqliteConnection& db) {
    // Every open after the first finds them all: one read of the schema's index names
    // rather than a statement per entity.
    std::set<std::string, std::less<>> indexes;
    {
        auto names = db.prepare("SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = 'index'");
        while (names.step()) {
            indexes.emplace(names.text(0));
        }
    }
    std::vector<const EntityDescription*> missing;
    for (const auto& entity : model_->entities()) {
        if (entity->naturalKey() && !indexes.contains(naturalKeyIndexName(*entity))) {
            missing.push_back(entity.get());
        }
    }
    if (missing.empty()) {
        return;
    }
    db.execute("CREATE TEMP TABLE IF NOT EXISTS \"merged_rows\" (\"dropped\" INTEGER PRIMARY KEY, \"kept\" INTEGER)");
    // Merging parents can make children equal (two kits of one space merged make
    // their members' rows alike), so the merge runs until a whole round finds none.
    std::size_t merged = 0;
    for (std::size_t round = 0; round <= missing.size(); ++round) {
        std::size_t thisRound = 0;
        for (const EntityDescription* entity : missing) {
            thisRound += mergeDuplicates(db, *entity);
        }
        merged += thisRound;
        if (thisRound == 0) {
            break;
        }
    }
    db.execute("DROP TABLE \"merged_rows\"");
    for (const EntityDescription* entity : missing) {
        std::string columns;
        std::string present;
        for (const std::string& column : naturalKeyColumns(*entity)) {
            columns += (columns.empty() ? "" : ", ") + column;
            present += (present.empty() ? "" : " AND ") + column + " IS NOT NULL";
        }
        db.execute("CREATE UNIQUE INDEX " + quoteIdentifier(naturalKeyIndexName(*entity)) + " ON " +
                   sql_[entity->index()].table + " (" + columns + ") WHERE " + present);
    }
    mergedDuplicates_ = merged;
}

}  // namespace plimo
