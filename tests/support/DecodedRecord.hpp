// Reading the result of a record decoder in a test: the refusal when there is one,
// the value otherwise.
#pragma once

#include <optional>
#include <variant>

#include "PlimoCore/Models/General/ServerRecord.hpp"

namespace plimo::test {

template <typename Value>
std::optional<RecordRefusal> refusalOf(const Decoded<Value>& decoded) {
    const RecordRefusal* refusal = std::get_if<RecordRefusal>(&decoded);
    return refusal ? std::optional<RecordRefusal>(*refusal) : std::nullopt;
}

inline RecordRefusal errorRefusal(std::string message) {
    return {.level = RecordRefusal::Level::error, .message = std::move(message)};
}

}  // namespace plimo::test
