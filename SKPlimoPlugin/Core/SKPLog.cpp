#include "SKPlimoPlugin/Core/SKPLog.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>

namespace skp {
namespace {

std::mutex logSinkMutex;
std::function<void(const std::string&)> logSinkFunction;
std::atomic<bool> debugLoggingOn{false};

// Beyond these a summary counts instead of writing: members of the top-level
// object, and bytes of a text (a file path fits).
constexpr std::size_t kSummaryMembers = 16;
constexpr std::size_t kSummaryTextBytes = 256;

std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A value below the top level: scalars whole, containers by their size.
std::string brief(const nlohmann::json& value) {
    if (value.is_array()) {
        return "[" + counted(value.size(), "item", "items") + "]";
    }
    if (value.is_object()) {
        return "{" + counted(value.size(), "key", "keys") + "}";
    }
    if (value.is_string() && value.get_ref<const std::string&>().size() > kSummaryTextBytes) {
        return "(" + counted(value.get_ref<const std::string&>().size(), "byte", "bytes") + " of text)";
    }
    return dumped(value);
}

// Work handed to the main thread by other threads, oldest first. It goes over under
// a std::mutex rather than inside Qt's posted calls: Qt orders those with locks
// that ThreadSanitizer cannot see, so every hand-over would read to it as a race
// and hide real ones in the plug-in's threads.
std::mutex handedMutex;
// The gate that runMainAndWait() on this thread answers to (MainThreadGateScope).
thread_local std::shared_ptr<MainThreadGate> threadGate;
std::deque<std::function<void()>> handedWork;

// On the main thread, runs the oldest handed work for each event posted to it. It
// reads nothing of the event, which another thread made.
class HandedWorkRunner : public QObject {
protected:
    void customEvent(QEvent*) override {
        std::function<void()> work;
        {
            std::lock_guard lock(handedMutex);
            if (handedWork.empty()) {
                return;
            }
            work = std::move(handedWork.front());
            handedWork.pop_front();
        }
        work();
    }
};

QObject* handedWorkRunner() {
    // Lives as long as the process (the main thread may still be handed work as the
    // plug-in closes); made by whichever thread hands work first, then given to the
    // main thread.
    static QObject* const runner = [] {
        auto* made = new HandedWorkRunner;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return runner;
}

}  // namespace

void setLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(logSinkMutex);
    logSinkFunction = std::move(sink);
}

void setDebugLogging(bool on) { debugLoggingOn = on; }

bool isMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void SKPLog(const std::string& message) {
    std::string line = std::string("PlimoSketch ") + (isMainThread() ? "[MAIN]" : "[ASYNC]") + " - " +
                       (message.empty() ? "Null" : message);
    std::lock_guard lock(logSinkMutex);
    if (logSinkFunction) {
        logSinkFunction(line);
    } else {
        // The line and its end in one write: stderr writes each insertion at once.
        line += '\n';
        std::cerr << line << std::flush;
    }
}

void SKPDebugLog(const std::string& message) {
    if (debugLoggingOn) {
        SKPLog(message);
    }
}

void SKPDump(const nlohmann::json& value) { SKPLog(dumped(value)); }

std::string SKPSummary(const nlohmann::json& value) {
    if (!value.is_object()) {
        return brief(value);
    }
    std::string summary = "{";
    std::size_t written = 0;
    for (const auto& [key, member] : value.items()) {
        if (written == kSummaryMembers) {
            summary += ",... (" + counted(value.size(), "key", "keys") + ")";
            break;
        }
        summary += (written++ == 0 ? "" : ",") + dumped(key) + ":" + brief(member);
    }
    return summary + "}";
}

void SKPDumpResult(const nlohmann::json& value) {
    if (debugLoggingOn) {
        SKPDump(value);
    } else {
        SKPLog(SKPSummary(value));
    }
}

void run_main(std::function<void()> work) {
    if (isMainThread()) {
        work();
        return;
    }
    QObject* const runner = handedWorkRunner();
    {
        std::lock_guard lock(handedMutex);
        handedWork.push_back(std::move(work));
    }
    QCoreApplication::postEvent(runner, new QEvent(QEvent::User));
}

void MainThreadGate::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool MainThreadGate::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

MainThreadGateScope::MainThreadGateScope(std::shared_ptr<MainThreadGate> gate) : previous_(std::move(threadGate)) {
    threadGate = std::move(gate);
}

MainThreadGateScope::~MainThreadGateScope() { threadGate = std::move(previous_); }

void runMainAndWait(const std::function<void()>& work) {
    if (isMainThread()) {
        work();
        return;
    }
    // A thread outside any scope waits on a gate that nobody closes.
    const std::shared_ptr<MainThreadGate> gate = threadGate ? threadGate : std::make_shared<MainThreadGate>();
    enum class Stage { queued, running, ran };
    auto stage = std::make_shared<Stage>(Stage::queued);  // guarded by the gate's mutex
    run_main([gate, stage, &work] {
        {
            // Once the gate closed, the waiting worker (and `work` with it) may be gone.
            std::lock_guard lock(gate->mutex_);
            if (gate->closed_) {
                return;
            }
            *stage = Stage::running;
        }
        work();
        std::lock_guard lock(gate->mutex_);
        *stage = Stage::ran;
        gate->changed_.notify_all();
    });
    std::unique_lock lock(gate->mutex_);
    // Work under way is waited for even when the gate closes meanwhile (from an
    // event loop inside it): it may still use what the worker holds.
    gate->changed_.wait(lock, [&] { return *stage == Stage::ran || (gate->closed_ && *stage == Stage::queued); });
    if (*stage != Stage::ran) {
        throw MainThreadGone();
    }
}

}  // namespace skp
