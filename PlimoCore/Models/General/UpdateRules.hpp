// How local changes and server copies of synced objects are recorded and settled.
//
// Updatable marks an object as carrying local changes not yet pushed (hasUpdates,
// with updatedAt on the cloud service's clock). CatalogType adds the general rule by
// which a server copy of an item or a section may overwrite the local object. Both
// are mixins over the entity class (`class Section : public PMObject, public
// CatalogType<Section>`) and read and write the entity's attributes of these names.
// They run on the queue of the object's context.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Store/FetchRequest.hpp"
#include "Platform/Store/ManagedObject.hpp"

namespace plimo {

// The cloud service's idea of now, to the microsecond: local change stamps use it so
// they compare with the service's dates on one clock.
Date serverNow();
// The local clock, to the microsecond.
Date localNow();

// Whether the service's copy dated `serverDate` replaces a local change made at
// `localDate`: it does unless it is older by a millisecond or more, so equal dates
// (and the rounding of the service's clock) never keep a stale local value.
inline bool serverDateWins(Date serverDate, Date localDate) {
    return serverDate + std::chrono::milliseconds(1) > localDate;
}

// What the general update rule reads of a server copy: "date_added" and
// "date_updated" as server dates, "status" when it is text.
struct ServerStamp {
    std::optional<Date> addedAt;
    std::optional<Date> updatedAt;
    std::optional<std::string> status;

    bool operator==(const ServerStamp&) const = default;
};

// The stamp of a server copy.
ServerStamp serverStampOf(const nlohmann::json& serverObject);

// The general update rule, on any object with createdAt, updatedAt, hasUpdates,
// lastSync, syncError and status attributes; `entityName` is for the log line.
bool applyUpdateRule(ManagedObject& object, std::string_view entityName, const ServerStamp& stamp, bool force);

template <typename Derived>
class Updatable {
public:
    std::optional<Date> updatedAt() const { return self().dateValue("updatedAt"); }
    void setUpdatedAt(Date date) { self().setValue("updatedAt", date); }
    bool hasUpdates() const { return self().boolean("hasUpdates"); }
    void setHasUpdates(bool value) {
        self().setValue("hasUpdates", value);
        if (value) {
            // A local edit's mark is this context's change even when the object held it
            // already: a save that meets the row a push answer cleared meanwhile keeps
            // the mark, and the edit goes with the next push.
            self().markChanged("hasUpdates");
        }
    }

    // Sets hasUpdates and stamps updatedAt with the service's clock. Nothing is saved
    // or scheduled: the caller saves and asks for a push.
    void markModified() {
        setHasUpdates(true);
        setUpdatedAt(serverNow());
    }

protected:
    const ManagedObject& self() const { return static_cast<const Derived&>(*this); }
    ManagedObject& self() { return static_cast<Derived&>(*this); }
};

template <typename Derived>
class CatalogType : public Updatable<Derived> {
public:
    // The first step of reading a server copy: records the sync (lastSync now,
    // createdAt from "date_added" when readable, syncError 0), then decides. Applies
    // (hasUpdates false, updatedAt the server's "date_updated", status the server's or
    // "active") and returns true when forced, never saved, without local changes, when
    // the server's date plus a millisecond is later than updatedAt, or when the
    // server says "deleted". A copy without a readable "date_updated" is refused.
    bool _updateIfNeeded(const ServerStamp& stamp, bool force) {
        return applyUpdateRule(this->self(), Derived::entityName, stamp, force);
    }
    bool _updateIfNeeded(const nlohmann::json& serverObject, bool force) {
        return _updateIfNeeded(serverStampOf(serverObject), force);
    }
};

// "displayOrder" ascending, then "createdAt" descending: the order of a section's
// active items and of a version's active sections.
const std::vector<SortDescriptor>& defaultDisplaySort();

// Runs `block` at once on the main thread, else later on the main queue.
inline void run_main(DispatchQueue::Block block) { runMain(std::move(block)); }

}  // namespace plimo
