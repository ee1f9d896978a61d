/*
 * Blends two variants by a progress, with the arithmetic picked from the type of the end value. A
 * start of another type is settled first: it is replaced, mixed as a plain number, or made to
 * jump. Matching types then go through one switch, where paths are handed to a helper that blends
 * them element by element and types without a rule of their own jump. Nothing is kept between
 * calls, and only colour channels are clamped.
 */
#include "PlimoApp/PUIKit/AnimationValue.hpp"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <algorithm>

namespace plimo::app {

namespace {

// Does not clamp t: from 10 to 20 at 1.2 it gives 22, which is how an overshoot gets past the
// target.
double mix(double a, double b, double t) { return a + (b - a) * t; }

QVariant jump(const QVariant& from, const QVariant& to, double progress) { return progress >= 1 ? to : from; }

QVariant mixPaths(const QPainterPath& a, const QPainterPath& b, double t) {
    // Elements are paired by index, so paths of different lengths have no blend and switch whole
    // at t = 1.
    if (a.elementCount() != b.elementCount()) {
        return QVariant::fromValue(t >= 1 ? b : a);
    }
    QPainterPath result = a;
    for (int i = 0; i < a.elementCount(); ++i) {
        // Equal counts are not enough: a line element cannot blend into a curve element. A
        // mismatch found late drops the partly moved copy and falls back to the same jump.
        if (a.elementAt(i).type != b.elementAt(i).type) {
            return QVariant::fromValue(t >= 1 ? b : a);
        }
        // Only the coordinates are written; the element types stay those copied from a, which the
        // check above has matched with b.
        result.setElementPositionAt(i, mix(a.elementAt(i).x, b.elementAt(i).x, t),
                                    mix(a.elementAt(i).y, b.elementAt(i).y, t));
    }
    return QVariant::fromValue(result);
}

}  // namespace

QVariant interpolate(const QVariant& from, const QVariant& to, double progress) {
    const int type = to.metaType().id();
    if (!from.isValid() || from.metaType().id() != type) {
        // An absent start (no colour yet) and a number of another width still mix.
        if (type == QMetaType::QColor && !from.isValid()) {
            // Starting from the end colour at alpha 0 fades it in without passing through another
            // hue. The second call has a QColor on both sides, so it reaches the switch and does
            // not recurse again.
            QColor clear = to.value<QColor>();
            clear.setAlphaF(0);
            return interpolate(QVariant(clear), to, progress);
        }
        if (from.canConvert<double>() && to.canConvert<double>() && type != QMetaType::QColor) {
            // The result is a double whatever the two types were: an int 1 and a double 2 at 0.5
            // give 1.5.
            return QVariant(mix(from.toDouble(), to.toDouble(), progress));
        }
        return jump(from, to, progress);
    }
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float: return QVariant(mix(from.toDouble(), to.toDouble(), progress));
    // Rounds to the nearest int, halves away from zero: 0 to 5 at 0.5 is 2.5 and gives 3. A plain
    // cast would cut it to 2.
    case QMetaType::Int: return QVariant(static_cast<int>(std::lround(mix(from.toInt(), to.toInt(), progress))));
    case QMetaType::QPointF:
    case QMetaType::QPoint: {
        const QPointF a = from.toPointF();
        const QPointF b = to.toPointF();
        const QPointF p(mix(a.x(), b.x(), progress), mix(a.y(), b.y(), progress));
        // Mixed as floating point, then rounded back so that a QPoint animation still yields a
        // QPoint.
        return type == QMetaType::QPoint ? QVariant(p.toPoint()) : QVariant(p);
    }
    case QMetaType::QSizeF: {
        const QSizeF a = from.toSizeF();
        const QSizeF b = to.toSizeF();
        return QVariant(QSizeF(mix(a.width(), b.width(), progress), mix(a.height(), b.height(), progress)));
    }
    case QMetaType::QRectF: {
        const QRectF a = from.toRectF();
        const QRectF b = to.toRectF();
        return QVariant(QRectF(mix(a.x(), b.x(), progress), mix(a.y(), b.y(), progress),
                               mix(a.width(), b.width(), progress), mix(a.height(), b.height(), progress)));
    }
    case QMetaType::QColor: {
        // Both sides are brought to RGB, since either may be held in another colour model.
        QColor a = from.value<QColor>().toRgb();
        QColor b = to.value<QColor>().toRgb();
        // With no colour on either side there is nothing to borrow a clear version from.
        if (!a.isValid() && !b.isValid()) {
            return jump(from, to, progress);
        }
        // No colour on one side fades from or to the other side's clear version.
        if (!a.isValid()) {
            a = b;
            a.setAlphaF(0);
        } else if (!b.isValid()) {
            b = a;
            b.setAlphaF(0);
        }
        // Cuts off an overshoot per channel: 0.9 to 1.0 at 1.5 would be 1.05 and becomes 1.
        auto channel = [progress](double x, double y) { return std::clamp(mix(x, y, progress), 0.0, 1.0); };
        return QVariant(QColor::fromRgbF(
            static_cast<float>(channel(a.redF(), b.redF())), static_cast<float>(channel(a.greenF(), b.greenF())),
            static_cast<float>(channel(a.blueF(), b.blueF())), static_cast<float>(channel(a.alphaF(), b.alphaF()))));
    }
    default:
        // The id of QPainterPath is looked up at run time, so it cannot be a case label.
        if (type == QMetaType::fromType<QPainterPath>().id()) {
            return mixPaths(from.value<QPainterPath>(), to.value<QPainterPath>(), progress);
        }
        return jump(from, to, progress);
    }
}

}  // namespace plimo::app
