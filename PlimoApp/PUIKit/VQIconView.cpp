/*
 * Paints the base view and then the icon layer over it, repaints whenever the layer reports a
 * change, and gives the layer the whole bounds on each resize.
 */
#include "PlimoApp/PUIKit/VQIconView.hpp"

#include <QPainter>

namespace plimo::app {

VQIconView::VQIconView(QWidget* parent) : VQView(parent), iconLayer_(new VQIconLayer(this)) {
    connect(iconLayer_, &VQIconLayer::changed, this, qOverload<>(&QWidget::update));
}

void VQIconView::paintEvent(QPaintEvent* event) {
    VQView::paintEvent(event);
    QPainter painter(this);
    iconLayer_->paint(painter);
}

void VQIconView::resizeEvent(QResizeEvent* event) {
    VQView::resizeEvent(event);
    iconLayer_->setFrame(QRectF(rect()));
}

}  // namespace plimo::app
