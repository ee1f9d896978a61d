// The service's object of a kit as a space holds it, decoded once into a plain
// value that ScopeKit::insertOrUpdate() and ScopeKit::update() apply, with its
// version objects and the signed-in user's access. Decoding refuses, silently as
// for a missing one, an object whose "kit_uuid" or "space_id" is present but no
// plain name. Pure (an unusable purchase record is logged); any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"
#include "PlimoCore/Models/Accounts/KitVersionRecord.hpp"
#include "PlimoCore/Models/Accounts/Purchase.hpp"
#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {

// The kit object's "access": the signed-in user's own settings of the kit.
struct KitAccessRecord {
    std::optional<std::int64_t> useVersion;               // "use_version" as a whole number
    std::optional<Date> updatedAt;                        // "date_updated"
    bool isFavorite = false;                              // "is_favorite" as boolValue
    std::optional<std::vector<std::string>> permissions;  // "permissions" when a list of texts
    std::optional<std::string> role;                      // "role" when a string
    std::optional<std::string> status;                    // "status" when a string
};

struct KitRecord {
    std::optional<std::string> kitID;        // "kit_uuid" as text (a number's too)
    std::optional<std::string> scopeID;      // "space_id" as text
    std::optional<Purchase> purchase;        // "purchase" with "publisher", when both read
    std::string name;                        // "name" as stringValue
    std::optional<std::string> accessToken;  // "token" when a string
    std::optional<std::string> status;       // "status" when a string
    std::optional<std::int64_t> useVersion;  // "use_version" as a whole number
    std::optional<StringMap> media;          // "images" when an object of texts only
    std::optional<std::int64_t> invites;     // "counts" → "invites" as a number
    std::optional<std::int64_t> members;     // "counts" → "members" as a number
    // "versions" when a list of objects only, each decoded on its own.
    std::optional<std::vector<Decoded<KitVersionRecord>>> versions;
    std::optional<KitAccessRecord> access;  // "access" when an object
};

// The kit record of `object`, or a silent refusal for an unusable identifier.
Decoded<KitRecord> decodeKitRecord(const nlohmann::json& object);

}  // namespace plimo
