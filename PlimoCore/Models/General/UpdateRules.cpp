#include "PlimoCore/Models/General/UpdateRules.hpp"

#include <chrono>

#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"

namespace plimo {
namespace {

const nlohmann::json& field(const nlohmann::json& object, const char* key) {
    static const nlohmann::json none;
    if (!object.is_object()) {
        return none;
    }
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

}  // namespace

Date serverNow() { return std::chrono::floor<std::chrono::microseconds>(ServerClock::now()); }

Date localNow() { return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()); }

bool applyUpdateRule(ManagedObject& object, std::string_view entityName, const nlohmann::json& serverObject,
                     bool force) {
    object.setValue("lastSync", localNow());
    if (const auto added = PMObject::date(field(serverObject, "date_added"))) {
        object.setValue("createdAt", *added);
    }
    object.setValue("syncError", 0);
    const auto serverDate = PMObject::date(field(serverObject, "date_updated"));
    if (!serverDate) {
        return false;
    }
    const nlohmann::json& statusField = field(serverObject, "status");
    const std::string status = statusField.is_string() ? statusField.get<std::string>() : std::string();
    const std::optional<Date> localDate = object.dateValue("updatedAt");
    const bool serverIsNewer = !localDate || serverDateWins(*serverDate, *localDate);
    const bool apply = force || object.hasTemporaryID() || !object.boolean("hasUpdates") || serverIsNewer ||
                       status == "deleted";
    if (!apply) {
        log::debug("Not updating " + std::string(entityName) + " becuase newer data is available");
        return false;
    }
    object.setValue("hasUpdates", false);
    object.setValue("updatedAt", *serverDate);
    object.setValue("status", statusField.is_string() ? status : std::string("active"));
    return true;
}

const std::vector<SortDescriptor>& defaultDisplaySort() {
    static const std::vector<SortDescriptor> sort = {{"displayOrder", true}, {"createdAt", false}};
    return sort;
}

}  // namespace plimo
