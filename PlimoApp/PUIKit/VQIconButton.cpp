/*
 * Lays a vector icon over the painted button. The layer is no widget, so its changed() signal
 * schedules the repaint, each resize hands it the new bounds, and painting runs the button first
 * and the icon after it.
 */
#include "PlimoApp/PUIKit/VQIconButton.hpp"

#include <QPainter>

namespace plimo::app {

VQIconButton::VQIconButton(QWidget* parent) : VQButton(parent), iconLayer_(new VQIconLayer(this)) {
    connect(iconLayer_, &VQIconLayer::changed, this, qOverload<>(&QWidget::update));
}

void VQIconButton::setIcon(VQIconType type, bool animated) {
    setEnabled(!(autoDisable_ && type == VQIconType::none));
    iconLayer_->setType(type, animated);
}

void VQIconButton::showImage(const QImage& image) {
    setImage(image);
    setIcon(VQIconType::none, false);
}

void VQIconButton::setHovered(bool hovered) {
    // Goes first, because updateIconColor() reads hovered(); on leaving, that brings the bars back
    // to the layer's own tint.
    VQButton::setHovered(hovered);
    updateIconColor();
}

void VQIconButton::updateIconColor() {
    if (!highlightTintColor_) {
        return;
    }
    const QColor colour = hovered() ? *highlightTintColor_ : iconLayer_->tintColor();
    iconLayer_->setStrokeColor(colour, fadeDuration());
}

void VQIconButton::paintEvent(QPaintEvent* event) {
    VQButton::paintEvent(event);
    QPainter painter(this);
    iconLayer_->paint(painter);
}

void VQIconButton::resizeEvent(QResizeEvent* event) {
    VQButton::resizeEvent(event);
    iconLayer_->setFrame(QRectF(rect()));
}

}  // namespace plimo::app
