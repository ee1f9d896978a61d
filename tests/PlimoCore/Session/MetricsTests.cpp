#include <gtest/gtest.h>

#include "PlimoCore/Session/Metrics.hpp"

#include "tests/support/RecordingMetrics.hpp"

namespace plimo {
namespace {

using Event = test::RecordingMetrics::Event;

TEST(Metrics, EventsReachTheInstalledReporter) {
    const test::RecordingMetrics metrics;
    Metrics::track("Moved Section");
    Metrics::track("Edit tags", {{"action", "added"}});
    EXPECT_EQ(metrics.events(), (std::vector<Event>{{"Moved Section", {}}, {"Edit tags", {{"action", "added"}}}}));
}

TEST(Metrics, WithoutReporterEventsAreDropped) {
    const auto previous = Metrics::setReporter(nullptr);
    Metrics::track("Moved Section");  // nothing to check but that it returns
    {
        const test::RecordingMetrics inner;
        EXPECT_TRUE(inner.events().empty());
    }
    EXPECT_EQ(Metrics::reporter(), nullptr);  // the recorder put back what it replaced
    Metrics::setReporter(previous);
}

}  // namespace
}  // namespace plimo
