/*
 * Turns a computed text rectangle into QLineEdit text margins, so that Qt itself lays out the text
 * and caret there. The margins depend on the field's size and font, and are recomputed when either
 * changes.
 */
#include "PlimoApp/PUIKit/VQTextFieldCell.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>

namespace plimo::app {

QRectF adjustedTextFrame(const QRectF& frame, double fontHeight, const TextFrameOptions& options) {
    const double dx = options.textInsets.x();
    double dy = options.textInsets.y();
    if (options.centerVertically) {
        const double h = std::ceil(fontHeight);
        // For a height of 30 and a font height of 16.3, h is 17 and dy is floor(6.5) = 6, leaving
        // a text height of 18.
        dy = std::floor((frame.height() - h) * 0.5);
    }
    const QRectF inset = frame.adjusted(dx, dy, -dx, -dy);
    return {options.textInsets.x(), inset.y() + options.verticalOffset, inset.width(), inset.height()};
}

VQTextFieldCell::VQTextFieldCell(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    updateMargins();
}

QRectF VQTextFieldCell::textFrame() const {
    const QFontMetricsF metrics(font());
    return adjustedTextFrame(QRectF(rect()), metrics.height(), options);
}

void VQTextFieldCell::resizeEvent(QResizeEvent* event) {
    updateMargins();
    QLineEdit::resizeEvent(event);
}

void VQTextFieldCell::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateMargins();
    }
}

void VQTextFieldCell::updateMargins() {
    const QRectF text = textFrame();
    const QRectF bounds(rect());
    // Each margin is the gap between the field's edge and the text rectangle, rounded to whole
    // pixels.
    setTextMargins(
        QMarginsF(text.left(), text.top(), bounds.right() - text.right(), bounds.bottom() - text.bottom()).toMargins());
}

VQSecureTextFieldCell::VQSecureTextFieldCell(QWidget* parent) : VQTextFieldCell(parent) {
    setEchoMode(QLineEdit::Password);
}

}  // namespace plimo::app
