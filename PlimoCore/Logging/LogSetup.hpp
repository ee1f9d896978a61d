// What Logger::setupLogs needs to know about the running program.
//
// The logger reads no configuration of its own: the code that owns these values
// (the configuration and the session) gathers them and hands them over. Plain value.
#pragma once

#include <filesystem>
#include <string>

#include "PlimoCore/Logging/ErrorReportContext.hpp"

namespace plimo {

struct LogSetup {
    // The folder of the file "log".
    std::filesystem::path contentDirectory;
    bool debugMode = false;
    bool debuggerAttached = false;
    // The error-report service's address ("https://key@host/project"); empty: no
    // error reports.
    std::string errorReportAddress;
    // What each error report says about the program and its user; empty: nothing.
    ErrorReportContextProvider reportContext;
};

}  // namespace plimo
