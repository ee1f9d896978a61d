// The service's records of space members and kit members, decoded once into plain
// values that ScopeMember and KitMember apply. Decoding refuses a record whose
// "space_id", "kit_uuid" or "user" → "id" is present but no plain name: a space
// member's silently (as a missing one), a kit member's with its missing-data
// warning. The "user" object stays a view for the account reader. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {

struct ScopeMemberRecord {
    std::optional<std::string> accountID;  // "user" → "id" as text (a number's too)
    std::optional<std::string> scopeID;    // "space_id" as text
    std::string role;                      // "role" as stringValue
    std::string status;                    // "status" as stringValue
    std::string permissions;               // "permissions" joined by ",", "" unless a list of texts
    // "user" when an object: a view into the record, which must outlive the value.
    const nlohmann::json* user = nullptr;
};

struct KitMemberRecord {
    std::optional<std::string> accountID;                 // "user" → "id" as text
    std::optional<std::string> kitID;                     // "kit_uuid" as text
    std::optional<std::string> scopeID;                   // "space_id" as text
    std::optional<std::string> status;                    // "status" when a string
    std::optional<std::string> role;                      // "role" when a string
    bool isFavorite = false;                              // "is_favorite" as boolValue
    std::optional<std::vector<std::string>> permissions;  // "permissions" when a list of texts
    std::optional<std::int64_t> useVersion;               // "use_version" as a whole number
    // "date_updated", read only for the signed-in user's row with a pending change,
    // and "user" when an object: views into the record, which must outlive the value.
    JSON updatedAt;
    const nlohmann::json* user = nullptr;
};

// The space member record of `record`, or a silent refusal for an unusable id.
Decoded<ScopeMemberRecord> decodeScopeMemberRecord(const nlohmann::json& record);

// The kit member record of `record`, or the refusal of an unusable id with the
// warning "Skipping kit member insert because data is missing kit_uuid <id>,
// space_id <id>, user.id <id>".
Decoded<KitMemberRecord> decodeKitMemberRecord(const nlohmann::json& record);

// That warning's text for the ids as read ("(missing)" for none).
std::string kitMemberMissingData(const KitMemberRecord& record);

}  // namespace plimo
