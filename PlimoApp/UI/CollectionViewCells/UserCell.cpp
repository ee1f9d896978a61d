/*
 * Lays out a row with a round picture on the left and two text lines beside it, centred on the
 * row's height.
 */
#include "PlimoApp/UI/CollectionViewCells/UserCell.hpp"

#include <QLabel>

#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"

namespace plimo::app {

UserCell::UserCell(QObject* parent)
    : CollectionWidgetCell(parent),
      imageView_(new VQImageView(cellView())),
      titleLabel_(makeTextLabel(cellView(), 13, true, style::darkTextColor())),
      detailLabel_(makeTextLabel(cellView(), 11, false, style::mediumTextColor())) {
    // A radius of half the side makes the square a circle.
    imageView_->setCornerRadius(kImageSide / 2.0);
    cellView()->layout = [this] { layoutContent(); };
}

void UserCell::layoutContent() {
    const QRect bounds = cellView()->rect();
    imageView_->setGeometry(8, (bounds.height() - kImageSide) / 2, kImageSide, kImageSide);
    // The picture ends at 8 + 32 = 40, so the text starts at 50.
    const int left = imageView_->geometry().right() + 1 + 10;
    const int width = std::max(0, bounds.width() - left - 8);
    // The title ends at the middle, and the detail line starts one pixel below it.
    titleLabel_->setGeometry(left, bounds.height() / 2 - 17, width, 17);
    detailLabel_->setGeometry(left, bounds.height() / 2 + 1, width, 15);
}

}  // namespace plimo::app
