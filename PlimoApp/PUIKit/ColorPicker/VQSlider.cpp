/*
 * Draws the pill and its knob and turns pointer positions into values. Painting and dragging share
 * knobTrackRect(): knobCenter() maps a value to a point on that travel and moveTo() maps a point
 * back, so the two must change together or the knob no longer follows the pointer. New values go
 * through setValue(), which clamps them and asks for a repaint; only moveTo() emits moved(). A
 * change of range clamps the current value at once, so the range has to be set before the value.
 */
#include "PlimoApp/PUIKit/ColorPicker/VQSlider.hpp"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace plimo::app {

// Without focus of its own, the slider leaves the arrow keys to the widget that holds it.
VQSlider::VQSlider(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void VQSlider::setColors(std::vector<QColor> colors) {
    colors_ = std::move(colors);
    update();
}

void VQSlider::setBackgroundBrush(std::optional<QBrush> brush) {
    background_ = std::move(brush);
    update();
}

void VQSlider::setMinValue(double value) {
    minValue_ = value;
    setValue(value_);
}

void VQSlider::setMaxValue(double value) {
    maxValue_ = value;
    // The clamp loses what it cuts: 128 set under the default maximum of 1 becomes 1, and raising
    // the maximum to 255 afterwards does not bring it back.
    setValue(value_);
}

void VQSlider::setValue(double value) {
    // NaN would slip through the clamp's comparisons, so it becomes the minimum, as do both
    // infinities.
    const double kept = std::isfinite(value) ? value : minValue_;
    // std::clamp needs its bounds in order. While a host sets the range the minimum may pass the
    // maximum for a moment, and the value then rests on the minimum.
    value_ = std::clamp(kept, minValue_, std::max(minValue_, maxValue_));
    update();
}

int VQSlider::intValue() const { return static_cast<int>(std::trunc(value_)); }

QRectF VQSlider::trackRect(QSizeF size, bool vertical) {
    if (vertical) {
        return QRectF(size.width() / 2 - kTrackThickness / 2, 0, kTrackThickness, size.height());
    }
    return QRectF(0, size.height() / 2 - kTrackThickness / 2, size.width(), kTrackThickness);
}

QRectF VQSlider::knobTrackRect(QSizeF size, bool vertical) {
    const QRectF bounds(QPointF(0, 0), size);
    return vertical ? bounds.adjusted(0, -2, 0, 2) : bounds.adjusted(-2, 0, 2, 0);
}

QPointF VQSlider::knobCenter(QSizeF size, bool vertical, double value, double min, double max) {
    const QRectF travel = knobTrackRect(size, vertical);
    // An empty range puts the knob at the start instead of dividing by zero.
    const double fraction = max > min ? std::clamp((value - min) / (max - min), 0.0, 1.0) : 0;
    if (vertical) {
        // Values grow upward.
        const double span = travel.height() - kKnobThickness;
        return QPointF(size.width() / 2, travel.bottom() - kKnobThickness / 2 - fraction * span);
    }
    // For a width of 124 the travel is 128 long and the span 118, so the centre moves from 3 to
    // 121.
    const double span = travel.width() - kKnobThickness;
    return QPointF(travel.left() + kKnobThickness / 2 + fraction * span, size.height() / 2);
}

void VQSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool vertical = isVertical();
    const QRectF track = trackRect(size(), vertical);
    const double radius = kTrackThickness / 2;
    QPainterPath pill;
    pill.addRoundedRect(track, radius, radius);
    // The clip stays on for the rest of the painting, which is why the gradient can simply fill
    // the whole widget.
    painter.setClipPath(pill);
    if (background_) {
        painter.fillRect(track, *background_);
    }
    // Stops are spaced by the count less one, so a single colour would divide by zero and draws no
    // gradient. Three colours land at 0, 0.5 and 1.
    if (colors_.size() >= 2) {
        // The vertical gradient starts at the bottom, so the first colour lies at the minimum end
        // in both directions.
        QLinearGradient gradient = vertical ? QLinearGradient(0, height(), 0, 0) : QLinearGradient(0, 0, width(), 0);
        for (std::size_t index = 0; index < colors_.size(); ++index) {
            gradient.setColorAt(static_cast<double>(index) / static_cast<double>(colors_.size() - 1), colors_[index]);
        }
        painter.fillRect(rect(), gradient);
    }
    // The inner shadow: a dark rim along the inside of the pill, fading inward
    // over the 2-pixel blur.
    for (int step = 0; step < 3; ++step) {
        const double inset = 0.5 + step;
        // The rings' alpha falls from 64 to 32 to 21 as they move inward.
        painter.setPen(QPen(QColor(0, 0, 0, 64 / (step + 1)), 1));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = track.adjusted(inset, inset, -inset, -inset);
        painter.drawRoundedRect(ring, radius - inset, radius - inset);
    }
    // The knob: a white ring over a faint shadow one pixel below.
    const QPointF centre = knobCenter(size(), vertical, value_, minValue_, maxValue_);
    const double knob = kKnobDiameter / 2;
    painter.setPen(QPen(QColor(0, 0, 0, 51), 2));
    // The brush is still off from the rings above, so the track's colour shows through the knob.
    painter.drawEllipse(centre + QPointF(0, 1), knob, knob);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(centre, knob, knob);
}

void VQSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        moveTo(event->position());
    }
}

void VQSlider::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own; the held buttons tell a drag from a hover.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        moveTo(event->position());
    }
}

// The inverse of knobCenter(). At width 124 a press at x 62 gives an offset of 59 over a span of
// 118, so 0.5. Points beyond the ends clamp to the ends, and moved() is sent even if the value
// stayed the same.
void VQSlider::moveTo(QPointF point) {
    const bool vertical = isVertical();
    const QRectF travel = knobTrackRect(size(), vertical);
    const double span = (vertical ? travel.height() : travel.width()) - kKnobThickness;
    const double offset =
        vertical ? travel.bottom() - kKnobThickness / 2 - point.y() : point.x() - travel.left() - kKnobThickness / 2;
    const double fraction = span > 0 ? std::clamp(offset / span, 0.0, 1.0) : 0;
    setValue(minValue_ + fraction * (maxValue_ - minValue_));
    emit moved();
}

}  // namespace plimo::app
