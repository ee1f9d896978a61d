/*
 * Hands the message to the installed handler, if there is one, then prints it to standard error
 * and aborts either way.
 */
#include "Platform/Diagnostics/Fatal.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plimo {
namespace {

std::atomic<FatalHandler> installedHandler{nullptr};

}  // namespace

void setFatalHandler(FatalHandler handler) { installedHandler.store(handler, std::memory_order_release); }

void fatal(std::string_view message, SourceLocation location) {
    if (FatalHandler handler = installedHandler.load(std::memory_order_acquire)) {
        handler(message, location);
    }
    // A string_view need not end in a null byte, so its length bounds the print.
    std::fprintf(stderr, "Fatal error: %.*s (%s:%u %s)\n", static_cast<int>(message.size()), message.data(),
                 location.file_name(), static_cast<unsigned>(location.line()), location.function_name());
    std::fflush(stderr);
    std::abort();
}

}  // namespace plimo
