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

// Work handed to the main thread by other threads, oldest first. It goes over under
// a std::mutex rather than inside Qt's posted calls: Qt orders those with locks
// that ThreadSanitizer cannot see, so every hand-over would read to it as a race
// and hide real ones in the plug-in's threads.
std::mutex handedMutex;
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
    const std::string line = std::string("PlimoSketch ") + (isMainThread() ? "[MAIN]" : "[ASYNC]") + " - " +
                             (message.empty() ? "Null" : message);
    std::lock_guard lock(logSinkMutex);
    if (logSinkFunction) {
        logSinkFunction(line);
    } else {
        std::cerr << line << std::endl;
    }
}

void SKPDebugLog(const std::string& message) {
    if (debugLoggingOn) {
        SKPLog(message);
    }
}

void SKPDump(const nlohmann::json& value) {
    SKPLog(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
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

void runMainAndWait(const std::function<void()>& work) {
    if (isMainThread()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    run_main([&] {
        work();
        std::lock_guard lock(mutex);
        done = true;
        ran.notify_one();
    });
    std::unique_lock lock(mutex);
    ran.wait(lock, [&] { return done; });
}

}  // namespace skp
