// The end of a program that may have opened a session, done on the main thread
// before main() returns: static objects are destroyed after main(), so a session,
// a context or a queued block still alive then would run against statics that are
// already gone.
//
// One line at the top of main() covers every way out of it:
//     const plimo::OrderlyShutdown shutdown;
#pragma once

#include <chrono>

namespace plimo {

// Closes the current session, if any: it stops being current (observers are told),
// it is invalidated (its task queues cancelled and waited for up to `wait`, the
// blocks queued on its background context ended, its store stack saved and torn
// down); then runs the blocks left on the main queue (merges of saves,
// completions) and waits up to `wait` for the log lines to be written. Nothing
// is thrown. Requires: the main thread.
void shutDownSessions(std::chrono::seconds wait = std::chrono::seconds(2));

// Calls shutDownSessions() when it goes out of scope. Requires: made on the main thread.
class OrderlyShutdown {
public:
    OrderlyShutdown() = default;
    ~OrderlyShutdown() { shutDownSessions(); }
    OrderlyShutdown(const OrderlyShutdown&) = delete;
    OrderlyShutdown& operator=(const OrderlyShutdown&) = delete;
};

}  // namespace plimo
