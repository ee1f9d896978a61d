/*
 * Builds the outcome of a route and turns it into the wire envelope. The named errors all pass
 * through the error() overload that takes a number, and the presence of the stored failure alone
 * decides whether an outcome counts as a success. Use envelope() for the JSON object and body()
 * for the text to send.
 */
#include "PlimoCore/LocalAPI/APIResponse.hpp"

#include <utility>

#include "PlimoCore/JSON/JSONSerialization.hpp"

namespace plimo {

APIResponse APIResponse::success(nlohmann::json result) {
    APIResponse response;
    response.result_ = std::move(result);
    return response;
}

APIResponse APIResponse::error(SyncError::Code code, std::string title, std::string message) {
    // The cast selects the overload taking an int; passing the enum on would call this function
    // again.
    return error(static_cast<int>(code), std::move(title), std::move(message));
}

APIResponse APIResponse::error(int code, std::string title, std::string message) {
    APIResponse response;
    response.failure_ = Failure{code, std::move(title), std::move(message)};
    return response;
}

APIResponse APIResponse::loginRequired() {
    return error(401, "Login Required", "You need to login to Plimo before using this plugin.");
}

APIResponse APIResponse::invalidParams() {
    return error(SyncError::Code::invalidParams, "Error", "Make sure you have the latest version of Plimo.");
}

APIResponse APIResponse::kitNotActive() {
    return error(SyncError::Code::kitNotFound, "Kit Not Found",
                 "The connected kit could not be found in Plimo. Try connecting to another Kit.");
}

APIResponse APIResponse::unknownRoute() {
    return error(SyncError::Code::unknown, "Error", "Make sure you have the latest version of Plimo.");
}

nlohmann::json APIResponse::envelope() const {
    return failure_ ? errorResponse(failure_->code, failure_->title, failure_->message) : successResponse(result_);
}

std::string APIResponse::body() const {
    if (failure_) {
        return writeJSONReplacingInvalid(envelope());
    }
    // Written around the result rather than from a copy of it: results can be large.
    return R"({"result":)" + writeJSONReplacingInvalid(result_) + R"(,"success":true})";
}

nlohmann::json successResponse(nlohmann::json result) { return {{"success", true}, {"result", std::move(result)}}; }

nlohmann::json errorResponse(int code, const std::string& title, const std::string& message) {
    // Each braced pair starts with a string, which makes nlohmann::json read the list as an object
    // rather than an array.
    return {{"success", false}, {"error", {{"code", code}, {"title", title}, {"message", message}}}};
}

}  // namespace plimo
