// The service's object of a space, decoded once into a plain value that
// Scope::insertOrUpdate() and Scope::update() apply. Decoding refuses, silently as
// for a missing one, an object whose "uuid" or "id" is present but no plain name.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo {

// The space's "counts": each value as doubleValue, saturated (0 unreadable).
struct ScopeCounts {
    std::int64_t assets = 0;       // "assets"
    std::int64_t members = 0;      // "users"
    std::int64_t invitations = 0;  // "invitations"
    std::int64_t storage = 0;      // "storage"

    bool operator==(const ScopeCounts&) const = default;
};

// The space's "access": the signed-in user's standing in it.
struct ScopeAccessRecord {
    std::optional<std::string> role;                      // "role" when a string
    std::optional<std::string> status;                    // "status" when a string
    std::optional<std::vector<std::string>> permissions;  // "permissions" when a list of texts
};

struct ScopeRecord {
    std::optional<std::string> uuid;       // "uuid" as text or a number's text; none for anything else
    std::optional<std::string> id;         // "id" likewise
    std::string name;                      // "name" as stringValue
    std::optional<std::string> avatarURL;  // "avatar" when a string, trimmed; none when blank
    std::optional<ScopeCounts> counts;     // "counts" when an object
    // "theme" when an object: a view into the object, which must outlive the value.
    const nlohmann::json::object_t* theme = nullptr;
    std::optional<std::string> status;        // "status" when a string
    std::optional<ScopeAccessRecord> access;  // "access" when an object
};

// The space record of `object`, or a silent refusal for an unusable identifier.
Decoded<ScopeRecord> decodeScopeRecord(const nlohmann::json& object);

}  // namespace plimo
