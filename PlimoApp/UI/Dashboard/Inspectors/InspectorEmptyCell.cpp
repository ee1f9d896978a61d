/*
 * Builds a cell that holds one centred label in a 12-pixel font and stretches it over the cell
 * through a layout callback.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorEmptyCell.hpp"

#include <QLabel>
#include <algorithm>

#include "PlimoApp/UI/CollectionViewCells/CellWhite.hpp"

namespace plimo::app {

InspectorEmptyCell::InspectorEmptyCell(QObject* parent)
    : CollectionWidgetCell(parent), detailLabel_(new QLabel(cellView())) {
    cellView()->setObjectName(QStringLiteral("inspectorEmptyCell"));
    QFont font = detailLabel_->font();
    font.setPixelSize(12);
    detailLabel_->setFont(font);
    QPalette palette = detailLabel_->palette();
    palette.setColor(QPalette::WindowText, cellWhite(0.6));
    detailLabel_->setPalette(palette);
    detailLabel_->setAlignment(Qt::AlignCenter);
    cellView()->layout = [this] {
        const QRect all = cellView()->rect();
        // The inset comes off both sides: a cell 200 wide gives a label of 176, one under 24 gives
        // 0.
        detailLabel_->setGeometry(kSideInset, 0, std::max(0, all.width() - 2 * kSideInset), all.height());
    };
}

}  // namespace plimo::app
