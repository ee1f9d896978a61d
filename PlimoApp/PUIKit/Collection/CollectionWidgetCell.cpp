#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"

#include <QPainter>

namespace plimo::app {

CellView::CellView(QWidget* parent) : QWidget(parent) {}

void CellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (layout) {
        layout();
    }
}

void CellView::paintEvent(QPaintEvent*) {
    if (draw) {
        QPainter painter(this);
        draw(painter);
    }
}

CollectionWidgetCell::CollectionWidgetCell(QObject* parent) : CollectionCell(parent), view_(new CellView) {}

CollectionWidgetCell::~CollectionWidgetCell() { delete view_.data(); }

}  // namespace plimo::app
