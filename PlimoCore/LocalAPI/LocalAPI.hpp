// The local HTTP API that the design-tool plug-in talks to: one per process, started
// when a session opens and stopped when it closes. It serves nothing yet: start()
// and stop() only record whether it runs. Any thread.
#pragma once

#include <atomic>

namespace plimo {

// Receives what the local HTTP API hands the application (imports from the
// plug-in). The application's dashboard registers itself with the session.
class LocalAPIDelegate {
public:
    virtual ~LocalAPIDelegate() = default;
};

class LocalAPI {
public:
    // The process's API.
    static LocalAPI& shared();

    LocalAPI() = default;
    LocalAPI(const LocalAPI&) = delete;
    LocalAPI& operator=(const LocalAPI&) = delete;

    // Starts serving; a second start while running changes nothing. Throws
    // std::runtime_error when the API cannot start.
    void start();
    // Stops serving; nothing when it does not run.
    void stop();
    bool isRunning() const { return running_.load(); }

private:
    std::atomic<bool> running_{false};
};

}  // namespace plimo
