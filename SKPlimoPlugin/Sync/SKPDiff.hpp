// The lists into which a session sorts its objects, and the kit's sections that
// the reply named. The lists share the session's objects. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SKPlimoPlugin/Core/SKPKit.hpp"

namespace skp {

class SKPSyncObject;
using SyncObjectList = std::vector<std::shared_ptr<SKPSyncObject>>;

class SKPDiff {
public:
    SyncObjectList inserted;      // on one side only
    SyncObjectList updated;       // the incoming side changed, or the name did
    SyncObjectList upToDate;      // unchanged
    SyncObjectList revert;        // changed only on the side that is not incoming
    SyncObjectList versionBumps;  // unchanged, hashed by a newer version (push only)
    SyncObjectList errors;
    std::vector<SKPSection> kitSections;

    // Appends the section of `record`; none (and nothing added) without "uuid".
    std::optional<SKPSection> addSection(const nlohmann::json& record);
    // addSection() for each record of `reply`["sections"].
    void addSections(const nlohmann::json& reply);
    // `inserted` when not empty, then `updated` when not empty.
    std::vector<SyncObjectList> sections() const;
    std::string description() const;
};

}  // namespace skp
