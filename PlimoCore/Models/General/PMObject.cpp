/*
 * Does the untyped work behind the catalog entities' typed fetches, and reads server dates and
 * saves contexts. The templates in the header pass down an entity name; the functions here settle
 * on a context, build a FetchRequest and run it, and the header casts what comes back. A failed
 * fetch is logged and thrown on, which lets the header offer both throwing and read-only lookups,
 * while a failed count or single-object lookup ends here as 0 or nullptr.
 */
#include "PlimoCore/Models/General/PMObject.hpp"

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/ServerDate.hpp"
#include "PlimoCore/Session/ContextSaving.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

std::shared_ptr<ObjectContext> PMObject::resolveContext(ObjectContext* moc) {
    if (moc != nullptr) {
        return moc->shared_from_this();  // every context is made shared (ObjectContext::make)
    }
    const auto session = Session::current();
    return session ? session->currentMOC() : nullptr;
}

std::vector<std::shared_ptr<ManagedObject>> PMObject::fetchObjects(std::string_view entity,
                                                                   const std::optional<Predicate>& predicate,
                                                                   const std::vector<SortDescriptor>& sort, int limit,
                                                                   int offset, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return {};
    }
    FetchRequest request{std::string(entity), predicate};
    request.sortDescriptors = sort;
    // Negative values are mapped to 0 before the cast, since a cast -1 would become the largest
    // std::size_t. A limit of 25 stays 25.
    request.fetchLimit = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    request.fetchOffset = offset > 0 ? static_cast<std::size_t>(offset) : 0;
    try {
        return context->fetch(request);
    } catch (const StoreError& error) {
        log::error(std::string("Fetch err: ") + error.what());
        // Thrown on after logging, so orNoneOnFailure can drop the error without logging it a
        // second time.
        throw;
    }
}

std::shared_ptr<ManagedObject> PMObject::existingObject(const ObjectID& objectID, ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return nullptr;
    }
    try {
        return context->existingObject(objectID);
    } catch (const StoreError&) {
        // A store error gets the same answer as a missing row, so fetchExisting needs no error
        // handling of its own.
        return nullptr;
    }
}

std::size_t PMObject::countObjects(std::string_view entity, const std::optional<Predicate>& predicate,
                                   ObjectContext* moc) {
    const std::shared_ptr<ObjectContext> context = resolveContext(moc);
    if (context == nullptr) {
        return 0;
    }
    return _count(*context, FetchRequest{std::string(entity), predicate});
}

std::size_t _count(ObjectContext& context, const FetchRequest& request) {
    try {
        return context.count(request);
    } catch (const StoreError& error) {
        log::error("Count error", nlohmann::json(error.what()));
        // A 0 can mean no match or a failed count; only the log line tells them apart.
        return 0;
    }
}

std::optional<Date> PMObject::date(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    // Needs the is_string check above, because get_ref throws on any other kind of value. It
    // borrows the text without copying it.
    const auto& text = value.get_ref<const std::string&>();
    if (auto date = parseServerDate(text)) {
        return date;
    }
    log::error("Failed to parse date from string: " + text);
    return std::nullopt;
}

std::optional<Date> PMObject::date(const JSON& value) { return date(value.untypedValue()); }

std::optional<Date> PMObject::optionalDate(const JSON& value) { return date(value.untypedValue()); }

void save(ManagedObject& object) {
    if (!object.hasChanges()) {
        return;
    }
    // An object that belongs to no context has nowhere to be saved, so its changes are left alone.
    if (ObjectContext* context = object.managedObjectContext()) {
        (void)saveContext(*context);
    }
}

bool saveContext(ObjectContext& context, std::string* cause) {
    // Nothing to save counts as success, and `cause` is left untouched.
    if (!context.hasChanges()) {
        return true;
    }
    static const SaveLogTexts texts{"MOC Conflicts", false, [](const StoreError& error) {
                                        return std::string("Unresolved object save error: ") + error.what();
                                    }};
    return saveResolvingConflicts(context, texts, cause);
}

}  // namespace plimo
