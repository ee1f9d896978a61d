// The cloud service's date texts. Four forms, tried in this order, each read whole:
//   1. "yyyy-MM-dd HH:mm:ss.SSSSSS" followed by a zone
//   2. "yyyy-MM-dd'T'HH:mm:ss.SSSSSS"     (no zone: UTC)
//   3. "yyyy-MM-dd HH:mm:ss.SSSSSS"       (no zone: UTC)
//   4. "yyyy-MM-dd HH:mm:ss" followed by a zone
// The fraction has 1 to 9 digits (kept to the microsecond). Zones: "Z", "UTC", "GMT",
// "GMT±H", "GMT±HH", "GMT±H:MM", "GMT±HH:MM", "±HHMM" and "±HH:MM". Any thread.
#pragma once

#include <optional>
#include <string_view>

#include "Platform/Store/Value.hpp"

namespace plimo {

// The date that `text` names, or none when it is in none of the four forms or names
// no real day or time.
std::optional<Date> parseServerDate(std::string_view text);

}  // namespace plimo
