// The logs of the running program, wired from the values their owners hold: the
// installed configuration (content directory, debug mode, error-report address,
// the app and the service environment) and the open session (the signed-in user).
#pragma once

#include "PlimoCore/Logging/LogSetup.hpp"

namespace plimo {

// The setup that setupStandardLogs() hands the logger.
// Requires: Config is installed (reading it earlier stops the program).
LogSetup standardLogSetup(bool debuggerAttached);

// What error reports say now: the installed configuration's service and app (empty
// without one) and the open session's user (none without one). Any thread.
ErrorReportContext currentErrorReportContext();

// Logger::setupLogs(standardLogSetup(...)), with the debugger as it is
// (isDebuggerConnected()) or as given.
// Requires: Config is installed.
void setupStandardLogs();
void setupStandardLogs(bool debuggerAttached);

}  // namespace plimo
