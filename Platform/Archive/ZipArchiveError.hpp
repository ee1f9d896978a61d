// The one error type of the zip facility.
#pragma once

#include <exception>

namespace plimo {

enum class ZipArchiveError {
    notFound,       // the archive file is missing, or its extension is not a zip extension
    extractFailed,  // anything that went wrong after the archive was found
    createFailed,   // an archive could not be written
};

// The exception that carries a ZipArchiveError.
class ZipArchiveErrorException : public std::exception {
public:
    explicit ZipArchiveErrorException(ZipArchiveError error) : error_(error) {}
    ZipArchiveError error() const { return error_; }
    const char* what() const noexcept override {
        switch (error_) {
        case ZipArchiveError::notFound: return "zip archive not found";
        case ZipArchiveError::extractFailed: return "zip extraction failed";
        case ZipArchiveError::createFailed: return "zip creation failed";
        }
        return "zip error";
    }

private:
    ZipArchiveError error_;
};

}  // namespace plimo
