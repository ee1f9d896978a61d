/*
 * Paints a still picture of a view over the view itself, enlarged about its centre with a shadow
 * behind it. The constructor takes the grab and places the overlay, and each setter then stores
 * its value and asks for a repaint, so an animation only has to drive the two properties.
 */
#include "PlimoApp/Extensions/PopOverlay.hpp"

#include <QPainter>
#include <QPainterPath>

namespace plimo::app {

namespace {
constexpr int kMargin = 24;  // room for a 1.1 scale of small views and the shadow
}  // namespace

PopOverlay::PopOverlay(QWidget* view) : QWidget(view->parentWidget()), grab_(view->grab()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Scaling by 1.1 about the centre adds 5% of the length per side; 6% plus 12 covers that: a
    // 400-pixel view gets 24 + 12 = 36, a 100-pixel one the minimum 24.
    const int margin = std::max(kMargin, static_cast<int>(std::max(view->width(), view->height()) * 0.06) + 12);
    setGeometry(view->geometry().adjusted(-margin, -margin, margin, margin));
    viewRect_ = QRectF(margin, margin, view->width(), view->height());
    show();
    raise();
}

void PopOverlay::setScale(double scale) {
    scale_ = scale;
    update();
}

void PopOverlay::setShadowRadius(double radius) {
    shadowRadius_ = radius;
    update();
}

void PopOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = viewRect_.center();
    painter.translate(centre);
    painter.scale(scale_, scale_);
    painter.translate(-centre);
    // A soft shadow: rings that fade outwards, at half opacity in all.
    const int rings = static_cast<int>(std::ceil(shadowRadius_));
    // The rings overlap, so the shadow is darkest near the view.
    for (int ring = rings; ring > 0; --ring) {
        QPainterPath path;
        path.addRoundedRect(viewRect_.adjusted(-ring, -ring + 1, ring, ring + 1), ring, ring);
        painter.fillPath(path, QColor(0, 0, 0, static_cast<int>(128.0 / (rings + 1) / 2)));
    }
    painter.drawPixmap(viewRect_.topLeft(), grab_);
}

}  // namespace plimo::app
