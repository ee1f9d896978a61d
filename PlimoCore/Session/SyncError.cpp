#include "PlimoCore/Session/SyncError.hpp"

#include <array>

namespace plimo {
namespace {

using Code = SyncError::Code;

constexpr std::array kAllCodes = {
    Code::none, Code::unknown, Code::serverError, Code::connectionFailed, Code::invalidParams,
    Code::unauthorized, Code::permissionDenied, Code::objectNotFound, Code::deprecatedAction,
    Code::appVersionExpired, Code::kitNotFound, Code::kitMetaOutdated, Code::legacyLocalKit,
    Code::groupNotFound, Code::groupMetaOutdated, Code::assetNotFound, Code::duplicateAsset,
    Code::assetMetaOutdated, Code::assetLimitExceeded, Code::assetReferenceDenied, Code::duplicateItem,
    Code::itemMetaOutdated, Code::fileTooBig, Code::invalidFile, Code::assetFileOutdated,
    Code::localAssetFileRemoved, Code::userNotFound, Code::userAlreadyExists, Code::userDisabled,
};

}  // namespace

std::optional<SyncError::Code> syncErrorCode(std::int64_t rawValue) {
    for (const Code code : kAllCodes) {
        if (static_cast<std::int64_t>(code) == rawValue) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace plimo
