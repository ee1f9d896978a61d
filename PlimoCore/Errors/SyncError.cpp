/*
 * Builds SyncError values, reads and writes their extra data, and translates between the cloud
 * service's error numbers, codes and names. One table serves both translations, so a code without
 * a row is not found by number and is named "unknown". The JSON accessors share two helpers: one
 * wraps a value for the info dictionary, the other gives back JSON objects only.
 */
#include "PlimoCore/Errors/SyncError.hpp"

#include <array>
#include <utility>

namespace plimo {
namespace {

using Code = SyncError::Code;

struct CodeEntry {
    Code code;
    std::string_view name;
};

// Declaration order, which is also the order of the case numbers.
constexpr std::array<CodeEntry, 29> kCodes = {{
    {Code::none, "none"},
    {Code::unknown, "unknown"},
    {Code::serverError, "serverError"},
    {Code::connectionFailed, "connectionFailed"},
    {Code::invalidParams, "invalidParams"},
    {Code::unauthorized, "unauthorized"},
    {Code::permissionDenied, "permissionDenied"},
    {Code::objectNotFound, "objectNotFound"},
    {Code::deprecatedAction, "deprecatedAction"},
    {Code::appVersionExpired, "appVersionExpired"},
    {Code::kitNotFound, "kitNotFound"},
    {Code::kitMetaOutdated, "kitMetaOutdated"},
    {Code::legacyLocalKit, "legacyLocalKit"},
    {Code::groupNotFound, "groupNotFound"},
    {Code::groupMetaOutdated, "groupMetaOutdated"},
    {Code::assetNotFound, "assetNotFound"},
    {Code::duplicateAsset, "duplicateAsset"},
    {Code::assetMetaOutdated, "assetMetaOutdated"},
    {Code::assetLimitExceeded, "assetLimitExceeded"},
    {Code::assetReferenceDenied, "assetReferenceDenied"},
    {Code::duplicateItem, "duplicateItem"},
    {Code::itemMetaOutdated, "itemMetaOutdated"},
    {Code::fileTooBig, "fileTooBig"},
    {Code::invalidFile, "invalidFile"},
    {Code::assetFileOutdated, "assetFileOutdated"},
    {Code::localAssetFileRemoved, "localAssetFileRemoved"},
    {Code::userNotFound, "userNotFound"},
    {Code::userAlreadyExists, "userAlreadyExists"},
    {Code::userDisabled, "userDisabled"},
}};

class SyncErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "plimo.SyncError.Code"; }
    // Looks the number up before naming it, so 100 gives "connectionFailed" while 2, which is no
    // raw value, gives "unknown error number 2" rather than the name of Code::unknown.
    std::string message(int value) const override {
        const std::optional<Code> code = syncErrorCode(value);
        return code ? std::string(syncErrorCodeName(*code)) : "unknown error number " + std::to_string(value);
    }
};

std::optional<nlohmann::json> jsonObjectEntry(const SyncError& error, const char* key) {
    const std::optional<std::any> entry = error.getInfo(key);
    if (!entry) {
        return std::nullopt;
    }
    // The pointer form of any_cast gives nullptr for an entry of another type instead of throwing,
    // so whatever else was stored under the key reads as none.
    const auto* json = std::any_cast<nlohmann::json>(&*entry);
    if (json == nullptr || !json->is_object()) {
        return std::nullopt;
    }
    return *json;
}

// Keeps absent as absent, which makes setInfo remove the key. A present value is stored as exactly
// nlohmann::json, the type jsonObjectEntry casts to; a JSON array or number is stored too, but
// reads back as none.
std::optional<std::any> asAny(std::optional<nlohmann::json> value) {
    if (!value) {
        return std::nullopt;
    }
    return std::any(std::move(*value));
}

}  // namespace

// Only an absent message is replaced; an empty string that is present stays empty. Inside the
// initializers and the body the plain names mean the parameters, hence this->info for the
// inherited member.
SyncError::SyncError(Code code, std::optional<std::string> message, std::optional<InfoDictionary> info)
    : code(code), message(message ? std::move(*message) : std::string(kDefaultMessage)) {
    this->info = std::move(info);
}

std::optional<nlohmann::json> SyncError::rawError() const { return jsonObjectEntry(*this, kJSONErrorKey); }

void SyncError::setRawError(std::optional<nlohmann::json> error) { setInfo(asAny(std::move(error)), kJSONErrorKey); }

std::optional<std::any> SyncError::translatedError() const { return getInfo(kTranslatedErrorKey); }

void SyncError::setTranslatedError(std::optional<std::any> error) { setInfo(std::move(error), kTranslatedErrorKey); }

std::optional<nlohmann::json> SyncError::recoveryResult() const { return jsonObjectEntry(*this, kRecoveryResultKey); }

void SyncError::setRecoveryResult(std::optional<nlohmann::json> recovery) {
    setInfo(asAny(std::move(recovery)), kRecoveryResultKey);
}

std::string SyncError::logDescription() const {
    return "SyncError [" + std::string(syncErrorCodeName(code)) + "] " + message;
}

std::optional<SyncError::Code> syncErrorCode(std::int64_t rawValue) {
    for (const CodeEntry& entry : kCodes) {
        // The code is widened to 64 bits rather than rawValue narrowed, so 4294967396 (2^32 + 100)
        // gives none instead of matching connectionFailed.
        if (static_cast<std::int64_t>(entry.code) == rawValue) {
            return entry.code;
        }
    }
    return std::nullopt;
}

// The constructor does not call this, so a caller that wants this text has to pass it as the
// message. Two recoverable codes, assetLimitExceeded and assetReferenceDenied, have no text of
// their own and get the general one.
std::string_view defaultMessage(SyncError::Code code) {
    switch (code) {
    case Code::connectionFailed: return "Unable to connect to Plimo cloud";
    case Code::permissionDenied: return "You do not have permission to update this asset";
    case Code::deprecatedAction:
        return "Unable to complete operation. Please make sure you have the latest version of Plimo";
    case Code::fileTooBig: return "Asset file too large";
    default: return "An unknown error occured";
    }
}

bool isRecoverable(SyncError::Code code) {
    return code == Code::permissionDenied || code == Code::deprecatedAction || code == Code::assetLimitExceeded ||
           code == Code::assetReferenceDenied || code == Code::fileTooBig;
}

std::string_view syncErrorCodeName(SyncError::Code code) {
    for (const CodeEntry& entry : kCodes) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    // Reached by a value cast from a number without a row; the result is then the same as for
    // Code::unknown.
    return "unknown";
}

const std::error_category& syncErrorCategory() {
    // Made on first use and shared from then on, because error codes are equal only when they
    // refer to the same category object.
    static const SyncErrorCategory category;
    return category;
}

}  // namespace plimo
