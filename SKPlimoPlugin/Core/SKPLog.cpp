#include "SKPlimoPlugin/Core/SKPLog.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <iostream>
#include <mutex>

namespace skp {
namespace {

std::mutex logSinkMutex;
std::function<void(const std::string&)> logSinkFunction;
std::atomic<bool> debugLoggingOn{false};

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
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void runMainAndWait(const std::function<void()>& work) {
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

}  // namespace skp
