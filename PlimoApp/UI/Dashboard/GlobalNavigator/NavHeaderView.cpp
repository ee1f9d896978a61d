#include "PlimoApp/UI/Dashboard/GlobalNavigator/NavHeaderView.hpp"

#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace plimo::app {

NavHeaderView::NavHeaderView(QWidget* parent) : QWidget(parent), titleLabel_(new QLabel(this)) {
    // Only the line shows; the title is kept for a header that names its section.
    titleLabel_->hide();
}

void NavHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    titleLabel_->setGeometry(6, height() - 15, std::max(0, width() - 12), 15);
}

void NavHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(QColor::fromRgbF(0.9F, 0.9F, 0.9F), 2));
    const double y = height() * 0.5;
    painter.drawLine(QPointF(8, y), QPointF(width() - 8, y));
}

}  // namespace plimo::app
