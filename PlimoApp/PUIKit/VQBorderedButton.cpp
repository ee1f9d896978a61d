/*
 * Reuses the base button's background and content drawing, but replaces its rounded border with
 * straight edges. The setters change one shared BorderEdges value and ask for a repaint, and
 * paintEvent() passes that value on whole.
 */
#include "PlimoApp/PUIKit/VQBorderedButton.hpp"

#include <QPaintEvent>
#include <QPainter>

namespace plimo::app {

VQBorderedButton::VQBorderedButton(QWidget* parent) : VQButton(parent) {}

void VQBorderedButton::setTopBorder(bool on) {
    edges_.top = on;
    update();
}

void VQBorderedButton::setBottomBorder(bool on) {
    edges_.bottom = on;
    update();
}

void VQBorderedButton::setLeftBorder(bool on) {
    edges_.left = on;
    update();
}

void VQBorderedButton::setRightBorder(bool on) {
    edges_.right = on;
    update();
}

void VQBorderedButton::setLeftInset(double inset) {
    edges_.leftInset = inset;
    update();
}

void VQBorderedButton::setRightInset(double inset) {
    edges_.rightInset = inset;
    update();
}

void VQBorderedButton::setTopInset(double inset) {
    edges_.topInset = inset;
    update();
}

void VQBorderedButton::setBottomInset(double inset) {
    edges_.bottomInset = inset;
    update();
}

void VQBorderedButton::paintEvent(QPaintEvent* event) {
    // The inherited drawing must stroke no rounded border: the width is 0 while it
    // runs and reads as before afterwards.
    const double width = borderWidth();
    setBorderWidth(0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter);
    // Fills the repainted rectangle with square corners, over the rounded background. It must come
    // before paintContent(), or it would cover the image and title.
    if (const OptionalColor background = backgroundColor()) {
        painter.fillRect(event->rect(), *background);
    }
    paintContent(painter);
    setBorderWidth(width);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Stroked last, so the edges lie over the background and content. It uses the saved width, not
    // the 0 set for the inherited drawing.
    strokeBorderEdges(painter, QSizeF(size()), edges_, width, borderColor());
}

}  // namespace plimo::app
