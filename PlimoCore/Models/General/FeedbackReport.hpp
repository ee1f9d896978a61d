// A feedback report: a subject, a message and, unless left out, the program's log
// file, sent to the cloud service on behalf of the signed-in user.
//
// A plain value owned by whoever made it; sending does not change it, so it can be
// sent again. send() may be called on any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "PlimoCore/Errors/Result.hpp"

namespace plimo {

class FeedbackReport {
public:
    // What the service's log request is answered with.
    static constexpr const char* kAutomatedSubject = "Automated Log Request";
    static constexpr const char* kAutomatedMessage =
        "This report was automatically sent in reponse to a log request for this user.";

    // A report that includes the log file "log" of the content directory.
    // Requires: an installed Config.
    FeedbackReport(std::optional<std::string> subject, std::optional<std::string> message);

    std::optional<std::string> subject;
    std::optional<std::string> message;
    bool includeLogs = true;
    std::filesystem::path logFile;

    // Sends the report as a signed POST "/v4/feedback": subject and message travel
    // Base64-encoded in headers (empty text when none) beside the build number and
    // the platform; the body is the log file when includeLogs, else nothing. The
    // completion runs exactly once: without a current session or a token, at once
    // on the calling thread with unauthorized "An error occured"; otherwise on the
    // main thread, with connectionFailed "An error occured" when no body (or an
    // empty one) came back, the service's error, or success.
    void send(std::function<void(Result<void>)> completion) const;

    // send() with a completion that only logs the outcome ("Log request sent").
    void sendAutomatedReport() const;
};

}  // namespace plimo
