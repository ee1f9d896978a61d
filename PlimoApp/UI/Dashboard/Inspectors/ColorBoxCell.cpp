/*
 * Paints one colour as a rounded box and places an edit button over its right end. The `Color`
 * overload of configure converts and hands on to the QColor one, which stores the fill, derives
 * the button's colours from it and asks for a repaint; drawSwatch then reads the stored fill.
 * Layout and painting run as callbacks that the constructor sets on the cell's view.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/ColorBoxCell.hpp"

#include <QPainter>
#include <QPainterPath>

#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/ColorPicker/TransparencyPattern.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

ColorBoxCell::ColorBoxCell(QObject* parent) : CollectionWidgetCell(parent), editButton_(new VQButton(cellView())) {
    cellView()->setObjectName(QStringLiteral("colorBoxCell"));
    editButton_->setObjectName(QStringLiteral("colorEditButton"));
    editButton_->setTitle(QStringLiteral("Edit"));
    editButton_->setCornerRadius(2);
    editButton_->resize(48, kButtonHeight);
    connect(editButton_, &QAbstractButton::clicked, this, [this] {
        if (ColorBoxCellDelegate* delegate = delegate_.get()) {
            delegate->colorBoxCellDidSelectEdit(*this);
        }
    });
    cellView()->layout = [this] { layoutCell(); };
    cellView()->draw = [this](QPainter& painter) { drawSwatch(painter); };
    // Gives the swatch and the tint valid colours from the start: a default QColor is invalid.
    configure(QColor(Qt::white));
}

void ColorBoxCell::configure(const Color& color) { configure(toQColor(color.color())); }

void ColorBoxCell::configure(const QColor& color) {
    swatch_ = color;
    // The button and its contrast use the colour without its alpha. Red at alpha 0.5 gives a
    // half-clear swatch but a solid red button.
    QColor opaque = color;
    opaque.setAlphaF(1);
    tint_ = contrastingTextColor(opaque);
    editButton_->setBackgroundColor(opaque);
    editButton_->setTitleColor(tint_);
    editButton_->setImageTint(tint_);
    cellView()->update();
}

void ColorBoxCell::layoutCell() {
    const QRect all = cellView()->rect();
    // The button ends 6 pixels inside the box. In a cell 200 wide and 48 high it sits at x = 200 -
    // 12 - 48 - 6 = 134 and y = 12.
    editButton_->move(all.width() - kSideInset - editButton_->width() - 6, (all.height() - kButtonHeight) / 2);
}

void ColorBoxCell::drawSwatch(QPainter& painter) {
    const QRectF box = QRectF(cellView()->rect()).adjusted(kSideInset, 0, -kSideInset, 0);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 3, 3);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pattern must go first: the swatch colour is blended over it, and an opaque one covers
    // it.
    painter.fillPath(rounded, transparencyBackground());
    painter.fillPath(rounded, swatch_);
    painter.setPen(QPen(cellWhite(0.9), 1));
    painter.drawPath(rounded);
}

}  // namespace plimo::app
