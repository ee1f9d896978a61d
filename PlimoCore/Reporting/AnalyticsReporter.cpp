/*
 * Collects usage events in memory and posts them in batches from a serial queue. report() appends
 * an event and, when no cycle is running, starts one by scheduling drain(). Each drain() sends one
 * batch, and its completion arranges the next drain, until one finds nothing waiting and ends the
 * cycle. The mutex covers the backlog and the two flags that callers and the queue share; it is
 * not held while a request is built or sent.
 */
#include "PlimoCore/Reporting/AnalyticsReporter.hpp"

#include <ctime>
#include <deque>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "Platform/Threading/Mutex.hpp"
#include "PlimoCore/JSON/JSONSerialization.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Reporting/CrashReportUploader.hpp"

namespace plimo {
namespace {

using Clock = std::chrono::system_clock;

// The next batch waits for this one's outcome, so a long timeout also means a long hold-up for the
// backlog.
constexpr std::chrono::seconds kTransferTimeout{30};

// One tracked event, stamped when report() is called, so the wait for a batch does not shift its
// time.
struct Event {
    std::string name;
    Metrics::Properties properties;
    Clock::time_point time;
};

// UTC with milliseconds: "2026-05-01T12:00:00.250Z".
std::string isoTime(Clock::time_point time) {
    // For example, 1777636800250 ms splits into 1777636800 s, which strftime() formats as
    // 2026-05-01T12:00:00, and a remainder of 250, appended as ".250Z". The remainder is padded to
    // three digits: 7 becomes ".007Z".
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(milliseconds % 1000));
    return std::string(text, length) + fraction;
}

std::string batchBody(const std::vector<Event>& batch) {
    nlohmann::json events = nlohmann::json::array();
    for (const Event& event : batch) {
        nlohmann::json entry = {{"name", event.name}, {"time", isoTime(event.time)}};
        if (!event.properties.empty()) {
            entry["properties"] = event.properties;
        }
        events.push_back(std::move(entry));
    }
    return writeJSONReplacingInvalid(nlohmann::json{{"events", std::move(events)}});
}

}  // namespace

struct AnalyticsReporter::Impl {
    Impl(std::string url, std::string secret, std::chrono::milliseconds batchDelay)
        : url(std::move(url)),
          secret(std::move(secret)),
          batchDelay(batchDelay),
          queue(DispatchQueue::make("analytics")),
          http(queue) {}

    const std::string url;
    const std::string secret;
    const std::chrono::milliseconds batchDelay;

    mutable Mutex mutex;
    std::deque<Event> waiting PLIMO_GUARDED_BY(mutex);
    bool draining PLIMO_GUARDED_BY(mutex) = false;     // a drain is due or a batch in flight
    bool overflowing PLIMO_GUARDED_BY(mutex) = false;  // the drop was logged

    bool stopped = false;  // only touched on `queue`
    // Must be declared before `http`, whose constructor takes it: members are initialised in
    // declaration order.
    std::shared_ptr<DispatchQueue> queue;
    HttpClient http;  // declared last: its transfers end before the queue goes

    void scheduleDrain() {
        queue->asyncAfter(batchDelay, [this] { drain(); });
    }

    // Runs on `queue`: sends the next batch, or ends draining when none waits.
    void drain() {
        if (stopped) {
            return;
        }
        std::vector<Event> batch;
        {
            const MutexLock lock(mutex);
            // Events are moved out under the lock, and the JSON is built after it is released, so
            // report() is not held up by the encoding.
            while (!waiting.empty() && batch.size() < kMaxBatch) {
                batch.push_back(std::move(waiting.front()));
                waiting.pop_front();
            }
            // The flag is reset only once the backlog has been emptied, so one that hovers around
            // the limit logs a single warning and not one for each dropped event.
            if (waiting.empty()) {
                overflowing = false;
            }
            if (batch.empty()) {
                // Cleared under the same lock that found the backlog empty. An event added later
                // therefore sees false and schedules a new drain, so none is left without one.
                draining = false;
                return;
            }
        }
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.setHeader("Content-Type", "application/json");
        request.setHeader(CrashReportUploader::kSecretHeader, secret);
        request.body = batchBody(batch);
        request.timeout = kTransferTimeout;
        const std::size_t count = batch.size();
        http.send(std::move(request), [this, count](const HttpResponse& response) {
            if (stopped) {
                return;
            }
            // A failure is only logged and then goes on to the scheduling below. Returning here
            // would leave `draining` set with no drain due, and later events would never be sent.
            if (response.error || response.status < 200 || response.status > 299) {
                log::debug([&] {
                    return "Dropped " + std::to_string(count) + " usage events: " +
                           (response.error ? response.error->message
                                           : "the service answered HTTP " + std::to_string(response.status));
                });
            }
            // A full batch goes out at once, a smaller one waits for the delay. With 450 events
            // waiting, 200 are sent, then 200 straight after the response, and the last 50 after
            // batchDelay.
            bool full = false;
            {
                // The lock ends with this block because drain() takes the mutex itself.
                const MutexLock lock(mutex);
                full = waiting.size() >= kMaxBatch;
            }
            if (full) {
                drain();
            } else {
                scheduleDrain();
            }
        });
    }
};

AnalyticsReporter::AnalyticsReporter(std::string url, std::string secret, std::chrono::milliseconds batchDelay)
    : impl_(std::make_shared<Impl>(std::move(url), std::move(secret), batchDelay)) {}

AnalyticsReporter::~AnalyticsReporter() {
    // Ordered with the queue's blocks: none runs after this, and none is half done.
    impl_->queue->sync([impl = impl_.get()] { impl->stopped = true; });
}

void AnalyticsReporter::report(const std::string& event, const Metrics::Properties& properties) {
    Event entry{event, properties, Clock::now()};
    bool dropped = false;
    bool schedule = false;
    {
        const MutexLock lock(impl_->mutex);
        // At 1000 waiting events the oldest makes room for the new one, so the size stays at 1000.
        // Events already in a batch no longer count.
        if (impl_->waiting.size() >= kMaxWaitingEvents) {
            impl_->waiting.pop_front();
            // exchange() returns the old value, so only the first drop of an overflow asks for the
            // warning, which is logged after the lock is released.
            dropped = !std::exchange(impl_->overflowing, true);
        }
        impl_->waiting.push_back(std::move(entry));
        // True only for the event that starts a cycle; those that follow find `draining` set and
        // rely on the drain already due.
        schedule = !std::exchange(impl_->draining, true);
    }
    if (dropped) {
        log::warning("Usage events are waiting beyond " + std::to_string(kMaxWaitingEvents) +
                     "; the oldest are dropped");
    }
    if (schedule) {
        impl_->scheduleDrain();
    }
}

std::size_t AnalyticsReporter::waitingEvents() const {
    const MutexLock lock(impl_->mutex);
    return impl_->waiting.size();
}

}  // namespace plimo
