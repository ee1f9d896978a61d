/*
 * Turns clock time into a value: begin() fixes the start time and a missing start value, and
 * valueAt() interpolates from there. begin() must come first, since valueAt() dereferences from_.
 */
#include "PlimoApp/PUIKit/Animation.hpp"

#include "PlimoApp/PUIKit/AnimationValue.hpp"

namespace plimo::app {

void Animation::begin(double now, const QVariant& current) {
    start_ = now;
    if (!from_) {
        from_ = current;
    }
}

QVariant Animation::valueAt(double now, bool& done) {
    const double pass = duration();
    const double total = autoreverses_ ? 2 * pass : pass;
    const double elapsed = now - start_;
    if (pass <= 0 || elapsed >= total) {
        done = true;
        if (!autoreverses_) {
            didProgress(1);  // a spring that only creeps up to its end still reaches it
        }
        return autoreverses_ ? *from_ : to_;
    }
    done = false;
    const bool forward = elapsed < pass;
    // Backward, time is mirrored: with a 2 s pass, 3 s elapsed gives the progress at 2 * 2 - 3 = 1
    // s.
    const double progress = progressAt(forward ? elapsed : 2 * pass - elapsed);
    if (forward) {
        didProgress(progress);
    }
    return interpolate(*from_, to_, progress);
}

}  // namespace plimo::app
