// The outcome of one local-API route, and the JSON envelope every answer travels
// in: {"success": true, "result": {...}} or {"success": false, "error": {"code",
// "title", "message"}}. A plain value; any thread.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/SyncError.hpp"

namespace plimo {

class APIResponse {
public:
    struct Failure {
        int code = 0;  // the wire number of a SyncError code (401 for "Login Required")
        std::string title;
        std::string message;
    };

    // A success with `result`, which must be a JSON object of plain values.
    static APIResponse success(nlohmann::json result);
    static APIResponse error(SyncError::Code code, std::string title, std::string message);
    // The same with a wire number that no SyncError code names.
    static APIResponse error(int code, std::string title, std::string message);

    // The answer that tells a caller to sign in first (code 401).
    static APIResponse loginRequired();
    // The answer to a body a route cannot use (code 103, "Error").
    static APIResponse invalidParams();
    // The answer about a kit that is no longer active (code 1100, "Kit Not Found").
    static APIResponse kitNotActive();
    // The answer to a path no route takes (code 1), also sent for bodies the
    // routes cannot read at all.
    static APIResponse unknownRoute();

    bool isSuccess() const { return !failure_; }
    // The result of a success (null for a failure) and the failure (nullptr for a success).
    const nlohmann::json& result() const { return result_; }
    const Failure* failure() const { return failure_ ? &*failure_ : nullptr; }

    // The envelope object.
    nlohmann::json envelope() const;
    // Its JSON text; never throws (invalid text in a string is replaced).
    std::string body() const;

private:
    nlohmann::json result_;
    std::optional<Failure> failure_;
};

// The envelopes themselves, for answers built outside a route.
nlohmann::json successResponse(nlohmann::json result);
nlohmann::json errorResponse(int code, const std::string& title, const std::string& message);

}  // namespace plimo
