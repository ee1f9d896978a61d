#include "PlimoCore/Logging/ErrorReportDestination.hpp"

#include <cstdio>

#include "PlimoCore/Logging/LogRecord.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

std::string releaseText() {
    const auto config = Config::current();
    return config->host().bundleID + "-" + config->host().version;
}

}  // namespace

ErrorReportDestination::ErrorReportDestination(std::shared_ptr<ErrorReportClient> client)
    : client_(std::move(client)), release_(releaseText()) {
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
    event.release = release_;
    if (const auto config = Config::currentIfInstalled()) {
        event.serverName = config->service().name;
        event.environment = config->service().name;
        event.distribution = std::to_string(config->host().buildNumber);
        event.tags["BundleID"] = config->host().bundleID;
    }
    if (const auto session = Session::current()) {
        event.user = ErrorReportEvent::User{session->accountID(), session->email()};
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
