// The clock of the user interface: the present moment in seconds and single-shot
// timers tied to a context object. Every timed rule of the widget kit (animations,
// delays, hover fades) asks the installed clock, so that tests advance time by hand
// and never sleep.
//
// GUI thread only. The program installs a clock over QTimer; tests install a
// ManualClock. A timer whose context object is destroyed before it is due is
// dropped without running.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

namespace plimo::app {

class UIClock {
public:
    using TimerId = std::uint64_t;

    virtual ~UIClock() = default;

    // Seconds since an arbitrary start; never decreases.
    virtual double now() const = 0;

    // Runs `block` once, `seconds` from now (at once on the next turn when 0 or
    // less), unless `context` is gone by then or the timer is cancelled.
    virtual TimerId singleShot(double seconds, QObject* context, std::function<void()> block) = 0;
    // Drops a timer that has not fired; unknown ids are ignored.
    virtual void cancel(TimerId id) = 0;

    // The installed clock; a QTimer clock until another is installed.
    static UIClock& current();
    // Installs `clock` in place of the current one (none: the QTimer clock again).
    static void install(std::unique_ptr<UIClock> clock);
};

// The program's clock: a monotonic timer and QTimer single shots.
class QtClock final : public UIClock {
public:
    QtClock();
    ~QtClock() override;

    double now() const override;
    TimerId singleShot(double seconds, QObject* context, std::function<void()> block) override;
    void cancel(TimerId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A clock that moves only when told: advance() runs the timers that fall due, in
// order of their due time, each with now() set to its own due time.
class ManualClock final : public UIClock {
public:
    ManualClock();
    ~ManualClock() override;

    double now() const override;
    TimerId singleShot(double seconds, QObject* context, std::function<void()> block) override;
    void cancel(TimerId id) override;

    // Moves the clock `seconds` forward, firing what falls due on the way
    // (timers that those timers start are fired too when they fall due in time).
    void advance(double seconds);
    // Advances in steps of `step` seconds until `total` seconds have passed.
    void advanceInSteps(double total, double step);
    // Timers still waiting.
    std::size_t pendingTimers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plimo::app
