/*
 * Tracks the pointer and a lasting highlight for a push button, and draws the button itself while
 * custom_ is on. The event handlers run the base class first, then update hovered_ or highlighted_
 * and ask for a repaint. paintEvent() turns these flags and the enabled state into a wash and an
 * opacity.
 */
#include "SKPlimoPlugin/UIElements/SKPToolbarButton.hpp"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace skp {

SKPToolbarButton::SKPToolbarButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFocusPolicy(Qt::NoFocus);
}

void SKPToolbarButton::setCustom(bool on) {
    custom_ = on;
    setAttribute(Qt::WA_Hover, on);
    setFlat(on);
    update();
}

void SKPToolbarButton::setHighlighted(bool on) {
    // While keepHighlighted_ is on the result is true whatever is passed; clearing the highlight
    // takes setKeepHighlighted(false) first.
    highlighted_ = on || keepHighlighted_;
    update();
}

void SKPToolbarButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    if (custom_ && !hovered_) {
        hovered_ = true;
        update();
    }
}

void SKPToolbarButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    if (custom_ && hovered_) {
        // A button kept highlighted keeps its wash too.
        hovered_ = keepHighlighted_;
        update();
    }
}

void SKPToolbarButton::mouseReleaseEvent(QMouseEvent* event) {
    QPushButton::mouseReleaseEvent(event);
    if (keepHighlighted_ && !highlighted_) {
        setHighlighted(true);
    }
}

void SKPToolbarButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && custom_) {
        update();
    }
}

void SKPToolbarButton::paintEvent(QPaintEvent* event) {
    if (!custom_) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shownOpacity());
    // One fill serves both states, so a button both hovered and highlighted gets no darker than
    // with either alone.
    if (showsHoverWash() || highlighted_) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(shape, QColor(0, 0, 0, 26));
    }
    // Icon, then title, centred together; no pressed shading.
    const QSize iconArea = icon().isNull() ? QSize() : iconSize();
    const int gap = !icon().isNull() && !text().isEmpty() ? 4 : 0;
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    // In a width of 100, a 16 wide icon and 40 wide text start at (100 - 16 - 4 - 40) / 2 = 20;
    // the text then goes to 20 + 16 + 4 = 40.
    int x = (width() - iconArea.width() - gap - textWidth) / 2;
    if (!icon().isNull()) {
        icon().paint(&painter, QRect(QPoint(x, (height() - iconArea.height()) / 2), iconArea));
        x += iconArea.width() + gap;
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(QRect(x, 0, textWidth, height()), Qt::AlignCenter, text());
    }
}

}  // namespace skp
