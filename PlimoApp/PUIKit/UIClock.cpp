/*
 * Keeps one installed clock for the whole process and supplies two kinds of it. QtClock reads an
 * elapsed timer and hands each single shot to a QTimer owned by the context object, with a map
 * from id to timer for cancelling. ManualClock holds its timers in a map sorted by due time, and
 * its moment changes only inside advance(), which runs the due blocks on the caller's stack.
 */
#include "PlimoApp/PUIKit/UIClock.hpp"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <map>
#include <unordered_map>

namespace plimo::app {

namespace {

std::unique_ptr<UIClock>& installedClock() {
    static std::unique_ptr<UIClock> clock;
    return clock;
}

}  // namespace

UIClock& UIClock::current() {
    auto& clock = installedClock();
    if (!clock) {
        clock = std::make_unique<QtClock>();
    }
    return *clock;
}

// The previous clock is destroyed here, so a reference obtained earlier from current() must not be
// used after this call.
void UIClock::install(std::unique_ptr<UIClock> clock) { installedClock() = std::move(clock); }

struct QtClock::Impl {
    QElapsedTimer elapsed;
    TimerId nextId = 1;
    std::unordered_map<TimerId, QPointer<QTimer>> timers;
};

QtClock::QtClock() : impl_(std::make_unique<Impl>()) { impl_->elapsed.start(); }

QtClock::~QtClock() {
    // The timers belong to their contexts and would outlive the clock, while their callbacks use
    // impl_.
    for (auto& [id, timer] : impl_->timers) {
        delete timer.data();
    }
}

double QtClock::now() const { return static_cast<double>(impl_->elapsed.nsecsElapsed()) / 1e9; }

UIClock::TimerId QtClock::singleShot(double seconds, QObject* context, std::function<void()> block) {
    const TimerId id = impl_->nextId++;
    // The timer lives as the context's child, so it dies with the context.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, block = std::move(block)] {
        // Erased before the block runs, so a cancel() of this id from inside the block finds
        // nothing.
        impl_->timers.erase(id);
        timer->deleteLater();
        block();
    });
    impl_->timers.emplace(id, timer);
    // Rounds to whole milliseconds: 0.0167 s gives 16.7 + 0.5, cut to 17. Negative delays become
    // 0.
    timer->start(static_cast<int>(std::max(0.0, seconds) * 1000.0 + 0.5));
    return id;
}

void QtClock::cancel(TimerId id) {
    const auto found = impl_->timers.find(id);
    if (found == impl_->timers.end()) {
        return;
    }
    // Null when the context's destruction has already taken the timer; then only the entry is left
    // to erase.
    if (found->second) {
        found->second->stop();
        found->second->deleteLater();
    }
    impl_->timers.erase(found);
}

struct ManualClock::Impl {
    struct Timer {
        QPointer<QObject> context;
        // Tells a timer set without a context, which must run, from one whose context has died:
        // the pointer is null in both.
        bool hadContext = false;
        std::function<void()> block;
    };
    double now = 0;
    TimerId nextId = 1;
    // Keyed by (due time, id): equal due times fire in the order they were set.
    std::map<std::pair<double, TimerId>, Timer> timers;
};

ManualClock::ManualClock() : impl_(std::make_unique<Impl>()) {}
ManualClock::~ManualClock() = default;

double ManualClock::now() const { return impl_->now; }

UIClock::TimerId ManualClock::singleShot(double seconds, QObject* context, std::function<void()> block) {
    const TimerId id = impl_->nextId++;
    impl_->timers.emplace(std::pair{impl_->now + std::max(0.0, seconds), id},
                          Impl::Timer{context, context != nullptr, std::move(block)});
    return id;
}

void ManualClock::cancel(TimerId id) {
    // The map is sorted by due time first, so an id alone can only be found by going through the
    // entries.
    std::erase_if(impl_->timers, [id](const auto& entry) { return entry.first.second == id; });
}

void ManualClock::advance(double seconds) {
    const double target = impl_->now + std::max(0.0, seconds);
    while (!impl_->timers.empty() && impl_->timers.begin()->first.first <= target) {
        // Taken out before its block runs, so the block may start or cancel timers without
        // disturbing this one.
        auto node = impl_->timers.extract(impl_->timers.begin());
        impl_->now = std::max(impl_->now, node.key().first);
        if (node.mapped().hadContext && !node.mapped().context) {
            continue;
        }
        node.mapped().block();
    }
    impl_->now = target;
}

void ManualClock::advanceInSteps(double total, double step) {
    // The last step is cut to what is left: a total of 1 with a step of 0.3 advances by 0.3 three
    // times, then 0.1. The step must be above 0, or the loop never ends.
    for (double passed = 0; passed < total; passed += step) {
        advance(std::min(step, total - passed));
    }
}

std::size_t ManualClock::pendingTimers() const { return impl_->timers.size(); }

}  // namespace plimo::app
