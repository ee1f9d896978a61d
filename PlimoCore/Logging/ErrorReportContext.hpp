// What an error report says about the program and its user, beside the log record.
//
// The logger does not know the configuration or the session: whoever sets up the
// logs hands the error-report destination a provider, which it calls once per
// report, on the destination's queue (so the provider must be callable from any
// thread).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace plimo {

struct ErrorReportContext {
    struct User {
        std::string id;
        std::optional<std::string> email;
    };

    std::string serviceName;    // the service environment: server name and environment
    std::string appIdentifier;  // with the version, the release "<identifier>-<version>"
    std::string appVersion;
    std::string appBuild;      // the distribution
    std::optional<User> user;  // the signed-in user, when a session is open
};

using ErrorReportContextProvider = std::function<ErrorReportContext()>;

}  // namespace plimo
