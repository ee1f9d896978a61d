/*
 * Decodes the membership objects of spaces and kits into plain records, and words the log line for
 * a kit member whose ids cannot be used. Both decoders read the ids first and refuse an unusable
 * one before reading the rest; a missing id passes and is left to the caller.
 */
#include "PlimoCore/Models/Accounts/MemberRecord.hpp"

#include "PlimoCore/Models/Accounts/PermissionText.hpp"

namespace plimo {
namespace {

// "kit_uuid K1" for the log line of a refused record: ids only, never the record.
std::string describedID(std::string_view key, const std::optional<std::string>& id) {
    return std::string(key) + " " + (id ? *id : "(missing)");
}

}  // namespace

Decoded<ScopeMemberRecord> decodeScopeMemberRecord(const nlohmann::json& json) {
    const JSON record(json);
    ScopeMemberRecord member;
    const JSON user = record["user"];
    member.user = user.objectValue();
    member.accountID = user["id"].string();
    member.scopeID = record["space_id"].string();
    if (!isUsableOrMissing(member.accountID) || !isUsableOrMissing(member.scopeID)) {
        return unnamedRecordRefusal("a space member", "user id or space_id");
    }
    member.role = record["role"].stringValue();
    member.status = record["status"].stringValue();
    // A missing permission list becomes an empty one before joining, so the record holds a text
    // either way.
    member.permissions =
        joinedPermissionWords(permissionWordList(record["permissions"]).value_or(std::vector<std::string>{}));
    return member;
}

Decoded<KitMemberRecord> decodeKitMemberRecord(const nlohmann::json& json) {
    const JSON record(json);
    KitMemberRecord member;
    const JSON user = record["user"];
    member.user = user.objectValue();
    member.accountID = user["id"].string();
    member.kitID = record["kit_uuid"].string();
    member.scopeID = record["space_id"].string();
    if (!isUsableOrMissing(member.accountID) || !isUsableOrMissing(member.kitID) ||
        !isUsableOrMissing(member.scopeID)) {
        // The message is built from the half-filled record, so all three ids must have been read
        // by now.
        return RecordRefusal{.level = RecordRefusal::Level::warning, .message = kitMemberMissingData(member)};
    }
    member.status = stringField(record["status"]);
    member.role = stringField(record["role"]);
    member.isFavorite = record["is_favorite"].boolValue();
    // Passed on as read, without the empty default used for space members, so the reader can still
    // tell a missing list from an empty one.
    member.permissions = permissionWordList(record["permissions"]);
    member.useVersion = wholeNumber(record["use_version"]);
    member.updatedAt = record["date_updated"];
    return member;
}

std::string kitMemberMissingData(const KitMemberRecord& record) {
    return "Skipping kit member insert because data is missing " + describedID("kit_uuid", record.kitID) + ", " +
           describedID("space_id", record.scopeID) + ", " + describedID("user.id", record.accountID);
}

}  // namespace plimo
