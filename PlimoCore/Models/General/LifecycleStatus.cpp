/*
 * Maps the trash and join statuses to their stored words and back through one table each, and
 * derives the visibility, access and deletion rules from the parsed values.
 */
#include "PlimoCore/Models/General/LifecycleStatus.hpp"

#include <optional>

#include "PlimoCore/Utilities/RawValueTable.hpp"

namespace plimo {
namespace {

constexpr RawValueTable<TrashStatus, 3> trashStatuses({{
    {TrashStatus::active, "active"},
    {TrashStatus::deleted, "deleted"},
    {TrashStatus::trashed, "trashed"},
}});

constexpr RawValueTable<JoinStatus, 2> joinStatuses({{
    {JoinStatus::active, "active"},
    {JoinStatus::revoked, "revoked"},
}});

}  // namespace

std::string_view rawValue(TrashStatus status) { return trashStatuses.rawValue(status); }

std::optional<TrashStatus> trashStatusFromRawValue(std::string_view rawValue) { return trashStatuses.value(rawValue); }

bool viewable(TrashStatus status) { return status != TrashStatus::deleted; }

bool takesBackDeletion(std::string_view local, std::string_view incoming) {
    // How far along the way out: trashed first, then deleted.
    const auto stage = [](std::optional<TrashStatus> status) {
        // The enumeration declares deleted before trashed, so its own order cannot serve here; an
        // unknown word becomes -1.
        return !status ? -1 : *status == TrashStatus::active ? 0 : *status == TrashStatus::trashed ? 1 : 2;
    };
    const int from = stage(trashStatusFromRawValue(local));
    const int to = stage(trashStatusFromRawValue(incoming));
    // The first test rejects an unknown incoming word; an unknown local word is -1, which no known
    // stage is below. "trashed" over "deleted" gives 1 < 2, true; the reverse gives 2 < 1, false.
    return to >= 0 && to < from;
}

std::string_view rawValue(JoinStatus status) { return joinStatuses.rawValue(status); }

std::optional<JoinStatus> joinStatusFromRawValue(std::string_view rawValue) { return joinStatuses.value(rawValue); }

bool isAccessible(JoinStatus status) { return status == JoinStatus::active; }

}  // namespace plimo
