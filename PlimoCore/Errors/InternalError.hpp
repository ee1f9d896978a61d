// Local failures of the framework (file handling, import, edit actions): plain
// values without payload or text of their own, thrown as std::system_error(make_error_code(error)).
#pragma once

#include <string_view>
#include <system_error>

namespace plimo {

// Declaration order is the case number, which is also the platform error code.
enum class InternalError {
    unknown,
    invalidFile,
    localAssetFileRemoved,
    unsupportedFileTypeSketch,
    unsupportedFileTypeAI,
    unsupportedFileTypePSD,
    resourceImmutable,
    fileWriteError,
    fileTooBig,
    invalidAssetDimensions,
};

// The case name ("fileWriteError").
std::string_view caseName(InternalError error);

// An InternalError as a platform error: the error code is its case number.
const std::error_category& internalErrorCategory();
inline std::error_code make_error_code(InternalError error) {
    return {static_cast<int>(error), internalErrorCategory()};
}

// Throws `error` as std::system_error, the form every catcher of InternalError expects.
[[noreturn]] inline void throwInternalError(InternalError error) { throw std::system_error(make_error_code(error)); }

}  // namespace plimo

template <>
struct std::is_error_code_enum<plimo::InternalError> : std::true_type {};
