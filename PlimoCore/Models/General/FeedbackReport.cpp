/*
 * Turns a report into one signed request and the answer into a Result. send() looks for a session,
 * then for a signed request, and completes early when either is absent. After that the shared HTTP
 * client carries the request, and both ways of sending end in the same callback, which moves to
 * the main thread before outcomeOf() decodes the body.
 */
#include "PlimoCore/Models/General/FeedbackReport.hpp"

#include <utility>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Config/DeviceInfo.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ResponseHandler.hpp"
#include "PlimoCore/Session/Session.hpp"

namespace plimo {
namespace {

SyncError reportError(SyncError::Code code) { return SyncError(code, SyncError::kDefaultMessage); }

// The outcome of the service's answer. Requires: the main thread, where the
// answer is decoded.
Result<void> outcomeOf(const HttpResponse& response) {
    // A missing body and an empty one count alike as a failed connection, so even a favourable
    // answer must carry some JSON to be a success.
    if (!response.body || response.body->empty()) {
        return reportError(SyncError::Code::connectionFailed);
    }
    // Only the error is used; the decoded value is dropped because success carries no data.
    const Result<nlohmann::json> decoded = decodeJSON(*response.body);
    if (const SyncError* error = decoded.error()) {
        return *error;
    }
    return Result<void>::success();
}

}  // namespace

// The log path is fixed here, so a Config installed later does not move it; a caller can still
// replace logFile before sending.
FeedbackReport::FeedbackReport(std::optional<std::string> subject, std::optional<std::string> message)
    : subject(std::move(subject)),
      message(std::move(message)),
      logFile(Config::current()->contentDirectory() / "log") {}

void FeedbackReport::send(std::function<void(Result<void>)> completion) const {
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        completion(reportError(SyncError::Code::unauthorized));
        return;
    }
    // Base64 lets free text with line breaks or non-ASCII characters travel in a header.
    const Request::Headers headers = {
        {"x-plimo-feedback-subject", base64Encode(subject.value_or(""))},
        {"x-plimo-feedback-message", base64Encode(message.value_or(""))},
        {"x-plimo-feedback-app-build", std::to_string(Config::buildNumber())},
        {"x-plimo-feedback-platform", DeviceInfo::platformDescription()},
    };
    std::optional<HttpRequest> request =
        Request::signedURLRequest(session, HTTPMethod::POST, "/v4/feedback", std::nullopt, headers);
    if (!request) {
        completion(reportError(SyncError::Code::unauthorized));
        return;
    }
    // The response moves into the inner lambda so that its body lives until the main thread reads
    // it.
    auto delivered = [completion = std::move(completion)](HttpResponse response) {
        runMain([completion, response = std::move(response)] { completion(outcomeOf(response)); });
    };
    if (includeLogs) {
        (void)Request::upload(HttpClient::shared(), std::move(*request), logFile, {}, std::move(delivered));
    } else {
        (void)HttpClient::shared().send(std::move(*request), std::move(delivered));
    }
}

void FeedbackReport::sendAutomatedReport() const {
    send([](Result<void> outcome) {
        if (const SyncError* error = outcome.error()) {
            log::error(*error);
        } else {
            log::info("Log request sent");
        }
    });
}

}  // namespace plimo
