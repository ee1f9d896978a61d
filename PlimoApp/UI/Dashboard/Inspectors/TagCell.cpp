/*
 * Builds a row with a text label and two icon buttons, and passes their clicks to a delegate held
 * weakly. The constructor wires the clicks and hands layoutCell to the cell view as its layout
 * function. Each click passes the cell itself, so the delegate can tell which row was meant.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/TagCell.hpp"

#include <QLabel>
#include <algorithm>

#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

TagCell::TagCell(QObject* parent)
    : CollectionWidgetCell(parent),
      label_(new QLabel(cellView())),
      secondaryButton_(new VQIconButton(cellView())),
      button_(new VQIconButton(cellView())) {
    cellView()->setObjectName(QStringLiteral("tagCell"));
    QFont font = label_->font();
    font.setPixelSize(13);
    label_->setFont(font);
    // Tags are free text: with plain text set, one such as "<b>x</b>" shows as typed and is not
    // rendered as markup.
    label_->setTextFormat(Qt::PlainText);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, cellWhite(0.16));
    label_->setPalette(palette);
    button_->setIcon(VQIconType::close, false);
    button_->setToolTip(QStringLiteral("Remove Tag"));
    button_->setObjectName(QStringLiteral("removeTagButton"));
    secondaryButton_->setIcon(VQIconType::angleUp, false);
    secondaryButton_->setToolTip(QStringLiteral("Add to all"));
    secondaryButton_->setBarWidth(1);
    for (VQIconButton* each : {button_, secondaryButton_}) {
        // The size is set once here; layoutCell only moves the buttons.
        each->resize(kButtonSize, kButtonSize);
    }
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (TagCellDelegate* delegate = delegate_.get()) {
            delegate->tagCellRemoveButtonSelected(*this);
        }
    });
    connect(secondaryButton_, &QAbstractButton::clicked, this, [this] {
        if (TagCellDelegate* delegate = delegate_.get()) {
            delegate->tagCellSecondaryButtonSelected(*this);
        }
    });
    cellView()->layout = [this] { layoutCell(); };
}

// Works from the right edge inwards. In a cell 200 wide the remove button starts at 172, the
// secondary one at 152, and the label gets 136 from x 12. Below a width of 64 the label is clamped
// to 0.
void TagCell::layoutCell() {
    const QRect all = cellView()->rect();
    const int y = (all.height() - kButtonSize) / 2;
    button_->move(all.width() - kSideInset - kButtonSize, y);
    secondaryButton_->move(button_->x() - 4 - kButtonSize, y);
    label_->setGeometry(kSideInset, 0, std::max(0, secondaryButton_->x() - 4 - kSideInset), all.height());
}

void TagCell::prepareForReuse() {
    CollectionWidgetCell::prepareForReuse();
    button_->setHovered(false);
    secondaryButton_->setHovered(false);
}

}  // namespace plimo::app
