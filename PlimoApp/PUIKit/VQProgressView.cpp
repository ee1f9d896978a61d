/*
 * Paints the progress layer over the whole widget and lets mouse events through to whatever lies
 * beneath.
 */
#include "PlimoApp/PUIKit/VQProgressView.hpp"

#include <QPainter>

namespace plimo::app {

VQProgressView::VQProgressView(QWidget* parent) : QWidget(parent), layer_(new VQProgressLayer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VQProgressView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    layer_->paint(painter, QRectF(rect()));
}

}  // namespace plimo::app
