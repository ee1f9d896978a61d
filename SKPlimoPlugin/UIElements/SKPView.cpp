/*
 * Paints a rounded background and border, cuts the widget to the same corner radius with a mask,
 * and moves it inside its parent while it is dragged. A drag lives in dragOffset_: a left press
 * sets it, moves use it and a release clears it.
 */
#include "SKPlimoPlugin/UIElements/SKPView.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <algorithm>

namespace skp {

SKPView::SKPView(QWidget* parent) : QWidget(parent) {}

void SKPView::setBackgroundColor(std::optional<QColor> color) {
    backgroundColor_ = std::move(color);
    update();
}

void SKPView::setBorderColor(std::optional<QColor> color) {
    borderColor_ = std::move(color);
    update();
}

void SKPView::setBorderWidth(double width) {
    borderWidth_ = width;
    update();
}

void SKPView::setCornerRadius(int radius) {
    cornerRadius_ = radius;
    // The radius can change without a resize, so the mask is rebuilt here; the null event makes
    // resizeEvent() skip the base class.
    resizeEvent(nullptr);
    update();
}

void SKPView::resizeEvent(QResizeEvent* event) {
    // Clips the children to the rounded shape.
    if (cornerRadius_ > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
    if (event != nullptr) {
        QWidget::resizeEvent(event);
    }
}

void SKPView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the bounds, half its width in from the edge.
    const double inset = borderWidth_ / 2;
    QPainterPath path;
    // A border 2 wide gives an inset of 1, so the pen, 1 to each side of the path, just reaches
    // the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius_, cornerRadius_);
    if (backgroundColor_) {
        painter.fillPath(path, *backgroundColor_);
    }
    if (borderColor_ && borderWidth_ > 0) {
        painter.setPen(QPen(*borderColor_, borderWidth_));
        painter.drawPath(path);
    }
}

void SKPView::mousePressEvent(QMouseEvent* event) {
    if (movesWhenDragged_ && event->button() == Qt::LeftButton) {
        dragOffset_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SKPView::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && parentWidget() != nullptr) {
        // Keeps the pressed point under the pointer: a view at x 50, pressed at 10 and now
        // reporting 14, gets 50 + 14 - 10 = 54.
        const QPoint target = mapToParent(event->position().toPoint()) - *dragOffset_;
        const QRect bounds = parentWidget()->rect();
        // A 100 wide view in a 300 wide parent stays within 0 to 200. The inner max() pins a view
        // larger than its parent at 0, since std::clamp needs an upper bound not below the lower
        // one.
        move(std::clamp(target.x(), 0, std::max(0, bounds.width() - width())),
             std::clamp(target.y(), 0, std::max(0, bounds.height() - height())));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SKPView::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace skp
