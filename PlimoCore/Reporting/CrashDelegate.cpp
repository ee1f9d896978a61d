#include "PlimoCore/Reporting/CrashDelegate.hpp"

#include <optional>
#include <system_error>
#include <utility>

#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"

namespace plimo {
namespace {

constexpr std::size_t kAttachmentHeadroom = 16 * 1024;

}  // namespace

CrashDelegate& CrashDelegate::shared() {
    static CrashDelegate delegate;
    return delegate;
}

void CrashDelegate::willSendReport(std::string_view) const {}

bool CrashDelegate::shouldProcessReport(std::string_view) const { return true; }

void CrashDelegate::didSendReport(std::string_view) const { log::info("Did send crash report"); }

void CrashDelegate::didFailSendingReport(std::string_view, std::string_view error) const {
    log::debug([&] { return "Failed to send report: " + std::string(error); });
}

std::vector<CrashAttachment> CrashDelegate::attachments(std::string_view, std::string spare) const {
    std::filesystem::path logFile;
    try {
        // The logger writes this file; see Logger::setupLogs.
        logFile = Config::current()->contentDirectory() / "log";
    } catch (const std::system_error&) {
        return {};  // no content directory: no log either
    }
    // Room for the form around it: the log is sent without being copied.
    std::optional<std::string> data = readFileAsString(logFile, kAttachmentHeadroom, std::move(spare));
    if (!data) {
        return {};
    }
    // Moved in, not listed in braces: a braced list would copy the whole log.
    std::vector<CrashAttachment> attachments;
    attachments.push_back(
        {.fileName = std::string(kLogAttachmentName), .contentType = "text/plain", .data = std::move(*data)});
    return attachments;
}

}  // namespace plimo
