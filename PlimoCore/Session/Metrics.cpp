#include "PlimoCore/Session/Metrics.hpp"

#include <utility>

#include "Platform/Threading/Mutex.hpp"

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

}  // namespace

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
