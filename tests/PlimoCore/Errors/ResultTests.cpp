/*
 * Checks that Result holds either a value or a SyncError, and that get() turns the error into an
 * exception. value() and error() return pointers, and the one that does not apply is null, so
 * callers can test before reading.
 */
#include "PlimoCore/Errors/Result.hpp"

#include <string>

#include <gtest/gtest.h>

namespace plimo {
namespace {

TEST(Result, HoldsEitherTheValueOrTheError) {
    const Result<std::string> success = std::string("done");
    ASSERT_TRUE(success.ok());
    ASSERT_NE(success.value(), nullptr);
    EXPECT_EQ(*success.value(), "done");
    EXPECT_EQ(success.error(), nullptr);

    const Result<std::string> failure = SyncError(SyncError::Code::kitNotFound, "gone");
    EXPECT_FALSE(failure.ok());
    EXPECT_EQ(failure.value(), nullptr);
    ASSERT_NE(failure.error(), nullptr);
    EXPECT_EQ(failure.error()->code, SyncError::Code::kitNotFound);
    EXPECT_EQ(failure.error()->message, "gone");
}

TEST(Result, GetThrowsTheError) {
    // A bare code converts to a failed Result, just as a whole SyncError does.
    const Result<int> failure = SyncError::Code::unauthorized;
    try {
        (void)failure.get();
        // Reached only if get() returns, which would otherwise let the test pass unnoticed.
        FAIL() << "get() of a failure returned";
    } catch (const SyncErrorException& exception) {
        EXPECT_EQ(exception.error().code, SyncError::Code::unauthorized);
    }
    EXPECT_EQ(Result<int>(7).get(), 7);
}

TEST(Result, VoidResultIsSuccessOrError) {
    EXPECT_TRUE(Result<void>::success().ok());
    // With no value to hold, success needs the named function, while failure still converts from
    // an error.
    const Result<void> failure = SyncError(SyncError::Code::serverError, "down");
    ASSERT_NE(failure.error(), nullptr);
    EXPECT_EQ(failure.error()->message, "down");
    EXPECT_THROW(failure.get(), SyncErrorException);
}

}  // namespace
}  // namespace plimo
