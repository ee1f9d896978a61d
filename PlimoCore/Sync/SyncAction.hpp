// The sync routes: each action's raw value is its path under the service's API
// base address, and its result key names the list of objects in that route's
// answer. The push sends to them with POST, the pull reads them with GET, page by
// page. Constants; any thread.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/Result.hpp"

namespace plimo {

enum class SyncAction { spaces, spaceMembers, kits, kitMembers, sections, items, assets };

// "/v4/sync/spaces", "/v4/sync/spaces/members", "/v4/sync/kits", …
std::string_view rawValue(SyncAction action);
// The action of exactly that path; none for any other text (a trailing slash or
// another letter case included).
std::optional<SyncAction> syncActionFromRawValue(std::string_view rawValue);
// "spaces", "members", "kits", "members", "sections", "items", "assets".
std::string_view resultKey(SyncAction action);
// The case's name, as log lines show it ("kitMembers").
std::string_view name(SyncAction action);

// The list of JSON objects under `key` in a route's answer (an empty list is a
// valid answer); the answer itself is *result.value(). Throws SyncErrorException
// with the failure's own error, or with serverError "Key <key> missing from
// response" when the key is absent or does not hold a list of objects only.
const nlohmann::json& objects(const Result<nlohmann::json>& result, std::string_view key);

}  // namespace plimo
