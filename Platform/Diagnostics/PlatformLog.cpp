/*
 * Routes each line to the installed handler or, without one, to standard error, never to both; the
 * handler pointer is the one piece of shared state and is swapped atomically.
 */
#include "Platform/Diagnostics/PlatformLog.hpp"

#include <atomic>
#include <cstdio>

namespace plimo {
namespace {

std::atomic<PlatformLogHandler> installedLogHandler{nullptr};

const char* labelOf(PlatformLogLevel level) {
    switch (level) {
    case PlatformLogLevel::info: return "info";
    case PlatformLogLevel::warning: return "warning";
    case PlatformLogLevel::error: return "error";
    }
    // Reached only by a value outside the enumeration, which is labelled as an error.
    return "error";
}

}  // namespace

void setPlatformLogHandler(PlatformLogHandler handler) {
    installedLogHandler.store(handler, std::memory_order_release);
}

void platformLog(PlatformLogLevel level, std::string_view message) {
    if (PlatformLogHandler handler = installedLogHandler.load(std::memory_order_acquire)) {
        handler(level, message);
        return;
    }
    std::fprintf(stderr, "%s: %.*s\n", labelOf(level), static_cast<int>(message.size()), message.data());
}

}  // namespace plimo
