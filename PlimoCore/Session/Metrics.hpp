// Usage events of the application ("Edit tags", "Moved Section"): a name and a few
// text properties, handed to whichever reporter is installed.
//
// Metrics::track is what the framework calls; it never fails and returns at once.
// The reporter that delivers the events to an analytics service is installed by the
// application once it knows where to send them; while none is installed, events are
// dropped. Tests install a recording reporter.
//
// Any thread may track, install or remove a reporter; the installed reporter is
// guarded by a lock and called outside it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace plimo {

class Metrics {
public:
    using Properties = std::map<std::string, std::string>;

    // Where the events go. report() may be called from any thread and must not throw.
    class Reporter {
    public:
        virtual ~Reporter() = default;
        virtual void report(const std::string& event, const Properties& properties) = 0;
    };

    Metrics() = delete;

    // Sends the usage event `event` with `properties` (none by default) to the
    // installed reporter; does nothing without one.
    static void track(std::string_view event, const Properties& properties = {});

    // Installs `reporter` in place of the current one (nullptr: none) and returns the
    // one it replaces.
    static std::shared_ptr<Reporter> setReporter(std::shared_ptr<Reporter> reporter);
    static std::shared_ptr<Reporter> reporter();
};

}  // namespace plimo
