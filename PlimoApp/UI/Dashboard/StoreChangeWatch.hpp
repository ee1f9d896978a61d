// Calls `changed` on the GUI thread, once for a burst, after the session's
// library changes: an edit in the main context, or a save of the background
// context (a sync that brings spaces and kits). Given entity names, only changes
// to objects of those entities count, so a list of kits sits still while a sync
// stores thousands of items. A stand-in for live fetched results until the lists
// have their own. Stops when destroyed. GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Threading/ObserverList.hpp"

namespace plimo {
class Session;
}

namespace plimo::app {

class StoreChangeWatch {
public:
    // Every change counts.
    StoreChangeWatch(const std::shared_ptr<Session>& session, std::function<void()> changed);
    // Only changes to objects of `entities` count.
    StoreChangeWatch(const std::shared_ptr<Session>& session, const std::vector<std::string_view>& entities,
                     std::function<void()> changed);
    ~StoreChangeWatch();
    StoreChangeWatch(const StoreChangeWatch&) = delete;
    StoreChangeWatch& operator=(const StoreChangeWatch&) = delete;

private:
    struct Target;  // what queued calls reach, only while this watch lives
    std::shared_ptr<Target> target_;
    std::optional<ObservationToken> mainChanges_;
    std::optional<ObservationToken> backgroundSaves_;
};

}  // namespace plimo::app
