// Sends the crash reports that earlier runs of the program left in the crash
// folder (see CrashHandler), each as one multipart/form-data POST to the crash
// service: the field "report_id", the file "report" (the report's text) and the
// delegate's attachments ("usage_log"). The report and every attachment pass
// redactSecrets() just before they go, so a secret that reached the log by any
// path stays home. The app secret travels in the header "x-plimo-app-secret" only.
//
// A report is deleted only after a 2xx answer and kept after any failure, to go at
// the next start: a report is sent at least once, a copy keeps its report id.
// Unfinished files (older than a minute) are removed and at most the ten newest
// reports are kept; the files of this process's own report id are never touched.
//
// Any thread may call sendPending(); the work runs on the uploader's own serial
// queue, one report at a time, and never blocks the caller. Destroying the
// uploader cancels a send in flight (the report stays for the next start).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace plimo {

class CrashDelegate;

class CrashReportUploader {
public:
    static constexpr std::size_t kKeptReports = 10;
    static constexpr const char* kSecretHeader = "x-plimo-app-secret";

    // Called once a round has ended, on the uploader's queue.
    using Completion = std::function<void(std::size_t sent, std::size_t failed)>;

    // Sends the reports of `folder` to `url` with `secret`; `delegate` must outlive
    // the uploader.
    CrashReportUploader(std::filesystem::path folder, std::string url, std::string secret,
                        const CrashDelegate& delegate);
    ~CrashReportUploader();
    CrashReportUploader(const CrashReportUploader&) = delete;
    CrashReportUploader& operator=(const CrashReportUploader&) = delete;

    // Starts one round over the folder and returns at once; `done` may be empty.
    void sendPending(Completion done = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo
