// Delivers usage events to the analytics service: installed through
// Metrics::setReporter() by Metrics::startReporting().
//
// Events wait in memory and are POSTed in batches, one batch at a time, as JSON
// {"events": [{"name", "properties", "time"}]}: properties exactly as tracked (none
// when none were given), the time in UTC ("2026-05-01T12:00:00.250Z"). At most
// kMaxWaitingEvents wait; beyond that the oldest are dropped, with one log line
// each time the backlog overflows. A batch that fails is dropped (logged at debug
// level): usage events are not worth a retry. The app secret travels in the
// header "x-plimo-app-secret" only.
//
// report() may be called from any thread and returns at once: it only appends to
// the backlog under a short lock. Sending runs on the reporter's own serial queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "PlimoCore/Session/Metrics.hpp"

namespace plimo {

class AnalyticsReporter : public Metrics::Reporter {
public:
    static constexpr std::size_t kMaxWaitingEvents = 1'000;
    static constexpr std::size_t kMaxBatch = 200;
    static constexpr std::chrono::milliseconds kDefaultBatchDelay{2'000};

    // Sends to `url` with `secret`; a batch leaves `batchDelay` after its first event.
    AnalyticsReporter(std::string url, std::string secret, std::chrono::milliseconds batchDelay = kDefaultBatchDelay);
    // Stops sending; events still waiting are dropped.
    ~AnalyticsReporter() override;
    AnalyticsReporter(const AnalyticsReporter&) = delete;
    AnalyticsReporter& operator=(const AnalyticsReporter&) = delete;

    void report(const std::string& event, const Metrics::Properties& properties) override;

    // Events waiting and not yet handed to a transfer (for tests).
    std::size_t waitingEvents() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace plimo
