/*
 * Paints one grid cell straight from the item behind its row, choosing between a line of text for
 * supporting items and a framed square with a name for the others. The item comes from the model
 * given to setContent, not from the index's data roles.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitItemDelegate.hpp"

#include <QPainter>

#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/FetchedResultsModel.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

void KitItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // content_ is a QPointer, so it reads as null once the model is destroyed and the cell stays
    // blank.
    const auto item = content_ ? std::static_pointer_cast<Item>(content_->object(index.row())) : nullptr;
    if (!item) {
        return;
    }
    painter->save();
    const QRect frame = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QFont font;
    if (isSupporting(item->itemType())) {
        const bool heading = item->itemType() == ItemType::heading;
        font.setPixelSize(heading ? 18 : 13);
        font.setBold(heading);
        painter->setFont(font);
        if (selected) {
            painter->fillRect(frame, style::fillColor());
        }
        painter->setPen(heading ? style::darkTextColor() : style::mediumTextColor());
        painter->drawText(frame.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          toQString(item->content().value_or(std::string())));
    } else {
        // The bottom 20 pixels are kept for the name. In a 100 by 120 cell at the origin the
        // square is 100 by 100 and its bottom() is 99, so the name's box starts at 101 and ends at
        // 118.
        const QRect square(frame.left(), frame.top(), frame.width(), std::max(0, frame.height() - 20));
        painter->fillRect(square, style::lightFillColor());
        painter->setPen(selected ? style::accentColor() : style::lineColor());
        // Drawn one pixel smaller because a one-pixel outline from drawRect extends one pixel past
        // the rectangle's width and height.
        painter->drawRect(square.adjusted(0, 0, -1, -1));
        font.setPixelSize(11);
        painter->setFont(font);
        painter->setPen(style::darkTextColor());
        painter->drawText(QRect(frame.left(), square.bottom() + 2, frame.width(), 18), Qt::AlignCenter,
                          painter->fontMetrics().elidedText(toQString(item->name()), Qt::ElideMiddle, frame.width()));
    }
    painter->restore();
}

}  // namespace plimo::app
