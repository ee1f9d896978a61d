/*
 * Paints a menu row: an optional image, a title and a right-aligned detail, all centred on the
 * row's middle. paint() measures the detail, layout() places it first and gives the title what is
 * left, and the shared frame and drawing helpers do the rest.
 */
#include "PlimoApp/PUIKit/MenuItemCell.hpp"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "PlimoApp/PUIKit/SectionListModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

MenuItemCell::MenuItemCell(QObject* parent) : RowCell(parent) {
    setSeparatorColor(style::fillColor());
    setSeparatorWidth(1);
    // RowCell leaves this colour unset; setting it is what makes a row darken slightly under the
    // pointer.
    setHighlightedBackgroundColor(QColor(0, 0, 0, 13));
}

CellText MenuItemCell::titleText() { return {style::defaultFont(), style::darkTextColor(), Qt::AlignLeft}; }

CellText MenuItemCell::detailText() { return {style::defaultFont(), style::mediumTextColor(), Qt::AlignRight}; }

// For a cell 200 wide at 0, a 16-pixel image, a right inset of 12 and a detail of 40, the title
// starts at 36, the detail at 148, and the title is 148 - 4 - 36 = 108 wide. Without an image the
// title moves back to 12.
CellLayout MenuItemCell::layout(const QRect& cell, bool hasImage, double imageSize, double rightInset,
                                int detailWidth) {
    const int centerY = cell.top() + cell.height() / 2;
    const int image = hasImage ? static_cast<int>(imageSize) : 0;
    CellLayout layout;
    layout.image = QRect(cell.left() + 12, centerY - image / 2, image, image);
    const int titleLeft = cell.left() + 12 + (hasImage ? image + 8 : 0);
    const int detailRight = cell.left() + cell.width() - static_cast<int>(rightInset);
    // One height serves both texts because titleText and detailText use the same font; giving them
    // different fonts would need a second height.
    const int titleHeight = QFontMetrics(titleText().font).height();
    layout.detail = QRect(detailRight - detailWidth, centerY - titleHeight / 2, detailWidth, titleHeight);
    layout.title =
        QRect(titleLeft, centerY - titleHeight / 2, std::max(0, layout.detail.left() - 4 - titleLeft), titleHeight);
    return layout;
}

void MenuItemCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (paintGapRow(*painter, option, index)) {
        return;
    }
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    const QString detail = index.data(SectionListModel::detailRole).toString();
    const CellText detailLook = detailText();
    // Measured in fractions and rounded up, with a pixel to spare: the painter's
    // device may lay the text out a little wider than the integer metrics say.
    const int detailWidth =
        detail.isEmpty() ? 0
                         : static_cast<int>(std::ceil(QFontMetricsF(detailLook.font).horizontalAdvance(detail))) + 1;
    // An empty detail has width 0, so its rectangle is empty and nothing is drawn there.
    const CellLayout parts = layout(option.rect, !image.isNull(), imageSize_, rightInset_, detailWidth);
    paintFrame(*painter, option, index, parts.title.left());
    drawCellImage(*painter, parts.image, image);
    drawCellText(*painter, parts.title, index.data(Qt::DisplayRole).toString(), titleText());
    drawCellText(*painter, parts.detail, detail, detailLook);
}

}  // namespace plimo::app
