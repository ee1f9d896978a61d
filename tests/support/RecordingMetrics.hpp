// A metrics reporter that keeps the events it receives, installed for the lifetime
// of the object (the reporter it replaced comes back afterwards). Any thread may
// track into it while a test reads it.
#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "PlimoCore/Session/Metrics.hpp"

namespace plimo::test {

class RecordingMetrics {
public:
    struct Event {
        std::string name;
        Metrics::Properties properties;

        bool operator==(const Event&) const = default;
    };

    RecordingMetrics() : recorder_(std::make_shared<Recorder>()), previous_(Metrics::setReporter(recorder_)) {}
    ~RecordingMetrics() { Metrics::setReporter(previous_); }
    RecordingMetrics(const RecordingMetrics&) = delete;
    RecordingMetrics& operator=(const RecordingMetrics&) = delete;

    std::vector<Event> events() const { return recorder_->events(); }
    void clear() { recorder_->clear(); }

private:
    class Recorder : public Metrics::Reporter {
    public:
        void report(const std::string& event, const Metrics::Properties& properties) override {
            const std::lock_guard lock(mutex_);
            events_.push_back({event, properties});
        }
        std::vector<Event> events() const {
            const std::lock_guard lock(mutex_);
            return events_;
        }
        void clear() {
            const std::lock_guard lock(mutex_);
            events_.clear();
        }

    private:
        mutable std::mutex mutex_;
        std::vector<Event> events_;
    };

    std::shared_ptr<Recorder> recorder_;
    std::shared_ptr<Metrics::Reporter> previous_;
};

// Printed as `name {key=value, ...}` in failure messages.
inline void PrintTo(const RecordingMetrics::Event& event, std::ostream* out) {
    *out << event.name << " {";
    const char* separator = "";
    for (const auto& [key, value] : event.properties) {
        *out << separator << key << '=' << value;
        separator = ", ";
    }
    *out << '}';
}

}  // namespace plimo::test
