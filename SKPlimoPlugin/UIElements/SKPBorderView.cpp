/*
 * Turns four side flags, an inset and a line width into line segments and strokes them over an
 * optional background. The setters only store a value and schedule a repaint; borderLines() works
 * out the geometry from the current size, and paintEvent() draws what it returns.
 */
#include "SKPlimoPlugin/UIElements/SKPBorderView.hpp"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>

namespace skp {

SKPBorderView::SKPBorderView(QWidget* parent) : QWidget(parent) {}

void SKPBorderView::setLeftBorder(bool on) {
    left_ = on;
    update();
}
void SKPBorderView::setRightBorder(bool on) {
    right_ = on;
    update();
}
void SKPBorderView::setTopBorder(bool on) {
    top_ = on;
    update();
}
void SKPBorderView::setBottomBorder(bool on) {
    bottom_ = on;
    update();
}
void SKPBorderView::setBorderColor(std::optional<QColor> color) {
    borderColor_ = std::move(color);
    update();
}
void SKPBorderView::setBackgroundColor(std::optional<QColor> color) {
    backgroundColor_ = std::move(color);
    update();
}
void SKPBorderView::setInset(double inset) {
    inset_ = inset;
    update();
}
void SKPBorderView::setBorderWidth(double width) {
    borderWidth_ = width;
    update();
}

std::vector<QLineF> SKPBorderView::borderLines() const {
    std::vector<QLineF> lines;
    if (!borderColor_) {
        return lines;
    }
    // Lines are centred on their offset, so half the width keeps them inside.
    const double half = lineWidth() / 2;
    const double width = this->width();
    const double height = this->height();
    if (left_) {
        lines.emplace_back(half, inset_, half, height - inset_);
    }
    if (right_) {
        lines.emplace_back(width - half, inset_, width - half, height - inset_);
    }
    if (top_) {
        lines.emplace_back(inset_, half, width - inset_, half);
    }
    if (bottom_) {
        lines.emplace_back(inset_, height - half, width - inset_, height - half);
    }
    return lines;
}

void SKPBorderView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (backgroundColor_) {
        painter.fillRect(event->rect(), *backgroundColor_);
    }
    const std::vector<QLineF> lines = borderLines();
    // An unset colour also gives no lines, so borderColor_ holds a value below.
    if (lines.empty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps end at the inset; QPen's default square caps would reach half a line width
    // further.
    painter.setPen(QPen(*borderColor_, lineWidth(), Qt::SolidLine, Qt::FlatCap));
    for (const QLineF& line : lines) {
        painter.drawLine(line);
    }
}

}  // namespace skp
