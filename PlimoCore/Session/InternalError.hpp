// Local failures of the framework: plain values without payload or text of their own.
#pragma once

#include <exception>

namespace plimo {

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

// The exception that carries an InternalError where local work throws.
class InternalErrorException : public std::exception {
public:
    explicit InternalErrorException(InternalError error) : error_(error) {}
    InternalError error() const { return error_; }
    const char* what() const noexcept override { return "internal error"; }

private:
    InternalError error_;
};

}  // namespace plimo
