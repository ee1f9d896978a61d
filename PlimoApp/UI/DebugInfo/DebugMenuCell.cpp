/*
 * Paints a flat red button without help from the widget style: enter and leave events keep a hover
 * flag, and that flag together with the button's pressed state picks the fill at each repaint.
 */
#include "PlimoApp/UI/DebugInfo/DebugMenuCell.hpp"

#include <QPainter>

namespace plimo::app {

DebugMenuCell::DebugMenuCell(QWidget* parent) : QAbstractButton(parent) {
    setFixedHeight(kHeight);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);
}

bool DebugMenuCell::isHighlighted() const { return isDown() || hovered_; }

QColor DebugMenuCell::backgroundColor() const { return isHighlighted() ? QColor(207, 74, 74) : QColor(255, 97, 97); }

void DebugMenuCell::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DebugMenuCell::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DebugMenuCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    painter.setPen(Qt::white);
    // At the hinted width of 220 this leaves 204 pixels for the title, and a longer title is cut
    // with an ellipsis.
    const QRect text = rect().adjusted(8, 0, -8, 0);
    painter.drawText(text, Qt::AlignCenter, fontMetrics().elidedText(this->text(), Qt::ElideRight, text.width()));
}

}  // namespace plimo::app
