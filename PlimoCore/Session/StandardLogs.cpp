/*
 * Gathers the logger's setup from the installed configuration and hands it over, passing the
 * address of currentErrorReportContext() instead of a finished context so that the app, service
 * and user can be read when a report needs them.
 */
#include "PlimoCore/Session/StandardLogs.hpp"

#include <string>

#include "Platform/Diagnostics/Debugger.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {

LogSetup standardLogSetup(bool debuggerAttached) {
    const std::shared_ptr<const Config> config = Config::current();
    return {.contentDirectory = config->contentDirectory(),
            .debugMode = Config::isDebugMode(),
            .debuggerAttached = debuggerAttached,
            .errorReportAddress = config->errorReportDSN,
            .reportContext = &currentErrorReportContext};
}

ErrorReportContext currentErrorReportContext() {
    ErrorReportContext context;
    // Unlike standardLogSetup(), this asks for the configuration only if there is one, so a report
    // made before installation goes out with empty fields instead of stopping the program. The
    // user is looked up separately and does not depend on it.
    if (const auto config = Config::currentIfInstalled()) {
        context.serviceName = config->service().name;
        context.appIdentifier = config->host().bundleID;
        context.appVersion = config->host().version;
        context.appBuild = std::to_string(config->host().buildNumber);
    }
    if (const auto session = Session::current()) {
        context.user = ErrorReportContext::User{session->accountID(), session->email()};
    }
    return context;
}

void setupStandardLogs() { setupStandardLogs(isDebuggerConnected()); }

void setupStandardLogs(bool debuggerAttached) { Logger::setupLogs(standardLogSetup(debuggerAttached)); }

}  // namespace plimo
