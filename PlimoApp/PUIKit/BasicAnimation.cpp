#include "PlimoApp/PUIKit/BasicAnimation.hpp"

#include <algorithm>
#include <cmath>

namespace plimo::app {

namespace {

// y of the Bézier curve from (0,0) to (1,1) with control points (x1,y1), (x2,y2)
// at the parameter whose x is `x`, found by bisection (x grows with the parameter).
double bezier(double x1, double y1, double x2, double y2, double x) {
    auto at = [](double a, double b, double s) {
        const double r = 1 - s;
        return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
    };
    double low = 0;
    double high = 1;
    double s = x;
    for (int i = 0; i < 40; ++i) {
        s = (low + high) / 2;
        if (at(x1, x2, s) < x) {
            low = s;
        } else {
            high = s;
        }
    }
    return at(y1, y2, s);
}

}  // namespace

double timingProgress(TimingCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case TimingCurve::linear: return t;
    case TimingCurve::easeIn: return bezier(0.42, 0, 1, 1, t);
    case TimingCurve::easeOut: return bezier(0, 0, 0.58, 1, t);
    case TimingCurve::easeInEaseOut: return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

}  // namespace plimo::app
