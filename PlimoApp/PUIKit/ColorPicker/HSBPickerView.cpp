/*
 * Paints a saturation and brightness square for one hue by laying two gradients over each other
 * inside a rounded clip; setting the hue requests a repaint.
 */
#include "PlimoApp/PUIKit/ColorPicker/HSBPickerView.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace plimo::app {

HSBPickerView::HSBPickerView(QWidget* parent) : VQView(parent) {}

void HSBPickerView::setHue(double hue) {
    // Clamped because QColor::fromHsvF() accepts a hue only from 0 to 1; 0.5 gives cyan at the
    // right edge.
    hue_ = std::clamp(hue, 0.0, 1.0);
    update();
}

void HSBPickerView::paintEvent(QPaintEvent* event) {
    VQView::paintEvent(event);
    if (rect().isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 3, 3);
    painter.setClipPath(outline);
    QLinearGradient saturation(0, 0, width(), 0);
    saturation.setColorAt(0, Qt::white);
    saturation.setColorAt(1, QColor::fromHsvF(static_cast<float>(hue_), 1, 1));
    painter.fillRect(rect(), saturation);
    // Runs from the bottom up: opaque black fades to transparent, letting the saturation colours
    // through unchanged at the top.
    QLinearGradient brightness(0, height(), 0, 0);
    brightness.setColorAt(0, Qt::black);
    brightness.setColorAt(1, Qt::transparent);
    painter.fillRect(rect(), brightness);
    // Half of the line falls outside the clip, as a hairline inside the edge.
    painter.setPen(QPen(QColor(230, 230, 230), 1));
    painter.drawPath(outline);
}

}  // namespace plimo::app
