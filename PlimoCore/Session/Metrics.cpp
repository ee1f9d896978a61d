#include "PlimoCore/Session/Metrics.hpp"

#include <atomic>
#include <cstdint>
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
    // Counts installations; changed under the mutex, read without it.
    std::atomic<std::uint64_t> generation{0};
};

Installed& installed() {
    static Installed instance;
    return instance;
}

// Each tracking thread keeps the reporter it last saw and takes the lock only when
// another one was installed since: many threads tracking at once then share no
// lock and no reference count. A replaced reporter lives on until every thread that
// kept it has tracked again or ended; it is no longer called.
struct SeenReporter {
    std::uint64_t generation = ~std::uint64_t{0};
    std::shared_ptr<Metrics::Reporter> reporter;
};

Metrics::Reporter* currentReporter() {
    thread_local SeenReporter seen;
    Installed& state = installed();
    if (seen.generation != state.generation.load(std::memory_order_acquire)) {
        const MutexLock lock(state.mutex);
        seen.reporter = state.reporter;
        seen.generation = state.generation.load(std::memory_order_relaxed);
    }
    return seen.reporter.get();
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
    if (Reporter* target = currentReporter()) {
        target->report(std::string(event), properties);
    }
}

std::shared_ptr<Metrics::Reporter> Metrics::setReporter(std::shared_ptr<Reporter> reporter) {
    Installed& state = installed();
    const MutexLock lock(state.mutex);
    state.generation.fetch_add(1, std::memory_order_release);
    return std::exchange(state.reporter, std::move(reporter));
}

std::shared_ptr<Metrics::Reporter> Metrics::reporter() {
    Installed& state = installed();
    const MutexLock lock(state.mutex);
    return state.reporter;
}

}  // namespace plimo
