#include "PlimoApp/PUIKit/SpringAnimation.hpp"

#include <algorithm>
#include <cmath>

namespace plimo::app {

namespace {
constexpr double kSettled = 1e-3;  // of the travel
constexpr double kLongest = 10;    // seconds; a spring that is barely damped still ends
constexpr double kProbeStep = 1.0 / 240;
}  // namespace

SpringAnimation::SpringAnimation(std::optional<QVariant> from, QVariant to, double speed, double bounciness,
                                 double velocity)
    : Animation(std::move(from), std::move(to)),
      omega_(std::max(speed, 0.1)),
      zeta_(8 / (8 + std::max(bounciness, 0.0))),
      velocity_(velocity) {
    // Settled once neither the displacement nor the motion over the next probe step
    // leaves the band; probing past the last crossing keeps a slow swing from ending early.
    double quietSince = -1;
    for (double t = 0; t < kLongest; t += kProbeStep) {
        const bool quiet = std::abs(displacement(t)) < kSettled &&
                           std::abs(displacement(t + kProbeStep) - displacement(t)) < kSettled * kProbeStep * omega_;
        if (quiet && quietSince < 0) {
            quietSince = t;
        } else if (!quiet) {
            quietSince = -1;
        }
        if (quietSince >= 0 && t - quietSince > 0.05) {
            settleTime_ = quietSince;
            return;
        }
    }
    settleTime_ = kLongest;
}

double SpringAnimation::displacement(double t) const {
    const double x0 = -1;  // starts one full travel short of the target
    if (zeta_ >= 1) {
        return std::exp(-omega_ * t) * (x0 + (velocity_ + omega_ * x0) * t);
    }
    const double damped = omega_ * std::sqrt(1 - zeta_ * zeta_);
    return std::exp(-zeta_ * omega_ * t) *
           (x0 * std::cos(damped * t) + (velocity_ + zeta_ * omega_ * x0) / damped * std::sin(damped * t));
}

double SpringAnimation::progressAt(double elapsed) const { return 1 + displacement(elapsed); }

void SpringAnimation::didProgress(double progress) {
    if (!reached_ && progress >= 1 - kSettled) {
        reached_ = true;
        if (onReachedTarget) {
            onReachedTarget();
        }
    }
}

}  // namespace plimo::app
