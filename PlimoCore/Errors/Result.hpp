// The outcome of asynchronous work: a value, or the SyncError that says what went
// wrong. Completions receive one of these exactly once.
//
// Intentionally copyable when T is. Result<void> carries no value: success, or an error.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "PlimoCore/Errors/SyncError.hpp"

namespace plimo {

template <typename T>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<std::decay_t<T>, SyncError>, "a Result's value cannot itself be an error");

public:
    Result(T value) : storage_(std::in_place_index<0>, std::move(value)) {}          // NOLINT: implicit by design
    Result(SyncError error) : storage_(std::in_place_index<1>, std::move(error)) {}  // NOLINT
    Result(SyncError::Code code) : Result(SyncError(code, {})) {}                    // NOLINT

    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(SyncError error) { return Result(std::move(error)); }

    bool ok() const { return storage_.index() == 0; }

    // The value, or nullptr when this is a failure.
    const T* value() const { return std::get_if<0>(&storage_); }
    T* value() { return std::get_if<0>(&storage_); }
    // The error, or nullptr when this is a success.
    const SyncError* error() const { return std::get_if<1>(&storage_); }

    // The value; a failure is thrown as SyncErrorException.
    const T& get() const& {
        if (const SyncError* failure = error()) {
            throw SyncErrorException(*failure);
        }
        return *value();
    }
    T&& get() && {
        if (const SyncError* failure = error()) {
            throw SyncErrorException(*failure);
        }
        return std::move(*value());
    }

private:
    std::variant<T, SyncError> storage_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(SyncError error) : error_(std::move(error)) {}          // NOLINT: implicit by design
    Result(SyncError::Code code) : error_(SyncError(code, {})) {}  // NOLINT

    static Result success() { return Result(); }
    static Result failure(SyncError error) { return Result(std::move(error)); }

    bool ok() const { return !error_.has_value(); }
    // The error, or nullptr when this is a success.
    const SyncError* error() const { return error_ ? &*error_ : nullptr; }

    // Throws the error as SyncErrorException; nothing on success.
    void get() const {
        if (error_) {
            throw SyncErrorException(*error_);
        }
    }

private:
    std::optional<SyncError> error_;
};

}  // namespace plimo
