// The error value of every request, sync step, file transfer and asset creation
// that ends in a completion: a code taken from the cloud service's error numbers,
// a message fit for the user, and optional extra data.
//
// A plain value: copy it freely, use it from any thread once made.
#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "PlimoCore/Errors/InfoExtendable.hpp"

namespace plimo {

class SyncError : public InfoExtendable {
public:
    // The raw values are the cloud service's error numbers; they travel on the wire
    // and are stored in the sync-error attribute of entities, so they never change.
    enum class Code : std::int32_t {
        none = 0,
        unknown = 1,
        serverError = 99,
        connectionFailed = 100,
        invalidParams = 103,
        unauthorized = 401,
        permissionDenied = 403,
        objectNotFound = 404,
        deprecatedAction = 900,
        appVersionExpired = 901,
        kitNotFound = 1100,
        kitMetaOutdated = 1102,
        legacyLocalKit = 1130,
        groupNotFound = 2100,
        groupMetaOutdated = 2102,
        assetNotFound = 3100,
        duplicateAsset = 3101,
        assetMetaOutdated = 3102,
        assetLimitExceeded = 3103,
        assetReferenceDenied = 3106,
        duplicateItem = 3201,
        itemMetaOutdated = 3202,
        fileTooBig = 413,
        invalidFile = 3300,
        assetFileOutdated = 3302,
        localAssetFileRemoved = 3410,
        userNotFound = 5100,
        userAlreadyExists = 5101,
        userDisabled = 5102,
    };

    // Info keys. "TanslatedError" keeps the spelling that the application reads.
    static constexpr const char* kJSONErrorKey = "JSONErrorKey";
    static constexpr const char* kTranslatedErrorKey = "TanslatedError";
    static constexpr const char* kRecoveryResultKey = "RecoveryResult";
    // The body text of an answer that was not an envelope; no accessor reads it.
    static constexpr const char* kStringKey = "String";

    // The message of an error made without one.
    static constexpr const char* kDefaultMessage = "An error occured";

    SyncError() = default;
    // An absent message becomes "An error occured" (not the code's default message);
    // the info dictionary is stored as given.
    SyncError(Code code, std::optional<std::string> message, std::optional<InfoDictionary> info = std::nullopt);
    explicit SyncError(Code code) : SyncError(code, std::nullopt) {}

    // The cloud service's error object as received, when "JSONErrorKey" holds a JSON
    // object; none otherwise. Writing none removes the entry.
    std::optional<nlohmann::json> rawError() const;
    void setRawError(std::optional<nlohmann::json> error);

    // The underlying platform error this error stands for (for a failed transfer, the
    // transport error). Writing none removes the entry and leaves the others.
    std::optional<std::any> translatedError() const;
    void setTranslatedError(std::optional<std::any> error);

    // The service's "recovery" object, when "RecoveryResult" holds a JSON object.
    std::optional<nlohmann::json> recoveryResult() const;
    void setRecoveryResult(std::optional<nlohmann::json> recovery);

    // "SyncError [<case>] <message>", the form in which errors are logged.
    std::string logDescription() const;

    Code code = Code::unknown;
    std::string message;
};

// The code whose raw value is exactly `rawValue`; none for any other number (2, 28
// and 29 are case positions, not raw values, and give none).
std::optional<SyncError::Code> syncErrorCode(std::int64_t rawValue);

// The message callers may show for a code: four codes have their own, every other
// code (none included) gives "An unknown error occured".
std::string_view defaultMessage(SyncError::Code code);

// True for exactly permissionDenied, deprecatedAction, assetLimitExceeded,
// assetReferenceDenied and fileTooBig: refusals that are recorded on the object.
bool isRecoverable(SyncError::Code code);

// The code's name as declared ("connectionFailed"), as log lines show it;
// "unknown" for a value outside the list.
std::string_view syncErrorCodeName(SyncError::Code code);

// A bare code as a platform error: the error code is its raw value.
const std::error_category& syncErrorCategory();
inline std::error_code make_error_code(SyncError::Code code) { return {static_cast<int>(code), syncErrorCategory()}; }

// The exception that carries a SyncError (or a bare code) where local work throws.
class SyncErrorException : public std::exception {
public:
    explicit SyncErrorException(SyncError error) : error_(std::move(error)) {}
    explicit SyncErrorException(SyncError::Code code) : error_(code) {}
    const SyncError& error() const { return error_; }
    const char* what() const noexcept override { return error_.message.c_str(); }

private:
    SyncError error_;
};

}  // namespace plimo

template <>
struct std::is_error_code_enum<plimo::SyncError::Code> : std::true_type {};
