/*
 * Reads and writes key/value rows through an object context, settling duplicates by the order in
 * precedes(). fetch() and set() pick their row with preferredRow(), while rowsForGroup() applies
 * the same order key by key, so a written value is the one read back. Each operation resolves its
 * context first and gives an empty result without one. Store errors from fetches are caught here:
 * reads turn them into empty results, set() logs them.
 */
#include "PlimoCore/Models/General/Meta.hpp"

#include <algorithm>

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {
namespace {

// Every row of the key: a fetch limit would keep the first in the fetch's order,
// which puts a saved row changed in the context after the unchanged ones.
FetchRequest rowsRequest(MetaKey key, MetaGroup group) {
    return FetchRequest(std::string(Meta::entityName), equal("key", key.text()) && equal("group", rawValue(group)));
}

std::vector<std::shared_ptr<Meta>> typed(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    std::vector<std::shared_ptr<Meta>> rows;
    for (const auto& object : objects) {
        // Objects of another class are left out, so callers never meet a null row.
        if (auto row = std::dynamic_pointer_cast<Meta>(object)) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::shared_ptr<Meta> preferredRow(const std::vector<std::shared_ptr<Meta>>& rows) {
    // min_element needs a strict order, which precedes() gives, and returns end() for an empty
    // list, hence the null below.
    const auto first =
        std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return Meta::precedes(*a, *b); });
    return first == rows.end() ? nullptr : *first;
}

}  // namespace

bool Meta::precedes(const Meta& a, const Meta& b) {
    const ObjectID& left = a.objectID();
    const ObjectID& right = b.objectID();
    // Saved rows win whatever their key. Saved keys 7 and 3 with temporary keys -2 and -1 are
    // ordered 3, 7, -1, -2.
    if (left.isTemporaryID() != right.isTemporaryID()) {
        return !left.isTemporaryID();
    }
    // Temporary keys count down from -1 as objects are inserted.
    return left.isTemporaryID() ? left.key() > right.key() : left.key() < right.key();
}

std::shared_ptr<Meta> Meta::fetch(MetaKey key, MetaGroup group, ObjectContext* moc) {
    auto context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    try {
        return preferredRow(typed(context->fetch(rowsRequest(key, group))));
    } catch (const StoreError&) {
        return nullptr;
    }
}

std::vector<std::shared_ptr<Meta>> Meta::fetchGroup(MetaGroup group, ObjectContext* moc) {
    auto context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return {};
    }
    try {
        return typed(context->fetch(FetchRequest(std::string(entityName), equal("group", rawValue(group)))));
    } catch (const StoreError&) {
        return {};
    }
}

std::map<std::string, std::shared_ptr<Meta>> Meta::rowsForGroup(MetaGroup group, ObjectContext* moc) {
    std::map<std::string, std::shared_ptr<Meta>> rows;
    for (auto& row : fetchGroup(group, moc)) {
        // Indexing inserts a null pointer for a key not met before, so a null `kept` marks the
        // first row of that key; the reference then writes straight into the map.
        auto& kept = rows[row->key()];
        if (!kept || precedes(*row, *kept)) {
            kept = std::move(row);
        }
    }
    return rows;
}

std::map<std::string, std::string> Meta::metaForGroup(MetaGroup group, ObjectContext* moc) {
    std::map<std::string, std::string> values;
    for (const auto& [key, row] : rowsForGroup(group, moc)) {
        values[key] = row->value();
    }
    return values;
}

std::shared_ptr<Meta> Meta::set(std::string_view value, MetaKey key, MetaGroup group, ObjectContext* moc, bool save) {
    auto context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    std::shared_ptr<Meta> row;
    // Fetches directly rather than through fetch(), whose nullptr could mean either no row or a
    // failed look-up; only the former may lead to an insert.
    try {
        row = preferredRow(typed(context->fetch(rowsRequest(key, group))));
    } catch (const StoreError& error) {
        log::error("Meta look-up failed for " + std::string(rawValue(group)) + "/" + std::string(key.text()),
                   nlohmann::json(error.what()));
        return nullptr;
    }
    if (!row) {
        row = context->insertNewObject<Meta>(entityName);
        if (!row) {
            return nullptr;
        }
    }
    // A new row needs its key and group before any later look-up can find it; on an existing row
    // these two calls write the same texts again.
    row->setKey(key.text());
    row->setGroup(rawValue(group));
    row->setValue(value);
    if (save) {
        // Qualified because the parameter `save` hides the function of that name.
        plimo::save(*row);
    }
    return row;
}

}  // namespace plimo
