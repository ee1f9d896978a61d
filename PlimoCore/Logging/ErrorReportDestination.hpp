// Turns error-level log records into events for the error-report service.
//
// An event carries the short line "File @ line : message" (message cut to 100
// characters), severity error whatever the record's level, and from its context
// provider the service environment as server name and environment,
// "<app identifier>-<version>" as release, the build as distribution, the signed-in
// user when there is one, the tag "BundleID" (the app identifier); and as extra data "file", "thread", "full_message"
// (the whole message) and "user_info" (the record's extra value, when it has one).
//
// Sending happens on the client's own queue; a failed send prints one line on
// standard output and the event is dropped.
#pragma once

#include <memory>
#include <string>

#include "PlimoCore/Logging/BaseDestination.hpp"
#include "PlimoCore/Logging/ErrorReportClient.hpp"
#include "PlimoCore/Logging/ErrorReportContext.hpp"

namespace plimo {

class ErrorReportDestination : public BaseDestination {
public:
    static constexpr int kDefaultMaxMessageLength = 100;

    // A destination at error level, without line options, sending through `client`.
    // `context` is asked once per event; without one, events carry no context.
    explicit ErrorReportDestination(std::shared_ptr<ErrorReportClient> client, ErrorReportContextProvider context = {});

    // "File @ line : message", the message alone (no extra value) cut to
    // maxMessageLength characters whenever that is above 0.
    std::string formattedMessage(const LogRecord& record) const override;

    // The event that write() hands the client for `record`.
    ErrorReportEvent event(const LogRecord& record) const;

protected:
    void write(const LogRecord& record) override;

private:
    const std::shared_ptr<ErrorReportClient> client_;
    const ErrorReportContextProvider context_;
};

}  // namespace plimo
