#include "PlimoCore/Models/General/LifecycleStatus.hpp"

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

std::string_view rawValue(JoinStatus status) { return joinStatuses.rawValue(status); }

std::optional<JoinStatus> joinStatusFromRawValue(std::string_view rawValue) { return joinStatuses.value(rawValue); }

bool isAccessible(JoinStatus status) { return status == JoinStatus::active; }

}  // namespace plimo
