#include "PlimoCore/Reporting/CrashReportUploader.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Files/FileSystem.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "PlimoCore/Logging/LogRedaction.hpp"
#include "PlimoCore/Reporting/CrashDelegate.hpp"
#include "PlimoCore/Reporting/CrashHandler.hpp"
#include "PlimoCore/Reporting/MultipartForm.hpp"

namespace plimo {
namespace {

namespace fs = std::filesystem;

// A stretch without a byte moving; a large log that keeps moving is not cut off.
constexpr std::chrono::seconds kUploadTimeout{60};
// A report is written in well under a second; an older unfinished one was cut off.
constexpr std::chrono::minutes kUnfinishedAge{1};

bool hasSuffix(const fs::path& path, std::string_view suffix) { return path.filename().string().ends_with(suffix); }

// Removes unfinished files and all but the newest kKeptReports reports; answers the
// kept reports, oldest first. The files of this process's own report id are left
// alone: a crash on another thread may be writing one right now. So are unfinished
// files younger than kUnfinishedAge, which another running instance may be writing.
std::vector<fs::path> tidyFolder(const fs::path& folder) {
    const std::string ownID = CrashHandler::reportID();
    const auto unfinishedBefore = fs::file_time_type::clock::now() - kUnfinishedAge;
    std::vector<std::pair<fs::file_time_type, fs::path>> reports;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!ownID.empty() && path.filename().string().starts_with(ownID)) {
            continue;
        }
        if (hasSuffix(path, CrashHandler::kPartialSuffix)) {
            if (it->last_write_time(error) < unfinishedBefore && !error) {
                fs::remove(path, error);
            }
        } else if (hasSuffix(path, CrashHandler::kReportSuffix) && it->is_regular_file(error)) {
            reports.emplace_back(it->last_write_time(error), path);
        }
        error.clear();
    }
    std::sort(reports.begin(), reports.end());
    while (reports.size() > CrashReportUploader::kKeptReports) {
        fs::remove(reports.front().second, error);
        reports.erase(reports.begin());
    }
    std::vector<fs::path> kept;
    for (auto& report : reports) {
        kept.push_back(std::move(report.second));
    }
    return kept;
}

struct Round {
    std::vector<fs::path> reports;
    std::size_t next = 0;
    std::size_t sent = 0;
    std::size_t failed = 0;
    CrashReportUploader::Completion done;
};

}  // namespace

struct CrashReportUploader::Impl {
    Impl(fs::path folder, std::string url, std::string secret, const CrashDelegate& delegate)
        : folder(std::move(folder)),
          url(std::move(url)),
          secret(std::move(secret)),
          delegate(delegate),
          queue(DispatchQueue::make("crash-reports")),
          http(queue) {}

    const fs::path folder;
    const std::string url;
    const std::string secret;
    const CrashDelegate& delegate;
    bool stopped = false;  // only touched on `queue`
    // The memory of the last body sent, only touched on `queue`: the next report's
    // body is made in it, so each report does not fault in megabytes of fresh pages.
    std::string spare;
    std::shared_ptr<DispatchQueue> queue;
    HttpClient http;  // declared last: its transfers end before the queue goes

    // Runs on `queue`: sends the round's next report, or ends the round.
    void sendNext(std::shared_ptr<Round> round) {
        while (!stopped && round->next < round->reports.size()) {
            const fs::path report = round->reports[round->next++];
            const std::string reportID = report.stem().string();
            if (!delegate.shouldProcessReport(reportID)) {
                continue;
            }
            std::optional<std::string> text = readFileAsString(report);
            if (!text) {
                ++round->failed;
                delegate.didFailSendingReport(reportID, "the report cannot be read");
                continue;
            }
            // The report is small; the log, which may be large, is read straight
            // into its place in the body and redacted there.
            MultipartForm form;
            form.addField("report_id", reportID);
            redactSecretsInPlace(*text);
            form.addFile("report", report.filename().string(), "text/plain", std::move(*text));
            for (CrashAttachment& attachment : delegate.attachments(reportID)) {
                if (attachment.file) {
                    // Each piece of the log is searched for secrets as it is read,
                    // while it is fresh in the caches; only what may hold one is
                    // looked at again once all is in.
                    auto searched = std::make_shared<std::size_t>(0);
                    form.addFileFromDisk(
                        attachment.fileName, attachment.fileName, attachment.contentType, std::move(*attachment.file),
                        MultipartForm::PieceFilter{.read =
                                                       [searched](std::string_view readSoFar) {
                                                           *searched = firstPossibleSecret(readSoFar, *searched);
                                                       },
                                                   .rewrite =
                                                       [searched](std::string& body, std::size_t from) {
                                                           return redactSecretsInPlace(body, from, *searched);
                                                       }});
                } else {
                    redactSecretsInPlace(attachment.data);
                    form.addFile(attachment.fileName, attachment.fileName, attachment.contentType,
                                 std::move(attachment.data));
                }
            }
            HttpRequest request;
            request.method = "POST";
            request.url = url;
            request.body = form.body(std::move(spare));
            request.setHeader("Content-Type", form.contentType());  // after body(): it may change the boundary
            request.setHeader(kSecretHeader, secret);
            request.timeout = kUploadTimeout;
            delegate.willSendReport(reportID);
            http.send(std::move(request), [this, round, report, reportID](HttpResponse response) {
                finish(round, report, reportID, std::move(response));
            });
            return;  // the completion goes on with the next report
        }
        if (round->done) {
            round->done(round->sent, round->failed);
        }
    }

    void finish(const std::shared_ptr<Round>& round, const fs::path& report, const std::string& reportID,
                HttpResponse response) {
        if (stopped) {
            return;  // cancelled by the destructor: the report stays for the next start
        }
        spare = std::move(response.requestBody);
        if (response.error) {
            ++round->failed;
            delegate.didFailSendingReport(reportID, response.error->message);
        } else if (response.status < 200 || response.status > 299) {
            ++round->failed;
            delegate.didFailSendingReport(reportID, "the service answered HTTP " + std::to_string(response.status));
        } else {
            std::error_code ignored;
            fs::remove(report, ignored);
            ++round->sent;
            delegate.didSendReport(reportID);
        }
        sendNext(round);
    }
};

CrashReportUploader::CrashReportUploader(fs::path folder, std::string url, std::string secret,
                                         const CrashDelegate& delegate)
    : impl_(std::make_unique<Impl>(std::move(folder), std::move(url), std::move(secret), delegate)) {}

CrashReportUploader::~CrashReportUploader() {
    // Ordered with the queue's blocks: none runs after this, and none is half done.
    impl_->queue->sync([impl = impl_.get()] { impl->stopped = true; });
}

void CrashReportUploader::sendPending(Completion done) {
    impl_->queue->async([impl = impl_.get(), done = std::move(done)]() mutable {
        auto round = std::make_shared<Round>();
        round->done = std::move(done);
        if (!impl->stopped) {
            round->reports = tidyFolder(impl->folder);
        }
        impl->sendNext(std::move(round));
    });
}

}  // namespace plimo
