// The usage statistics a session sends after its periodic clean-up: what the user's
// store holds (kits, versions, content, errors, changes waiting to be pushed), a few
// preferences, and the application and platform. Any thread; the counts run in the
// context given, on its queue.
#pragma once

#include <nlohmann/json.hpp>

namespace plimo {

class ObjectContext;
class Session;

struct UsageReport {
    // The report ("people") of `session` counted in `context`: "bundle_id",
    // "version", "platform", "current_space" (when the space used last has synced),
    // "usage", "recovery", "preferences" (without "window_size", which only the main
    // thread can add), "sync_status" and "db_stats". A failed count counts 0.
    // Requires: an installed Config; runs on the queue of `context`.
    static nlohmann::json people(const Session& session, ObjectContext& context);
};

}  // namespace plimo
