/*
 * Draws one item's text in a grid cell. The cell holds its item weakly and reads the content anew
 * at each paint, so an item that has gone or become invalid leaves the cell blank. A change of
 * item shows because configure asks for a repaint.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/KitTextItemCell.hpp"

#include <QPainter>

#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

void KitTextItemCell::configure(const std::shared_ptr<Item>& item) {
    item_ = item;
    setNeedsDisplay();
}

void KitTextItemCell::prepareForReuse() {
    item_.reset();
    CollectionCell::prepareForReuse();
}

void KitTextItemCell::paint(QPainter& painter) {
    const std::shared_ptr<Item> item = item_.lock();
    if (!item || !item->isValid()) {
        return;
    }
    const bool heading = item->itemType() == ItemType::heading;
    if (isSelected()) {
        painter.fillRect(bounds(), style::fillColor());
    }
    QFont font;
    font.setPixelSize(heading ? 18 : 13);
    font.setBold(heading);
    painter.setFont(font);
    painter.setPen(heading ? style::darkTextColor() : style::mediumTextColor());
    // An item without content is drawn as an empty string.
    painter.drawText(bounds().adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     toQString(item->content().value_or(std::string())));
}

}  // namespace plimo::app
