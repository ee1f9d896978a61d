// The error value of every request, sync and import failure.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "PlimoCore/Utilities/InfoExtendable.hpp"

namespace plimo {

class SyncError : public InfoExtendable {
public:
    // The raw values are the cloud service's error numbers; they travel on the wire
    // and must never change.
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

    // Info keys kept by the framework. The first keeps the service's spelling.
    static constexpr const char* kTranslatedErrorKey = "TanslatedError";
    static constexpr const char* kRecoveryResultKey = "RecoveryResult";

    SyncError() = default;
    SyncError(Code code, std::string message) : code(code), message(std::move(message)) {}

    Code code = Code::unknown;
    std::string message;
};

// The code of a service error number; none for a number that is not a known code.
std::optional<SyncError::Code> syncErrorCode(std::int64_t rawValue);
// The code's name as declared ("connectionFailed"); "unknown" for a value outside the list.
std::string_view syncErrorCodeName(SyncError::Code code);

// The exception that carries a SyncError (or a bare code) where local work throws.
class SyncErrorException : public std::exception {
public:
    explicit SyncErrorException(SyncError error) : error_(std::move(error)) {}
    explicit SyncErrorException(SyncError::Code code) : error_(code, {}) {}
    const SyncError& error() const { return error_; }
    const char* what() const noexcept override { return error_.message.c_str(); }

private:
    SyncError error_;
};

}  // namespace plimo
