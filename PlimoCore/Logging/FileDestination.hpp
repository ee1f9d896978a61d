// Appends log lines to a file and keeps the file's size bounded.
//
// Each delivery opens the file, learns its size from the open file, and appends the
// line. Once the file has reached maxFileLength bytes, the next delivery replaces it
// by the marker "TRUNCATED " and a line feed, the old file's last 5,000 bytes and
// the new line: written to a temporary file beside it and renamed over it, so a
// failure leaves the old log whole. The file is kept open only during a delivery,
// so it may be moved or removed between lines; a missing file is created (mode
// 0600). A symbolic link in the file's place is never followed: lines are not
// written to wherever it points, and each one gives a report line instead.
//
// A file that cannot be written gives a report line on standard output ("could not
// write to file <url>. <reason>"), once for a run of lost lines with the same reason:
// on a full disk a program printed it for every line it logged. The next line written
// ends the run; logging goes on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "PlimoCore/Logging/BaseDestination.hpp"

namespace plimo {

class FileDestination : public BaseDestination {
public:
    static constexpr std::int64_t kDefaultMaxFileLength = 500'000;
    static constexpr int kDefaultMaxMessageLength = 2'000;
    static constexpr std::size_t kKeptTailLength = 5'000;
    static constexpr std::string_view kTruncationMarker = "TRUNCATED \n";

    // Writes to `logFileURL`, truncating at kDefaultMaxFileLength bytes, with
    // messages capped at kDefaultMaxMessageLength characters.
    explicit FileDestination(std::filesystem::path logFileURL, std::string identifier = {});

    const std::filesystem::path& logFileURL() const { return logFileURL_; }

    // Size in bytes at or above which the next line truncates the file. The size is
    // taken before the line is added, so a file can exceed it by one line.
    std::int64_t maxFileLength() const { return maxFileLength_.load(std::memory_order_relaxed); }
    void setMaxFileLength(std::int64_t length) { maxFileLength_.store(length, std::memory_order_relaxed); }

protected:
    void write(const LogRecord& record) override;

    // Adds `text` and a line feed to the file at `path`, truncating first when the
    // file has reached maxFileLength. True when the line was written; false when it
    // was lost (reported as above). Requires: runs under send(), like write().
    bool saveToFile(std::string_view text, const std::filesystem::path& path);

private:
    // Prints the report line of a lost line unless the last line was lost for the
    // same reason. Requires: runs under send().
    void reportLost(const std::filesystem::path& path, int error);

    const std::filesystem::path logFileURL_;
    // The reason (errno) of the last lost line, 0 once a line was written. Guarded
    // by the send mutex, like write().
    int lostReason_ = 0;
    std::atomic<std::int64_t> maxFileLength_{kDefaultMaxFileLength};
};

}  // namespace plimo
