/*
 * Paints one path with optional fill and stroke. A new path is either stored at once or handed to
 * the animation engine, which drives the `path` property, so each step goes through the plain
 * setter and schedules a repaint.
 */
#include "PlimoApp/PUIKit/ShapeView.hpp"

#include <QPainter>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"

namespace plimo::app {

ShapeView::ShapeView(QWidget* parent) : QWidget(parent) {}

void ShapeView::setPath(const QPainterPath& path) {
    path_ = path;
    update();
}

void ShapeView::setPath(const QPainterPath& path, bool animated, double duration) {
    if (!animated) {
        // Dropped first, since a running animation would go on writing its shapes over the path
        // set here.
        AnimationEngine::shared().remove(this, QStringLiteral("animatePath"));
        setPath(path);
        return;
    }
    AnimationEngine::shared().add(
        this, QStringLiteral("animatePath"), "path",
        std::make_unique<BasicAnimation>(QVariant::fromValue(path_), QVariant::fromValue(path), duration));
}

void ShapeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A default QColor is invalid, so the view draws nothing until its owner sets a colour.
    if (fillColor.isValid()) {
        painter.fillPath(path_, fillColor);
    }
    if (strokeColor.isValid() && lineWidth > 0) {
        painter.strokePath(path_, QPen(strokeColor, lineWidth));
    }
}

}  // namespace plimo::app
