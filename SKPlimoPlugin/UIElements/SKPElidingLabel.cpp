/*
 * Paints its text itself, shortened with an ellipsis to fit, and keeps the full text in the
 * tooltip.
 */
#include "SKPlimoPlugin/UIElements/SKPElidingLabel.hpp"

#include <QPainter>

namespace skp {

SKPElidingLabel::SKPElidingLabel(const QString& text, QWidget* parent) : QLabel(parent) { setText(text); }

void SKPElidingLabel::setText(const QString& text) {
    QLabel::setText(text);
    setToolTip(text);
}

// A minimum width of 1 lets layouts shrink the label below its text's width, which QLabel's own
// hint would prevent.
QSize SKPElidingLabel::minimumSizeHint() const { return {1, QLabel::minimumSizeHint().height()}; }

void SKPElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace skp
