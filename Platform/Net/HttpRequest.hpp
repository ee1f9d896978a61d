// One HTTP request as the transport sends it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plimo {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The value of the header `name` (compared without regard to case), or none.
std::optional<std::string> headerValue(const HttpHeaders& headers, std::string_view name);
// The same without a copy: the value in `headers`, or null.
const std::string* findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // absolute http(s) address; plain http only to loopback hosts
    HttpHeaders headers;

    // The body, sent from memory; ignored when bodyFile is set.
    std::string body;
    // A body streamed from this file, whose size at the start is announced.
    std::optional<std::filesystem::path> bodyFile;

    // When set, the answer's body is streamed into a new temporary file in this
    // folder instead of memory (see HttpResponse::downloadedFile), named
    // "download-<process id>-XXXXXX", so that what a killed process left can be told
    // from what a running one writes.
    std::optional<std::filesystem::path> downloadFolder;
    // An answer held in memory that grows past this many bytes ends the transfer
    // with an error (Kind::other); downloads to a file are not capped.
    std::size_t maxBodyBytes = std::size_t{64} << 20;

    // Redirects a GET may follow (0: none, the answer is the redirect itself). Each
    // hop keeps the first address's scheme, and plain HTTP stays with this machine;
    // a redirect that breaks either rule, or one past the count, is the answer.
    // Signed requests leave this at 0, so their authorisation never goes elsewhere.
    int maxRedirects = 0;

    // Connection set-up, and any stretch without a byte moving either way, longer
    // than this ends the transfer as timed out. A large transfer that keeps moving
    // is never cut off.
    std::chrono::milliseconds timeout{30'000};

    // Replaces every header of that name (compared without regard to case).
    // Throws std::invalid_argument, changing nothing, when the name or value holds
    // CR, LF or NUL.
    void setHeader(const std::string& name, std::string value);
    std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

}  // namespace plimo
