// The record of a kit that a space obtained from the kit store: when it was bought,
// by whom, and who published it. A space kit keeps it as JSON bytes in its
// purchaseData; a kit row without one is the owning space's.
//
// Stored form: one JSON object whose keys are the field names. "purchasedAt" is
// seconds since 1 January 2001 00:00:00 UTC with its fraction; "creatorAvatar" is
// written only when present, and reads back as none when absent or null. Reading
// refuses a missing required key or a key of another JSON type, and ignores keys it
// does not know.
//
// A plain value; any thread.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Store/Value.hpp"

namespace plimo {

struct Purchase {
    Date purchasedAt;
    // Who bought the kit, as the service names them.
    std::string purchasedBy;
    // The publisher's id, avatar address (as the service gives it) and name.
    std::string creatorID;
    std::optional<std::string> creatorAvatar;
    std::string creatorName;

    // The record of the service's kit object `kit`: its "purchase" object
    // ("purchased_at", a server date text, and "purchased_by") and its "publisher"
    // object ("id", "name", "avatar"), texts or numbers. None, silently, unless both
    // are objects (an ordinary kit has neither); none with one error line naming the
    // kit id and the fields at fault when a required field is missing or unreadable.
    static std::optional<Purchase> fromJSON(const nlohmann::json& kit);

    // The stored form. Throws JSONError when a text is not valid UTF-8.
    Binary encoded() const;
    // The record of stored bytes. Throws JSONError when they are not JSON, not an
    // object, lack a required key or hold a key of the wrong type.
    static Purchase decoded(const Binary& data);

    // The publisher's avatar as an address to load: only an http or https URL; none
    // for any other text.
    std::optional<std::string> creatorAvatarURL() const;

    friend bool operator==(const Purchase&, const Purchase&) = default;
};

}  // namespace plimo
