#include "PlimoCore/Session/Metrics.hpp"

#include <atomic>
#include <utility>

#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Reporting/AnalyticsReporter.hpp"
#include "PlimoCore/Reporting/CrashDelegate.hpp"
#include "PlimoCore/Reporting/CrashHandler.hpp"
#include "PlimoCore/Reporting/CrashReportUploader.hpp"

namespace plimo {
namespace {

struct Installed {
    Mutex mutex;
    std::shared_ptr<Metrics::Reporter> reporter PLIMO_GUARDED_BY(mutex);
};

Installed& installed() {
    static Installed instance;
    return instance;
}

// An address the reporter may send to; a bad setting turns its service off.
bool usableAddress(const std::string& address, const char* setting) {
    if (address.empty()) {
        return false;
    }
    const std::optional<URLComponents> url = URLComponents::parse(address);
    if (!url || (url->scheme != "https" && !(url->scheme == "http" && url->isLoopback()))) {
        log::warning(std::string("The setting \"") + setting +
                     "\" is not an https address (plain http only to this machine); that report service is off");
        return false;
    }
    return true;
}

}  // namespace

void Metrics::startReporting() {
    static std::atomic<bool> started{false};
    const std::shared_ptr<const Config> config = Config::current();
    if (started.exchange(true)) {
        return;
    }
    const std::string secret = Config::reporterAppSecret();
    if (secret.empty()) {
        log::info("Crash and usage reports are off: no app secret for this build");
        return;
    }
    if (usableAddress(config->reporterCrashURL, "reporter-crash-url")) {
        const std::filesystem::path folder = [&] {
            try {
                return config->contentDirectory() / "crashes";
            } catch (const std::system_error&) {
                return std::filesystem::path();
            }
        }();
        const CrashHandler::Program program{
            .name = config->host().name, .version = config->host().version, .buildNumber = config->host().buildNumber};
        if (!folder.empty() && CrashHandler::install(folder, program)) {
            // Lives as long as the process: it may still send while the program exits.
            static NoDestructor<CrashReportUploader> uploader(folder, config->reporterCrashURL, secret,
                                                              CrashDelegate::shared());
            uploader->sendPending();
        } else {
            log::warning("Crash reports are off: the crash folder cannot be made");
        }
    }
    if (usableAddress(config->reporterAnalyticsURL, "reporter-analytics-url")) {
        // Kept past exit too, for the same reason; the reporter slot holds it as well.
        static NoDestructor<std::shared_ptr<AnalyticsReporter>> analytics(
            std::make_shared<AnalyticsReporter>(config->reporterAnalyticsURL, secret));
        setReporter(*analytics);
    }
}

void Metrics::track(std::string_view event, const Properties& properties) {
    const std::shared_ptr<Reporter> target = reporter();
    if (target) {
        target->report(std::string(event), properties);
    }
}

std::shared_ptr<Metrics::Reporter> Metrics::setReporter(std::shared_ptr<Reporter> reporter) {
    Installed& state = installed();
    const MutexLock lock(state.mutex);
    return std::exchange(state.reporter, std::move(reporter));
}

std::shared_ptr<Metrics::Reporter> Metrics::reporter() {
    Installed& state = installed();
    const MutexLock lock(state.mutex);
    return state.reporter;
}

}  // namespace plimo
