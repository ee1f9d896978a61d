/*
 * Draws a list row straight from its current state and reports clicks on its icon. The lit look is
 * not stored: the fill, title colour and icon tint are each worked out from the selection, the
 * highlight and the optional colour at paint time. Setters therefore only record a value and ask
 * for a repaint.
 */
#include "PlimoApp/UI/CollectionViewCells/BasicCell.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

BasicCell::BasicCell(QObject* parent) : CollectionCell(parent), highlightedBackgroundColor_(style::accentColor()) {
    icon_.setType(VQIconType::none, false);
    icon_.setIconSize(QSizeF(12, 12));
}

void BasicCell::setTitle(const QString& title) {
    title_ = title;
    setNeedsDisplay();
}

void BasicCell::setAccessoryIcon(VQIconType type) {
    icon_.setType(type, false);
    setNeedsDisplay();
}

void BasicCell::setHighlightedBackgroundColor(std::optional<QColor> color) {
    highlightedBackgroundColor_ = std::move(color);
    setNeedsDisplay();
}

// Without a colour the row is never lit, which also keeps the text from turning white on an
// unfilled background.
bool BasicCell::isLit() const { return (isSelected() || isHighlighted()) && highlightedBackgroundColor_.has_value(); }

QColor BasicCell::titleColor() const { return isLit() ? QColor(Qt::white) : style::mediumTextColor(); }

QColor BasicCell::accessoryTint() const { return isLit() ? QColor(Qt::white) : style::iconColor(); }

QRect BasicCell::accessoryRect() const {
    const QRect bounds = this->bounds();
    // A row 200 wide and 44 high puts the icon's square at x = 158, y = 7.
    return {bounds.width() - kInset - kAccessorySide, (bounds.height() - kAccessorySide) / 2, kAccessorySide,
            kAccessorySide};
}

void BasicCell::setSelected(bool selected, bool animated) {
    // The base class goes first, so the repaint sees the new selection.
    CollectionCell::setSelected(selected, animated);
    setNeedsDisplay();
}

void BasicCell::setHighlighted(bool highlighted, bool animated) {
    CollectionCell::setHighlighted(highlighted, animated);
    setNeedsDisplay();
}

void BasicCell::paint(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (isLit()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(bounds()), style::defaultCornerRadius, style::defaultCornerRadius);
        painter.fillPath(path, *highlightedBackgroundColor_);
    }
    const QRect accessory = accessoryRect();
    painter.setPen(titleColor());
    painter.setFont(systemFont(13));
    // The title stops where the icon's square begins, even when no icon is set; the clamp keeps
    // the width from going negative in a very narrow row.
    painter.drawText(QRect(kInset, 0, std::max(0, accessory.left() - kInset), bounds().height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title_);
    if (icon_.type() != VQIconType::none) {
        // Tint and frame are set on every paint, so the icon follows resizing and lit changes
        // without separate updates.
        icon_.setTintColor(accessoryTint());
        icon_.setFrame(accessory);
        icon_.paint(painter);
    }
}

bool BasicCell::mouseRelease(QMouseEvent* event, const QPoint& at) {
    // The handler is tested because calling an empty std::function throws. A click is consumed
    // only when the handler runs; a row without an icon leaves its square inactive.
    if (event->button() == Qt::LeftButton && accessorySelected && icon_.type() != VQIconType::none &&
        accessoryRect().contains(at)) {
        accessorySelected(*this);
        return true;
    }
    return false;
}

}  // namespace plimo::app
