/*
 * Turns service error numbers into codes and codes into names by scanning one shared table, so a
 * code added to the enum is unknown to both functions until it has an entry there and the array
 * size is raised to match.
 */
#include "PlimoCore/Session/SyncError.hpp"

#include <array>
#include <string_view>

namespace plimo {
namespace {

using Code = SyncError::Code;

struct CodeName {
    Code code;
    std::string_view name;
};

// Every code with its name as declared, which log lines show.
constexpr std::array<CodeName, 29> kCodes = {{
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

}  // namespace

std::optional<SyncError::Code> syncErrorCode(std::int64_t rawValue) {
    for (const CodeName& entry : kCodes) {
        // The code is widened to 64 bits; the raw value is not narrowed. Cut to 32 bits,
        // 4294967297 would become 1 and pass for Code::unknown, while here it matches nothing.
        if (static_cast<std::int64_t>(entry.code) == rawValue) {
            return entry.code;
        }
    }
    // Zero does not end here, since it matches Code::none. A number such as 402, which no entry
    // has, does.
    return std::nullopt;
}

std::string_view syncErrorCodeName(SyncError::Code code) {
    for (const CodeName& entry : kCodes) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    // Code::unknown has the same name in the table, so the text alone does not tell the two cases
    // apart.
    return "unknown";
}

}  // namespace plimo
