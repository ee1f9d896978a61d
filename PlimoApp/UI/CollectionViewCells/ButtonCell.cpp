/*
 * Paints a rounded button and its centred label straight into a collection cell, with no child
 * widget. The setters and the highlight handler store their value and ask for a redraw, and
 * paint() does the drawing. It asks shape() for the outline or fill at each redraw, but takes the
 * label's colour from a stored field that updateTextColor() refreshes.
 */
#include "PlimoApp/UI/CollectionViewCells/ButtonCell.hpp"

#include <QPainter>
#include <QPainterPath>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

namespace {
constexpr double kButtonCellRadius = 3;
}  // namespace

ButtonCell::ButtonCell(QObject* parent) : CollectionCell(parent), textColor_(style::accentColor()) {}

void ButtonCell::setText(const QString& text) {
    text_ = text;
    setNeedsDisplay();
}

void ButtonCell::setStyle(PMButtonStyle style) {
    style_ = style;
    setNeedsDisplay();
}

ButtonCell::Shape ButtonCell::shape(PMButtonStyle style, bool highlighted) {
    switch (style) {
    case PMButtonStyle::primary:
    case PMButtonStyle::secondary: return {highlighted, style::accentColor()};
    case PMButtonStyle::cancel: return {highlighted, style::lightTextColor()};
    // Filled in both states, so the highlight shows in the label alone, which goes from the medium
    // text colour to the accent.
    case PMButtonStyle::subtle: return {true, style::fillColor()};
    }
    // Reached only by a value outside the four enumerators; it looks like an unlit primary button.
    return {false, style::accentColor()};
}

QColor ButtonCell::labelColor(PMButtonStyle style, bool highlighted) {
    switch (style) {
    case PMButtonStyle::primary:
    case PMButtonStyle::secondary: return highlighted ? QColor(Qt::white) : style::accentColor();
    case PMButtonStyle::cancel: return highlighted ? QColor(Qt::white) : style::mediumTextColor();
    case PMButtonStyle::subtle: return highlighted ? style::accentColor() : style::mediumTextColor();
    }
    return style::accentColor();
}

void ButtonCell::updateTextColor() { textColor_ = labelColor(style_, isHighlighted()); }

void ButtonCell::setHighlighted(bool highlighted, bool animated) {
    // The base call comes first because updateTextColor() reads isHighlighted().
    CollectionCell::setHighlighted(highlighted, animated);
    updateTextColor();
    setNeedsDisplay();
}

void ButtonCell::applyLayoutAttributes(const QRect& frame, bool animated) {
    CollectionCell::applyLayoutAttributes(frame, animated);
    setNeedsDisplay();
}

void ButtonCell::paint(QPainter& painter) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const Shape look = shape(style_, isHighlighted());
    QPainterPath path;
    // The outline's pen is 1 wide and centred on the path, so the half-point inset keeps the whole
    // stroke inside the bounds.
    path.addRoundedRect(QRectF(bounds()).adjusted(0.5, 0.5, -0.5, -0.5), kButtonCellRadius, kButtonCellRadius);
    if (look.filled) {
        painter.fillPath(path, look.color);
    } else {
        painter.setPen(QPen(look.color, 1));
        painter.drawPath(path);
    }
    // Drops the antialiasing hint and the outline's pen before the label is drawn.
    painter.restore();
    painter.setPen(textColor_);
    painter.setFont(systemFont(12));
    painter.drawText(QRectF(bounds()).adjusted(kLabelInset, 0, -kLabelInset, 0), Qt::AlignCenter, text_);
}

}  // namespace plimo::app
