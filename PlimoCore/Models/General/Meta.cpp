#include "PlimoCore/Models/General/Meta.hpp"

#include "Platform/Store/ObjectContext.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"

namespace plimo {
namespace {

FetchRequest rowRequest(MetaKey key, MetaGroup group) {
    FetchRequest request(std::string(Meta::entityName), equal("key", key.text()) && equal("group", rawValue(group)));
    request.fetchLimit = 1;
    return request;
}

std::vector<std::shared_ptr<Meta>> typed(const std::vector<std::shared_ptr<ManagedObject>>& objects) {
    std::vector<std::shared_ptr<Meta>> rows;
    for (const auto& object : objects) {
        if (auto row = std::dynamic_pointer_cast<Meta>(object)) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

}  // namespace

std::shared_ptr<Meta> Meta::fetch(MetaKey key, MetaGroup group, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    try {
        const auto rows = typed(context->fetch(rowRequest(key, group)));
        return rows.empty() ? nullptr : rows.front();
    } catch (const StoreError&) {
        return nullptr;
    }
}

std::vector<std::shared_ptr<Meta>> Meta::fetchGroup(MetaGroup group, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return {};
    }
    try {
        return typed(context->fetch(FetchRequest(std::string(entityName), equal("group", rawValue(group)))));
    } catch (const StoreError&) {
        return {};
    }
}

std::map<std::string, std::string> Meta::metaForGroup(MetaGroup group, ObjectContext* moc) {
    std::map<std::string, std::string> values;
    for (const auto& row : fetchGroup(group, moc)) {
        values[row->key()] = row->value();
    }
    return values;
}

std::shared_ptr<Meta> Meta::set(std::string_view value, MetaKey key, MetaGroup group, ObjectContext* moc, bool save) {
    const std::shared_ptr<ObjectContext> context = PMObject::resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    std::shared_ptr<Meta> row;
    try {
        const auto rows = typed(context->fetch(rowRequest(key, group)));
        row = rows.empty() ? nullptr : rows.front();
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
    row->setKey(key.text());
    row->setGroup(rawValue(group));
    row->setValue(value);
    if (save) {
        plimo::save(*row);
    }
    return row;
}

}  // namespace plimo
