// An animation along a timing curve over a fixed duration (ease in and out unless
// told otherwise). GUI thread only, like every animation.
#pragma once

#include "PlimoApp/PUIKit/Animation.hpp"

namespace plimo::app {

enum class TimingCurve { linear, easeIn, easeOut, easeInEaseOut };

// The eased progress at `t` (0...1) of the curve: the cubic Bézier timing curves
// (0.42, 0, 1, 1), (0, 0, 0.58, 1) and (0.42, 0, 0.58, 1) for the eased ones.
double timingProgress(TimingCurve curve, double t);

class BasicAnimation final : public Animation {
public:
    BasicAnimation(std::optional<QVariant> from, QVariant to, double duration,
                   TimingCurve curve = TimingCurve::easeInEaseOut)
        : Animation(std::move(from), std::move(to)), duration_(duration), curve_(curve) {}

    double duration() const override { return duration_; }

protected:
    double progressAt(double elapsed) const override { return timingProgress(curve_, elapsed / duration_); }

private:
    double duration_;
    TimingCurve curve_;
};

}  // namespace plimo::app
