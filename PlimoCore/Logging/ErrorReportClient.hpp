// Sends error events to the error-report service named by a DSN.
//
// A DSN reads "https://<key>@<host>[:port][/<path>]/<project>": a key of 32
// hexadecimal digits and a numeric project. Plain "http" is accepted only for a
// loopback host (isLoopbackHost: 127.0.0.0/8, ::1, localhost), where tests and
// local services run.
// Each event is POSTed as JSON to <scheme>://<host>[:port][/<path>]/api/<project>/events
// with the key in the header "X-Plimo-Report-Key", through an HttpClient of the
// client's own (certificates verified, no redirects followed).
//
// Any thread may call send(). Completions run on the client's own queue, so a slow
// service never holds up the caller; nothing is retried.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "PlimoCore/Logging/ErrorReportContext.hpp"

namespace plimo {

// One event for the service. The destination fills it from a log record.
struct ErrorReportEvent {
    using User = ErrorReportContext::User;

    std::string level = "error";
    std::string message;
    std::string serverName;
    std::string release;
    std::string distribution;
    std::string environment;
    std::optional<User> user;
    nlohmann::json extra = nlohmann::json::object();
    std::map<std::string, std::string> tags;

    // The wire form: the fields above under "level", "message", "server_name",
    // "release", "dist", "environment", "user" {"id", "email"}, "extra" and "tags",
    // plus "event_id" (32 hexadecimal digits) and "timestamp" (UTC, ISO 8601).
    nlohmann::json toJSON() const;
};

class ErrorReportClient {
public:
    // Called once per event with none on success, else what went wrong. Runs on the
    // client's queue.
    using Completion = std::function<void(std::optional<std::string> error)>;

    // Events waiting beyond this many are dropped at once (completion with an
    // error), so a service that hangs cannot pile up memory.
    static constexpr std::size_t kMaxPendingEvents = 64;

    // A client for `dsn`. Throws std::invalid_argument, with a reason that never
    // repeats the key, when the DSN is malformed or asks for plain HTTP to a host
    // that is not the loopback.
    explicit ErrorReportClient(std::string_view dsn);
    virtual ~ErrorReportClient();
    ErrorReportClient(const ErrorReportClient&) = delete;
    ErrorReportClient& operator=(const ErrorReportClient&) = delete;

    // Where events are POSTed.
    const std::string& endpoint() const;

    // Queues `event` for sending; `completion` may be empty.
    virtual void send(ErrorReportEvent event, Completion completion);

protected:
    // For test doubles that override send(): a client bound to no service.
    ErrorReportClient();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;  // none in a test double
};

}  // namespace plimo
