#include "PlimoCore/Session/OrderlyShutdown.hpp"

#include <exception>
#include <memory>
#include <string>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Sync/TaskQueue.hpp"

namespace plimo {

void shutDownSessions(std::chrono::seconds wait) {
    try {
        if (const std::shared_ptr<Session> session = Session::current()) {
            Session::setCurrent(nullptr);
            session->invalidate();
            // Cancelled operations may still be running; they use the session's store.
            for (const auto* queue : {&session->syncQueue(), &session->uploadQueue(), &session->downloadQueue()}) {
                if (*queue && !(*queue)->waitUntilAllOperationsAreFinished(wait)) {
                    log::warning("A task was still running when the program ended");
                }
            }
        }
        // Merges of the last saves and completions queued for the main thread run
        // now, while everything they use still exists.
        drainMainQueue();
    } catch (const std::exception& error) {
        log::error(std::string("Closing the session at exit failed: ") + error.what());
    }
    (void)Logger::flush(wait.count());
}

}  // namespace plimo
