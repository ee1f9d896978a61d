// Log lines from the platform layers, which sit below the framework's logger.
//
// A layer reports what a user or developer should see in the log (a helper
// program missing, a renderer killed) through platformLog(); the framework's logger
// installs the handler that turns each call into one of its own lines. Without a
// handler the line goes to standard error. Any thread.
#pragma once

#include <string_view>

namespace plimo {

enum class PlatformLogLevel { info, warning, error };

void platformLog(PlatformLogLevel level, std::string_view message);

// The handler must not call platformLog() itself. Null restores standard error.
using PlatformLogHandler = void (*)(PlatformLogLevel level, std::string_view message);
void setPlatformLogHandler(PlatformLogHandler handler);

}  // namespace plimo
