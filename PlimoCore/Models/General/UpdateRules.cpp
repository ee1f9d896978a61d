/*
 * Turns a server copy into a stamp, then lets that stamp settle whether a local object takes over
 * the copy's dates and status. serverStampOf reads the copy; applyUpdateRule records the sync,
 * decides, and returns whether the copy was applied. Both clocks are cut down to whole
 * microseconds.
 */
#include "PlimoCore/Models/General/UpdateRules.hpp"

#include <chrono>

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/General/PMObject.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"

namespace plimo {

Date serverNow() { return std::chrono::floor<std::chrono::microseconds>(ServerClock::now()); }

Date localNow() { return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()); }

ServerStamp serverStampOf(const nlohmann::json& serverObject) {
    const JSON object(serverObject);
    const std::string* status = object["status"].stringPayload();
    return {.addedAt = PMObject::date(object["date_added"]),
            .updatedAt = PMObject::date(object["date_updated"]),
            .status = status ? std::optional<std::string>(*status) : std::nullopt};
}

bool applyUpdateRule(ManagedObject& object, std::string_view entityName, const ServerStamp& stamp, bool force) {
    // Written before the decision, so a refused copy still moves lastSync and clears syncError.
    object.setValue("lastSync", localNow());
    if (stamp.addedAt) {
        object.setValue("createdAt", *stamp.addedAt);
    }
    object.setValue("syncError", 0);
    if (!stamp.updatedAt) {
        return false;
    }
    const std::optional<Date> localDate = object.dateValue("updatedAt");
    // An object without a date yields to the server. An edit at 10:00:00.0005 also yields to a
    // server date of 10:00:00.000, since the added millisecond passes it; an edit at 10:00:00.001
    // does not.
    const bool serverIsNewer = !localDate || serverDateWins(*stamp.updatedAt, *localDate);
    const bool apply =
        force || object.hasTemporaryID() || !object.boolean("hasUpdates") || serverIsNewer || stamp.status == "deleted";
    if (!apply) {
        log::debug("Not updating " + std::string(entityName) + " becuase newer data is available");
        return false;
    }
    object.setValue("hasUpdates", false);
    object.setValue("updatedAt", *stamp.updatedAt);
    object.setValue("status", stamp.status.value_or("active"));
    return true;
}

const std::vector<SortDescriptor>& defaultDisplaySort() {
    static const std::vector<SortDescriptor> sort = {{"displayOrder", true}, {"createdAt", false}};
    return sort;
}

}  // namespace plimo
