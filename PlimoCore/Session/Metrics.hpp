// Usage events of the application ("Edit tags", "Moved Section"): a name and a few
// text properties, handed to whichever reporter is installed; and the start of
// crash and usage reporting.
//
// Metrics::track is what the framework calls; it never fails and returns at once.
// startReporting() installs the reporter that delivers the events to the analytics
// service, when one is configured; while none is installed, events are dropped.
// Tests install a recording reporter.
//
// Any thread may track, install or remove a reporter; the installed reporter is
// guarded by a lock and called outside it. A tracking thread keeps the reporter it
// last used until another is installed, so a replaced reporter may outlive
// setReporter() a little (it is no longer called).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    // Starts crash and usage reporting; called once per process on the main thread
    // during launch, after Config::setup() (without a Config the program stops). A
    // second call does nothing. With the app secret of the running bundle
    // (Config::reporterAppSecret()) and a crash address ("reporter-crash-url") it
    // installs the crash handlers and starts sending the reports of earlier runs on
    // the reporter's own queue, without delaying the caller; with the secret and an
    // analytics address ("reporter-analytics-url") it installs the analytics
    // reporter. A service whose address or secret is empty stays off.
    static void startReporting();

    // What the software updater adds to its update check: nothing.
    static std::vector<std::map<std::string, std::string>> systemUsageData() { return {}; }

    // Sends the usage event `event` with `properties` (none by default) to the
    // installed reporter; does nothing without one.
    static void track(std::string_view event, const Properties& properties = {});

    // Installs `reporter` in place of the current one (nullptr: none) and returns the
    // one it replaces.
    static std::shared_ptr<Reporter> setReporter(std::shared_ptr<Reporter> reporter);
    static std::shared_ptr<Reporter> reporter();
};

}  // namespace plimo
