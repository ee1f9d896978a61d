// The InternalError a step throws, for tests that check which refusal they get.
#pragma once

#include <functional>
#include <optional>
#include <system_error>

#include <gtest/gtest.h>

#include "PlimoCore/Errors/InternalError.hpp"

namespace plimo::test {

// The InternalError that `step` threw; none when it threw nothing. Any other error
// fails the test.
inline std::optional<InternalError> thrownBy(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::system_error& error) {
        if (error.code().category() == internalErrorCategory()) {
            return static_cast<InternalError>(error.code().value());
        }
        ADD_FAILURE() << "unexpected error " << error.what();
    }
    return std::nullopt;
}

}  // namespace plimo::test
