// Logging and main-thread helpers shared by the whole plug-in. Lines read
// "PlimoSketch [MAIN] - <message>" (or "[ASYNC]" off the main thread) and go to
// stderr and to the sink the module installs (the host's log). Any thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace skp {

// Where lines go besides stderr; set once when the module starts.
void setLogSink(std::function<void(const std::string&)> sink);
// Whether SKPDebugLog writes (the manager's debug mode).
void setDebugLogging(bool on);

void SKPLog(const std::string& message);
void SKPDebugLog(const std::string& message);
void SKPDump(const nlohmann::json& value);
// A reply's result: whole in debug mode; otherwise its summary (SKPSummary), as
// results run to hundreds of kilobytes and every request logs its own.
void SKPDumpResult(const nlohmann::json& value);
// `value` for the log as its compact dump, except that what lies below the top
// level is counted, not written: {"assets":[536 items],"url":"/a/b"}; long texts
// by their size.
std::string SKPSummary(const nlohmann::json& value);

// Runs `work` now on the main thread, or queues it there and returns at once.
void run_main(std::function<void()> work);

// Lets the main thread stop serving a worker's waits: whoever owns a worker (a
// toolbar, for the actions it runs in the background) closes its gate on the main
// thread before it waits for that worker to finish, so a worker waiting in
// runMainAndWait() is let go instead of waiting for a main thread that waits for it.
// Any thread; close() only on the main thread.
class MainThreadGate {
public:
    // Work handed over through this gate and not run yet never runs, and the
    // workers waiting for it get MainThreadGone.
    void close();
    bool isClosed() const;

private:
    friend void runMainAndWait(const std::function<void()>& work);
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;  // guarded by mutex_
};

// While it lives, runMainAndWait() on the thread that made it answers to `gate`.
class MainThreadGateScope {
public:
    explicit MainThreadGateScope(std::shared_ptr<MainThreadGate> gate);
    ~MainThreadGateScope();
    MainThreadGateScope(const MainThreadGateScope&) = delete;
    MainThreadGateScope& operator=(const MainThreadGateScope&) = delete;

private:
    std::shared_ptr<MainThreadGate> previous_;
};

// What runMainAndWait() throws when the gate of its thread closed before the main
// thread ran the work.
class MainThreadGone : public std::runtime_error {
public:
    MainThreadGone() : std::runtime_error("The document was closed.") {}
};

// Runs `work` on the main thread and waits until it returned; called on the main
// thread it simply runs `work`. Throws MainThreadGone, without running `work`, when
// the thread's gate (MainThreadGateScope) closes first.
void runMainAndWait(const std::function<void()>& work);

bool isMainThread();

}  // namespace skp
