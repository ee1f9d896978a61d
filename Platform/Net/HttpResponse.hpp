// The outcome of one HTTP transfer: the answer, or why there was none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Net/HttpRequest.hpp"

namespace plimo {

// Why a transfer ended without a whole answer.
struct TransportError {
    enum class Kind {
        cannotConnect,    // the host refused or was unreachable
        cannotFindHost,   // the name did not resolve
        notConnected,     // no network
        timedOut,         // connecting, or nothing moved for longer than the time-out
        connectionLost,   // the connection broke or closed before the answer was whole
        cancelled,        // cancelled by the caller
        insecureAddress,  // plain HTTP to a host that is not this machine; never sent
        fileError,        // the body file could not be read, or the download not written
        answerTooLarge,   // the answer passed the request's maxBodyBytes; the rest was not read
        other,
    };

    Kind kind = Kind::other;
    int curlCode = 0;  // libcurl's result code, 0 when the failure was not libcurl's
    std::string message;
    // For a fileError, the system's error number of the failed read or write
    // (ENOSPC on a full disk), when it is known; 0 otherwise.
    int systemError = 0;

    // True for the kinds that mean the service could not be reached or the
    // connection broke: the user may simply try again.
    bool isConnectionFailure() const {
        return kind == Kind::cannotConnect || kind == Kind::cannotFindHost || kind == Kind::notConnected ||
               kind == Kind::timedOut || kind == Kind::connectionLost;
    }
};

struct HttpResponse {
    std::string url;  // the address requested
    long status = 0;  // HTTP status; 0 when no answer arrived
    HttpHeaders headers;

    // The answer's body when the transfer ended without a transport error (possibly
    // empty); none when it failed. Downloads to a file leave this empty.
    std::optional<std::string> body;
    // A download's temporary file: valid while the completion runs, removed after
    // it returns unless the completion moved it away.
    std::optional<std::filesystem::path> downloadedFile;

    std::optional<TransportError> error;

    // The request's in-memory body, handed back once it is sent, so a caller that
    // sends large bodies one after another can reuse its memory.
    std::string requestBody;

    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

}  // namespace plimo
