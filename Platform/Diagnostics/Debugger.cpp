/*
 * Finds a tracer through Linux's /proc/self/status; without that file or its TracerPid line the
 * answer is false.
 */
#include "Platform/Diagnostics/Debugger.hpp"

#include <cstdlib>
#include <fstream>
#include <string>

namespace plimo {

bool isDebuggerConnected() {
    static const bool connected = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("TracerPid:")) {
                // Skips the 10 characters of "TracerPid:"; strtol passes over the whitespace after
                // them.
                return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
            }
        }
        return false;
    }();
    return connected;
}

}  // namespace plimo
