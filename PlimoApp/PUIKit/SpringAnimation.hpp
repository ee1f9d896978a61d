// An animation that moves like a damped spring: it overshoots its end value by an
// amount set by the bounciness, swings back, and settles. The "reached target"
// callback runs the first time the value arrives at the end value, which is before
// the spring has settled and the completion runs. GUI thread only.
#pragma once

#include <functional>

#include "PlimoApp/PUIKit/Animation.hpp"

namespace plimo::app {

class SpringAnimation final : public Animation {
public:
    static constexpr double kDefaultSpeed = 12;
    static constexpr double kDefaultBounciness = 4;

    // `speed`: the undamped angular frequency in radians per second; `bounciness`:
    // 0 moves without overshoot (critical damping), higher values swing more (the
    // damping ratio is 8 / (8 + bounciness)); `velocity`: the starting speed in
    // progress units (end value minus start value) per second.
    SpringAnimation(std::optional<QVariant> from, QVariant to, double speed = kDefaultSpeed,
                    double bounciness = kDefaultBounciness, double velocity = 0);

    std::function<void()> onReachedTarget;

    // The time the spring takes to settle within a thousandth of its travel.
    double duration() const override { return settleTime_; }

protected:
    double progressAt(double elapsed) const override;
    void didProgress(double progress) override;

private:
    double displacement(double t) const;  // from the target, in progress units

    double omega_;
    double zeta_;
    double velocity_;
    double settleTime_ = 0;
    bool reached_ = false;
};

}  // namespace plimo::app
