// The local HTTP API through which the design-tool plug-in reads the signed-in
// user's spaces, kits and asset files: one server per process, which the
// application starts beside each session it opens and stops as the session closes
// (through Session::addLifecycleHooks()); the command-line tool starts none.
//
// It listens on 127.0.0.1 only, on the port of the setting "localapi-port" (7126
// when unset, 0 or outside 1...65535). Every request first passes RequestGuard's
// checks (Host, Origin, fetch site, the token of this run, no OPTIONS): a refusal is
// HTTP 403 with the JSON envelope. Each start makes a new token of 128 random bits
// and writes it with the port to the TokenFile, which stop() removes again.
//
// The data routes run on the session's background context, serialised with sync
// and imports; a request waits for its turn at most handlerWaitLimit() and never
// for the main thread, so stop() returns promptly even with requests in flight
// (they are answered "Login Required"). Routes that only read run side by side on
// read contexts instead, on the server's own thread when their context has nothing
// else to do; stop() lets such a read end first.
//
// start() and stop() may be called from any thread (the application calls them on
// the main thread); they are serialised by lifecycleMutex_. The server answers on
// threads of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>

#include "Platform/Threading/Mutex.hpp"

namespace httplib {
class Server;
}

namespace plimo {

class AssetImport;
class Item;
class Section;

// Receives what the local HTTP API hands the application (imports from the
// plug-in). The application's dashboard registers itself with the session, which
// holds it weakly.
class LocalAPIDelegate {
public:
    virtual ~LocalAPIDelegate() = default;

    // Objects pasted in the plug-in: create the items of `import` in `section`,
    // before `before`, or at the section's end without it. `section` and `before`
    // belong to the session's main context. Called on the main thread only.
    virtual void processImport(std::shared_ptr<AssetImport> import, std::shared_ptr<Section> section,
                               std::shared_ptr<Item> before) = 0;
};

class LocalAPI {
public:
    static constexpr int kDefaultPort = 7126;
    // Larger request bodies are refused with HTTP 413 before a route sees them.
    static constexpr std::size_t kMaxBodySize = 16u * 1024 * 1024;

    // The process's API.
    static LocalAPI& shared();

    LocalAPI();
    ~LocalAPI();  // stops the server when it still runs
    LocalAPI(const LocalAPI&) = delete;
    LocalAPI& operator=(const LocalAPI&) = delete;

    // Starts serving, unless the token file names a live server (one that answers
    // the challenge under the file's token: another instance of the application),
    // which is left alone with one line logged. Otherwise binds 127.0.0.1 on the
    // configured port, or on a free one when another listener holds it, then
    // writes the token file (replacing one that a killed run left) and posts
    // "PlimoLocalServerDidStart". A second start while running does nothing and
    // posts nothing. Throws std::system_error when no port can be bound or the
    // token file cannot be written; nothing then runs and nothing is posted.
    void start();
    // Posts "PlimoLocalServerDidStop" (also when not running), then stops the
    // server, answers the requests still waiting and removes the token file.
    void stop();
    bool isRunning() const;
    // The port served while running; 0 otherwise.
    int port() const;

    // The port that start() uses: the integer setting "localapi-port"; 7126 when
    // it is unset or 0, and, with a warning, when it is no whole number in 1...65535.
    static int configuredPort();

    // How long a data route waits for its context to begin its work before it
    // answers that the application is busy (50 seconds unless set); work that has
    // begun is waited for to its end, and the work of a request answered busy is
    // never done.
    std::chrono::milliseconds handlerWaitLimit() const { return waitLimit_.load(); }
    void setHandlerWaitLimit(std::chrono::milliseconds limit) { waitLimit_.store(limit); }
    // Data requests waiting now for their context to run them.
    std::size_t requestsWaitingForContext() const { return waitingForContext_.load(); }

private:
    struct Run;  // one start's server, listening thread and token

    // Whether the token file names a server that proves it holds the file's token.
    static bool anotherServerIsLive();
    // Binds `server` to 127.0.0.1:`port`, or to a free port when `port` is taken;
    // the port bound. Throws std::system_error when neither binds.
    static int bindLoopback(httplib::Server& server, int port);

    Mutex lifecycleMutex_;  // held through start() and stop()
    std::atomic<std::chrono::milliseconds> waitLimit_{std::chrono::seconds(50)};
    mutable std::atomic<std::size_t> waitingForContext_{0};

    mutable Mutex mutex_;
    std::unique_ptr<Run> run_ PLIMO_GUARDED_BY(mutex_);
};

}  // namespace plimo
