/*
 * Checks the numbers, texts and extra information of SyncError, and how the error enumerations
 * turn into std::error_code. Raw numbers become codes through syncErrorCode(), which gives nothing
 * for a number it does not know, so a caller has to handle that case.
 */
#include "PlimoCore/Errors/SyncError.hpp"

#include <string>

#include <gtest/gtest.h>

#include "PlimoCore/Errors/ConfigError.hpp"
#include "PlimoCore/Errors/InternalError.hpp"

namespace plimo {
namespace {

using Code = SyncError::Code;

TEST(SyncErrorCode, ReadsKnownNumbersAndRefusesOthers) {
    EXPECT_EQ(syncErrorCode(3106), SyncError::Code::assetReferenceDenied);
    EXPECT_EQ(syncErrorCode(0), SyncError::Code::none);
    EXPECT_EQ(syncErrorCode(402), std::nullopt);
}

TEST(SyncErrorCode, RawValuesMapOnlyExactly) {
    // Unknown numbers are not moved to a neighbouring code or to none; only 0 itself reads as
    // none.
    EXPECT_EQ(syncErrorCode(2), std::nullopt);
    EXPECT_EQ(syncErrorCode(28), std::nullopt);
    EXPECT_EQ(syncErrorCode(29), std::nullopt);
    EXPECT_EQ(syncErrorCode(413), Code::fileTooBig);
    EXPECT_EQ(syncErrorCode(0), Code::none);
}

TEST(SyncErrorCode, DefaultMessagesAndRecoverability) {
    EXPECT_EQ(defaultMessage(Code::connectionFailed), "Unable to connect to Plimo cloud");
    EXPECT_EQ(defaultMessage(Code::permissionDenied), "You do not have permission to update this asset");
    EXPECT_EQ(defaultMessage(Code::fileTooBig), "Asset file too large");
    // Codes without a text of their own share this one, so the message alone cannot tell them
    // apart.
    EXPECT_EQ(defaultMessage(Code::none), "An unknown error occured");
    EXPECT_EQ(defaultMessage(Code::userDisabled), "An unknown error occured");

    for (const Code code : {Code::permissionDenied, Code::deprecatedAction, Code::assetLimitExceeded,
                            Code::assetReferenceDenied, Code::fileTooBig}) {
        EXPECT_TRUE(isRecoverable(code)) << syncErrorCodeName(code);
    }
    EXPECT_FALSE(isRecoverable(Code::unauthorized));
    EXPECT_FALSE(isRecoverable(Code::appVersionExpired));
}

TEST(SyncError, AbsentMessageIsTheGenericOneNotTheCodesDefault) {
    // The constructor does not look up the code's text. A caller who wants "Unable to connect to
    // Plimo cloud" has to pass defaultMessage(code) itself.
    const SyncError error(Code::connectionFailed, std::nullopt);
    EXPECT_EQ(error.message, "An error occured");
    EXPECT_FALSE(error.info.has_value());
    EXPECT_EQ(error.logDescription(), "SyncError [connectionFailed] An error occured");
}

TEST(SyncError, InfoAccessorsReadOnlyTheirKind) {
    SyncError error(Code::kitNotFound, "gone");
    // The three setters store under separate keys of one dictionary, so clearing the translated
    // error below must leave the raw error in place.
    error.setRawError(nlohmann::json{{"code", 1100}});
    error.setRecoveryResult(nlohmann::json{{"space_kit", {{"status", "deleted"}}}});
    error.setTranslatedError(std::any(std::string("underlying")));
    ASSERT_TRUE(error.rawError());
    EXPECT_EQ((*error.rawError())["code"], 1100);
    ASSERT_TRUE(error.recoveryResult());

    error.setTranslatedError(std::nullopt);
    EXPECT_FALSE(error.translatedError());
    EXPECT_TRUE(error.rawError()) << "removing one entry leaves the others";

    // setInfo() goes round the typed setter and puts an array under the raw error's key. The
    // getter has to check the kind of what it finds.
    error.setInfo(std::any(nlohmann::json::array({1, 2})), SyncError::kJSONErrorKey);
    EXPECT_FALSE(error.rawError()) << "an entry that is not a dictionary reads as none";
    // Here the entry is not JSON at all, and the getter must answer none instead of letting a
    // failed any_cast throw.
    error.setInfo(std::any(std::string("text")), SyncError::kRecoveryResultKey);
    EXPECT_FALSE(error.recoveryResult());
}

TEST(ErrorTypes, PlatformErrorCodesAreRawValuesOrCaseNumbers) {
    // SyncError codes keep their raw number, 413 here, while the other two enumerations give the
    // position of the case, such as 7 for fileWriteError.
    const std::error_code sync = Code::fileTooBig;
    EXPECT_EQ(sync.value(), 413);
    const std::error_code internal = InternalError::fileWriteError;
    EXPECT_EQ(internal.value(), 7);
    EXPECT_EQ(internal.message(), "fileWriteError");
    const std::error_code config = ConfigError::expiredAppVersion;
    EXPECT_EQ(config.value(), 8);
    EXPECT_EQ(caseName(ConfigError::previousVersion), "previousVersion");
    // Separate categories keep equal numbers from different enumerations from comparing equal.
    EXPECT_NE(sync.category(), config.category());
}

}  // namespace
}  // namespace plimo
