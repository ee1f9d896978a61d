/*
 * Draws a scroll bar as nothing but a translucent rounded handle, leaving scrolling and dragging
 * to QScrollBar. A helper works out the room left for scrolled content.
 */
#include "PlimoApp/Extensions/TransparentScroller.hpp"

#include <QPainter>
#include <QStyleOptionSlider>

namespace plimo::app {

TransparentScroller::TransparentScroller(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    // Qt then paints what lies behind before each repaint; otherwise the unpainted track could
    // keep old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TransparentScroller::paintEvent(QPaintEvent*) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF knob = QRectF(handle).adjusted(2, 2, -2, -2);
    // Half the shorter side gives round ends: a handle 12 wide becomes a knob 8 wide with radius
    // 4.
    const double radius = std::min(knob.width(), knob.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(knob, radius, radius);
}

// Not clamped: the result is negative when insets and leading view exceed the bounds.
QSize insetContentSize(const QSize& bounds, const QMargins& contentInsets, int leadingViewHeight) {
    return {bounds.width() - contentInsets.left() - contentInsets.right(),
            bounds.height() - contentInsets.top() - contentInsets.bottom() - leadingViewHeight};
}

}  // namespace plimo::app
