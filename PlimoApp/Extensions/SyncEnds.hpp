// Watching the ends of a session's pulls or sends from the GUI.
#pragma once

#include <functional>
#include <string_view>

#include "Platform/Threading/ObserverList.hpp"

class QObject;

namespace plimo::app {

// Observes `name` (SyncNotification::pullDidFinishName or sendDidFinishName) and
// calls `ended` with whether that pull or send failed, on the GUI thread while
// `receiver` lives. The observation lasts as long as the token.
[[nodiscard]] ObservationToken observeSyncEnds(std::string_view name, QObject* receiver,
                                               std::function<void(bool failed)> ended);

}  // namespace plimo::app
