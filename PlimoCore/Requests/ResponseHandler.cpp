#include "PlimoCore/Requests/ResponseHandler.hpp"

#include <string>

#include "Platform/Net/HttpDate.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "PlimoCore/JSON/JSON.hpp"
#include "PlimoCore/JSON/JSONError.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Logging/LogRedaction.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"

namespace plimo {
namespace {

constexpr const char* kProcessingError = "There was a problem processing your request.";

// The address without its query: queries may carry access tokens, which never
// reach the log.
std::string loggableURL(const std::string& url) {
    const std::optional<URLComponents> components = URLComponents::parse(url);
    if (!components) {
        return "Unknown URL";
    }
    return components->origin() + components->path;
}

bool isValidUTF8(std::string_view text) {
    try {
        (void)nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

SyncError processingError(std::string_view body) {
    SyncError error(SyncError::Code::serverError, kProcessingError);
    error.setInfo(std::any(isValidUTF8(body) ? std::string(body) : std::string("nil")), SyncError::kStringKey);
    return error;
}

// The member's value when it is a JSON integer; texts and fractions do not count.
std::optional<double> integerClock(const nlohmann::json& object) {
    const auto found = object.find("server_clock");
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<double>();
}

// Logged bodies are cut to this many bytes: never whole.
constexpr std::size_t kLoggedBodyBytes = 1024;

// The answers of these routes hold the user's credentials: never logged at all.
bool isCredentialRoute(const std::string& url) {
    const std::optional<URLComponents> components = URLComponents::parse(url);
    return components && (components->path == "/login/json/" || components->path == "/signup/json/");
}

nlohmann::json loggableBody(std::string_view body) {
    return {{"response", redactSecrets(body.substr(0, kLoggedBodyBytes))}, {"bytes", body.size()}};
}

// The names of an object's members, for log lines that must not carry values.
std::string keysOf(const nlohmann::json& object) {
    std::string keys = "{";
    for (const auto& [key, value] : object.items()) {
        keys += (keys.size() > 1 ? ", " : "") + key;
    }
    return keys + "}";
}

// The seconds of an HTTP date, or -1. The Date header changes once a second while
// answers come far more often, so the last one read is kept (per thread: the
// handler runs on whichever queue delivers).
std::optional<std::time_t> secondsOfHTTPDate(const std::string& text) {
    thread_local std::string lastText;
    thread_local std::optional<std::time_t> lastSeconds;
    if (text != lastText) {
        lastSeconds = parseHttpDate(text);
        lastText = text;
    }
    return lastSeconds;
}

// The error an envelope's error object describes; the object is kept whole for
// callers, its recovery moved out of it.
SyncError errorFrom(nlohmann::json raw) {
    const auto code = raw.find("code");
    const SyncError::Code errorCode = syncErrorCodeFrom(code == raw.end() ? nullptr : &*code);
    const auto message = raw.find("message");
    std::string text =
        message != raw.end() && message->is_string() ? message->get<std::string>() : "An unexpected error occured";
    InfoDictionary info;
    if (const auto recovery = raw.find("recovery"); recovery != raw.end()) {
        info[SyncError::kRecoveryResultKey] = std::any(std::move(*recovery));
        raw.erase("recovery");
    }
    info[SyncError::kJSONErrorKey] = std::any(std::move(raw));
    return SyncError(errorCode, std::move(text), std::move(info));
}

// parseJSON() for an envelope that is no longer needed: the usual success hands
// its result over without copying it.
Result<nlohmann::json> takeEnvelope(nlohmann::json&& envelope) {
    if (envelope.is_object()) {
        const auto success = envelope.find("success");
        const auto error = envelope.find("error");
        const auto result = envelope.find("result");
        if (success != envelope.end() && success->is_boolean() && (error == envelope.end() || !error->is_object()) &&
            result != envelope.end() && result->is_object()) {
            return std::move(*result);
        }
        if (success != envelope.end() && success->is_boolean() && error != envelope.end() && error->is_object()) {
            return errorFrom(std::move(*error));
        }
    }
    return parseJSON(envelope);
}

}  // namespace

SyncError::Code syncErrorCodeFrom(const nlohmann::json* value) {
    return syncErrorCode(value ? JSON(*value).intValue() : 0).value_or(SyncError::Code::unknown);
}

void handleResponse(const HttpResponse& response, const std::function<void(Result<nlohmann::json>)>& completion) {
    // Only made when a line is written.
    const auto prefix = [&response] {
        return "URL Response: " + (response.url.empty() ? "Unknown URL" : loggableURL(response.url)) + "\n";
    };
    if (response.body) {
        Result<nlohmann::json> result = decodeJSON(*response.body);
        if (const SyncError* error = result.error()) {
            log::warning(prefix() + ": " + error->logDescription());
            completion(std::move(result));
            return;
        }
        const nlohmann::json& object = *result.value();
        log::verbose([&] {
            return prefix() + (isCredentialRoute(response.url)
                                   ? std::string("(result not logged)")
                                   : writeJSONReplacingInvalid(redactSecretsInJSON(object)));
        });
        if (const std::optional<double> clock = integerClock(object)) {
            ServerClock::update(*clock);
        } else if (const std::string* date = findHeader(response.headers, "Date")) {
            if (const std::optional<std::time_t> seconds = secondsOfHTTPDate(*date)) {
                ServerClock::update(static_cast<double>(*seconds));
            }
        }
        completion(std::move(result));
        return;
    }
    if (response.error) {
        log::warning(prefix() + response.error->message);
    }
    // An answer cut off at the size cap came from a reachable service: trying the
    // connection again would not help.
    const bool tooLarge = response.error && response.error->kind == TransportError::Kind::answerTooLarge;
    SyncError error = tooLarge
                          ? SyncError(SyncError::Code::serverError, "The service sent an answer larger than allowed.")
                          : SyncError(SyncError::Code::connectionFailed,
                                      "Unable to connect to the server. Check your connection and try again.");
    if (response.error) {
        error.setTranslatedError(std::any(*response.error));
    }
    completion(std::move(error));
}

Result<nlohmann::json> decodeJSON(std::string_view body) {
    nlohmann::json parsed;
    try {
        // readJSON bounds the nesting (our readers recurse) and turns every JSON
        // library failure, a number beyond double among them, into JSONError.
        parsed = readJSON(body);
    } catch (const JSONError& failure) {
        log::error(std::string("JSON serialization failed [") + failure.what() + "]", loggableBody(body));
        return processingError(body);
    }
    if (!parsed.is_object()) {
        log::error("JSON serialization failed [incompatible type]", loggableBody(body));
        return processingError(body);
    }
    if (const std::optional<double> clock = integerClock(parsed)) {
        ServerClock::update(*clock);
    }
    return takeEnvelope(std::move(parsed));
}

Result<nlohmann::json> parseJSON(const nlohmann::json& envelope) {
    const auto success = envelope.is_object() ? envelope.find("success") : envelope.end();
    if (!envelope.is_object() || success == envelope.end() || !success->is_boolean()) {
        log::error("Server response does not contain success: " + (envelope.is_object() ? keysOf(envelope) : "?"));
        return SyncError(SyncError::Code::serverError, "Invalid response. did not contain success");
    }
    if (const auto error = envelope.find("error"); error != envelope.end() && error->is_object()) {
        return errorFrom(*error);
    }
    if (const auto result = envelope.find("result"); result != envelope.end() && result->is_object()) {
        return *result;
    }
    return SyncError(SyncError::Code::serverError, "An empty response was received from the server.");
}

}  // namespace plimo
