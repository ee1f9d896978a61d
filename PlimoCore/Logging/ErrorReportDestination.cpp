#include "PlimoCore/Logging/ErrorReportDestination.hpp"

#include <cstdio>

#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
ErrorReportDestination::ErrorReportDestination(std::shared_ptr<ErrorReportClient> client,
                                               ErrorReportContextProvider context)
    : client_(std::move(client)), context_(std::move(context)) {
    setOptions(0);
    setMaxMessageLength(kDefaultMaxMessageLength);
    setMinLevel(Logger::Level::error);
}

std::string ErrorReportDestination::formattedMessage(const LogRecord& record) const {
    const int cap = maxMessageLength();
    std::string line(logFileName(record.file));
    line += " @ ";
    line += std::to_string(record.line);
    line += " : ";
    line += cap > 0 ? prefixGraphemes(record.message, static_cast<std::size_t>(cap)) : record.message;
    return line;
}

ErrorReportEvent ErrorReportDestination::event(const LogRecord& record) const {
    ErrorReportEvent event;
    event.level = "error";
    event.message = formattedMessage(record);
    if (context_) {
        ErrorReportContext context = context_();
        event.release = context.appIdentifier + "-" + context.appVersion;
        event.serverName = context.serviceName;
        event.environment = std::move(context.serviceName);
        event.distribution = std::move(context.appBuild);
        event.tags["BundleID"] = std::move(context.appIdentifier);
        if (context.user) {
            event.user = std::move(context.user);
        }
    }
    event.extra = {
        {"file", std::string(logFileName(record.file))},
        {"thread", record.thread},
        {"full_message", record.message},
    };
    if (record.extra) {
        event.extra["user_info"] = *record.extra;
    }
    return event;
}

void ErrorReportDestination::write(const LogRecord& record) {
    client_->send(event(record), [](std::optional<std::string> error) {
        if (error) {
            const std::string report = "Sending the error report failed: " + *error + "\n";
            std::fwrite(report.data(), 1, report.size(), stdout);
            std::fflush(stdout);
        }
    });
}

}  // namespace plimo
