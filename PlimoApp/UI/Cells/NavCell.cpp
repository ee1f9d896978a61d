/*
 * Paints a navigator row as an icon with a caption and gives the row its height. paint() takes the
 * geometry from layout() and the colours from iconColor() and captionColor(), which are static and
 * so can be asked without a delegate object.
 */
#include "PlimoApp/UI/Cells/NavCell.hpp"

#include <QPainter>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageTint.hpp"
#include "PlimoApp/PUIKit/PaintRatio.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {

NavCell::NavCell(QObject* parent) : QStyledItemDelegate(parent) {}

NavCell::Layout NavCell::layout(const QRect& cell) {
    // The block holds the icon (3 below its top) and the caption, which rises 2
    // into the icon's bottom; the block sits centred in the row.
    const int blockHeight = 3 + kIconSide - 2 + kCaptionHeight;
    // The block is 3 + 40 - 2 + 12 = 53 high. In a row 60 high that starts at 0, top is 3, the
    // icon begins at 6 and the caption at 44.
    const int top = cell.top() + (cell.height() - blockHeight) / 2;
    const QRect icon(cell.left() + (cell.width() - kIconSide) / 2, top + 3, kIconSide, kIconSide);
    // QRect::bottom() is the last row inside the icon, so + 1 gives its true edge before the
    // overlap of 2 is taken off.
    const QRect caption(cell.left() + 4, icon.bottom() + 1 - 2, std::max(0, cell.width() - 8), kCaptionHeight);
    return {icon, caption};
}

QColor NavCell::iconColor(bool highlighted) {
    return highlighted ? ThemeManager::shared().current()->primaryColor() : style::iconColor();
}

QColor NavCell::captionColor(bool highlighted) {
    return highlighted ? ThemeManager::shared().current()->primaryColor() : style::mediumTextColor();
}

void NavCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool highlighted = option.state.testFlag(QStyle::State_MouseOver);
    const Layout parts = layout(option.rect);
    const double ratio = paintRatio(*painter);
    const QImage icon = iconImage(index.data(iconNameRole).toString(), parts.icon.size(), ratio);
    // The painter belongs to the view, so the font, pen and render hint set here must be undone by
    // restore().
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Without an icon image the row still shows its caption.
    if (!icon.isNull()) {
        painter->drawImage(parts.icon, tinted(icon, iconColor(highlighted)));
    }
    QFont font = option.font;
    font.setPixelSize(9);
    painter->setFont(font);
    painter->setPen(captionColor(highlighted));
    // Measured with the painter's font, so this must follow setFont().
    const QString caption = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                              parts.caption.width());
    painter->drawText(parts.caption, Qt::AlignHCenter | Qt::AlignBottom, caption);
    painter->restore();
}

QSize NavCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), 60};
}

}  // namespace plimo::app
