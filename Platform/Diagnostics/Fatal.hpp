// Stops the program after a programming error (an impossible enumeration value,
// a broken invariant, a required override missing). Outside data never gets here:
// it is validated and turned into an error value.
#pragma once

#include <string_view>

#include "Platform/Diagnostics/SourceLocation.hpp"

namespace plimo {

// Writes `message` with its call site through the installed handler (the logger
// installs one so the line reaches the log file), then to standard error, and aborts.
[[noreturn]] void fatal(std::string_view message, SourceLocation location = SourceLocation::current());

// Called by fatal() before it aborts. Any thread; the handler must not return
// control flow elsewhere (it is followed by std::abort) and must not call fatal().
using FatalHandler = void (*)(std::string_view message, const SourceLocation& location);
void setFatalHandler(FatalHandler handler);

}  // namespace plimo
