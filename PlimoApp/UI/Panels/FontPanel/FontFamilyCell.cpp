/*
 * Paints the row itself with the shared list-cell helpers instead of child widgets, and turns a
 * left click into a call of `opened`. Changes of title or highlight only request a repaint;
 * paint() then works out text and line from the current state.
 */
#include "PlimoApp/UI/Panels/FontPanel/FontFamilyCell.hpp"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "PlimoApp/PUIKit/ListCell.hpp"

namespace plimo::app {

FontFamilyCell::FontFamilyCell(QObject* parent) : CollectionCell(parent) {}

void FontFamilyCell::setTitle(const QString& title) {
    title_ = title;
    setNeedsDisplay();
}

void FontFamilyCell::prepareForReuse() {
    CollectionCell::prepareForReuse();
    // Drops the handler, so a recycled cell can't open the family it showed before.
    opened = nullptr;
    title_.clear();
}

void FontFamilyCell::setHighlighted(bool highlighted, bool animated) {
    CollectionCell::setHighlighted(highlighted, animated);
    setNeedsDisplay();
}

void FontFamilyCell::paint(QPainter& painter) {
    const QRect cell = bounds();
    if (isHighlighted()) {
        painter.fillRect(cell, QColor::fromRgbF(0.98F, 0.98F, 0.98F));
    }
    const CellText look = ListCell::titleText(ListCell::Style::basic);
    const int titleWidth = QFontMetrics(look.font).horizontalAdvance(title_);
    const CellLayout layout = ListCell::layout(ListCell::Style::basic, cell, kInset, QSizeF(), titleWidth, 0);
    drawCellText(painter, layout.title, title_, look);
    if (!isHighlighted()) {
        // QRect::bottom() is one less than the real edge: a row from 0 with height 40 gives 39,
        // hence the + 1.
        if (const std::optional<QLineF> line =
                separatorLine(SeparatorStyle{}, QRectF(cell), layout.title.left(), cell.bottom() + 1)) {
            painter.setPen(QPen(QColor(0, 0, 0, 13), 2));
            painter.drawLine(*line);
        }
    }
}

bool FontFamilyCell::mousePress(QMouseEvent* event, const QPoint&) { return event->button() == Qt::LeftButton; }

bool FontFamilyCell::mouseRelease(QMouseEvent* event, const QPoint& at) {
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    // A left release off the row, or without a handler, opens nothing but still counts as handled.
    if (bounds().contains(at) && opened) {
        // The handler may reload the list, which recycles this cell.
        const std::function<void()> open = opened;
        // Runs the copy, since prepareForReuse() empties `opened` and would destroy the handler
        // during its own call.
        open();
    }
    return true;
}

}  // namespace plimo::app
