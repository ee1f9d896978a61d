// Turns what the cloud service answered into a result for the caller, and keeps
// the server clock on the way.
//
// Every answer is an envelope: a JSON object with a Boolean "success", and either
// a "result" object or an "error" object {"code", "message", "recovery"}; an
// optional integer "server_clock" (seconds since 1970) may sit at the top level or
// in the result. The HTTP status is never consulted: the envelope alone decides.
// Any thread.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Platform/Net/HttpResponse.hpp"
#include "PlimoCore/Errors/Result.hpp"

namespace plimo {

// Calls `completion` exactly once, before returning: with the envelope's result, or
// with connectionFailed "Unable to connect to the server. Check your connection and
// try again." when no body arrived (the transport error then under
// translatedError; an answer past the request's size cap is serverError "The
// service sent an answer larger than allowed." instead), or with the error that
// decoding gave. On success the clock is
// taken from the result's "server_clock", else from the HTTP "Date" header; that
// runs after decoding, which takes a top-level "server_clock" first.
void handleResponse(const HttpResponse& response, const std::function<void(Result<nlohmann::json>)>& completion);

// Decodes a whole body: a JSON object goes through parseJSON() (after its top-level
// "server_clock", if any, updates the clock); anything else, including an empty
// body, is serverError "There was a problem processing your request." with the body
// text under "String" ("nil" when the body is not UTF-8).
[[nodiscard]] Result<nlohmann::json> decodeJSON(std::string_view body);

// Reads an envelope (also each entry of a batched answer): no Boolean "success" is
// serverError "Invalid response. did not contain success"; an "error" object wins
// and becomes a SyncError (code from "code", message or "An unexpected error
// occured", the object under "JSONErrorKey" without its "recovery", which goes to
// "RecoveryResult"); else a "result" object is the success; else serverError "An
// empty response was received from the server.".
[[nodiscard]] Result<nlohmann::json> parseJSON(const nlohmann::json& envelope);

// The code of an error number as the service sends it: the value's integer reading
// (numbers, numeric text trimmed of blanks, Booleans; anything else and nullptr read
// as 0) mapped through the table. 0 gives none, a number the table lacks gives unknown.
SyncError::Code syncErrorCodeFrom(const nlohmann::json* value);

}  // namespace plimo
