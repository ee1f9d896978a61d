#include "PlimoCore/Models/Accounts/ScopeRecord.hpp"

#include "PlimoCore/Models/Accounts/PermissionText.hpp"
#include "PlimoCore/Utilities/Number.hpp"

namespace plimo {
namespace {

// A space's "uuid" or "id": text as it is, a number as its decimal text; none for
// anything else (a Boolean included).
std::optional<std::string> identifier(const JSON& value) {
    const nlohmann::json& untyped = value.untypedValue();
    if (!(untyped.is_string() || untyped.is_number())) {
        return std::nullopt;
    }
    return value.string();
}

// A count as the service reports it: any reading of a number, saturated into the
// stored integer (0 for what is no number).
std::int64_t countValue(const JSON& count) { return Number::real(count.doubleValue()).intValue(); }

}  // namespace

Decoded<ScopeRecord> decodeScopeRecord(const nlohmann::json& json) {
    const JSON object(json);
    ScopeRecord scope;
    scope.uuid = identifier(object["uuid"]);
    scope.id = identifier(object["id"]);
    if (!isUsableOrMissing(scope.uuid) || !isUsableOrMissing(scope.id)) {
        return unnamedRecordRefusal("a space", "uuid or id");
    }
    scope.name = object["name"].stringValue();
    scope.avatarURL = trimmedString(object["avatar"]);
    if (const JSON counts = object["counts"]; counts.kind() == JSON::Kind::object) {
        scope.counts = ScopeCounts{.assets = countValue(counts["assets"]),
                                   .members = countValue(counts["users"]),
                                   .invitations = countValue(counts["invitations"]),
                                   .storage = countValue(counts["storage"])};
    }
    scope.theme = object["theme"].objectPayload();
    scope.status = stringField(object["status"]);
    if (const JSON access = object["access"]; access.kind() == JSON::Kind::object) {
        scope.access = ScopeAccessRecord{.role = stringField(access["role"]),
                                         .status = stringField(access["status"]),
                                         .permissions = permissionWordList(access["permissions"])};
    }
    return scope;
}

}  // namespace plimo
