#include "PlimoApp/UI/CollectionViewCells/UserCell.hpp"

#include <QLabel>

#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"

namespace plimo::app {

namespace {

QLabel* makeUserCellLabel(QWidget* parent, int pixelSize, bool bold, const QColor& colour) {
    auto* label = new QLabel(parent);
    QFont font = style::defaultFont();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

}  // namespace

UserCell::UserCell(QObject* parent)
    : CollectionWidgetCell(parent),
      imageView_(new VQImageView(cellView())),
      titleLabel_(makeUserCellLabel(cellView(), 13, true, style::darkTextColor())),
      detailLabel_(makeUserCellLabel(cellView(), 11, false, style::mediumTextColor())) {
    imageView_->setCornerRadius(kImageSide / 2.0);
    cellView()->layout = [this] { layoutContent(); };
}

void UserCell::layoutContent() {
    const QRect bounds = cellView()->rect();
    imageView_->setGeometry(8, (bounds.height() - kImageSide) / 2, kImageSide, kImageSide);
    const int left = imageView_->geometry().right() + 1 + 10;
    const int width = std::max(0, bounds.width() - left - 8);
    titleLabel_->setGeometry(left, bounds.height() / 2 - 17, width, 17);
    detailLabel_->setGeometry(left, bounds.height() / 2 + 1, width, 15);
}

}  // namespace plimo::app
