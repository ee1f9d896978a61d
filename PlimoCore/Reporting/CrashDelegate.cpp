/*
 * Supplies the crash reporter with its decisions, its log lines and the attachment for a report.
 * Only attachments() does more than answer or log: it finds the log file through the installed
 * Config and passes on its path, not its bytes.
 */
#include "PlimoCore/Reporting/CrashDelegate.hpp"

#include <system_error>
#include <utility>

#include <unistd.h>

#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
CrashDelegate& CrashDelegate::shared() {
    // C++ initialises a local static once, even when several threads make the first call together.
    static CrashDelegate delegate;
    return delegate;
}

void CrashDelegate::willSendReport(std::string_view) const {}

bool CrashDelegate::shouldProcessReport(std::string_view) const { return true; }

void CrashDelegate::didSendReport(std::string_view) const { log::info("Did send crash report"); }

void CrashDelegate::didFailSendingReport(std::string_view, std::string_view error) const {
    log::debug([&] { return "Failed to send report: " + std::string(error); });
}

std::vector<CrashAttachment> CrashDelegate::attachments(std::string_view) const {
    std::filesystem::path logFile;
    try {
        // The logger writes this file; see Logger::setupLogs.
        logFile = Config::current()->contentDirectory() / "log";
    } catch (const std::system_error&) {
        return {};  // no content directory: no log either
    }
    // Checked up front so that a missing or unreadable log yields a report without attachments,
    // not an entry naming a file that cannot be opened.
    if (::access(logFile.c_str(), R_OK) != 0) {
        return {};
    }
    std::vector<CrashAttachment> attachments;
    attachments.push_back({.fileName = std::string(kLogAttachmentName),
                           .contentType = "text/plain",
                           .data = {},
                           .file = std::move(logFile)});
    return attachments;
}

}  // namespace plimo
