// The crash reporter's questions about each report, answered for this application:
// every report is processed, a sent one is logged at info level, a failed one at
// debug level, and each report carries the log file as its one attachment.
//
// Any thread; it keeps no state and reads only the installed Config and the log file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

// A file that goes out with a crash report: its bytes in `data`, or, when `file`
// is set, the contents of that file, read as the report is sent.
struct CrashAttachment {
    std::string fileName;
    std::string contentType;
    std::string data;
    std::optional<std::filesystem::path> file;
};

class CrashDelegate {
public:
    static constexpr std::string_view kLogAttachmentName = "usage_log";

    // The one delegate of the process, made on first use.
    static CrashDelegate& shared();

    // A report is about to be sent: nothing to do.
    void willSendReport(std::string_view reportID) const;
    // Whether the report should be processed at all: always.
    bool shouldProcessReport(std::string_view reportID) const;
    // Logs "Did send crash report" at info level.
    void didSendReport(std::string_view reportID) const;
    // Logs "Failed to send report: " and `error` at debug level; the line is built
    // only when some destination takes debug lines.
    void didFailSendingReport(std::string_view reportID, std::string_view error) const;
    // "usage_log" (text/plain): the whole log file "log" of the content directory,
    // named by `file` so that a large log is read once, straight into the request;
    // an empty list when it cannot be read. Requires an installed Config.
    std::vector<CrashAttachment> attachments(std::string_view reportID) const;
};

}  // namespace plimo
