/*
 * Turns the step settings into lists of dots and connectors and paints from those lists alone.
 * layoutDots() rebuilds the geometry from the widget's current size and ends in updateDots(),
 * which applies the colours, outlines and scale for the current step. setCurrentStep() goes
 * straight to updateDots(), as the positions do not change.
 */
#include "PlimoApp/PUIKit/VQStepIndicator.hpp"

#include <QPainter>

namespace plimo::app {

VQStepIndicator::VQStepIndicator(QWidget* parent) : QWidget(parent) {}

void VQStepIndicator::setNumberOfSteps(int steps) {
    numberOfSteps_ = steps;
    layoutDots();
}

void VQStepIndicator::setCurrentStep(int step) {
    // updateDots() needs the old step to bring its dot back to normal size.
    const int previous = currentStep_;
    currentStep_ = step;
    updateDots(previous);
}

void VQStepIndicator::setDotStroke(double stroke) {
    dotStroke_ = stroke;
    layoutDots();
}

void VQStepIndicator::setCurrentDotScale(double scale) {
    currentDotScale_ = scale;
    layoutDots();
}

void VQStepIndicator::setDotSize(double size) {
    dotSize_ = size;
    layoutDots();
}

void VQStepIndicator::setLineWidth(double width) {
    lineWidth_ = width;
    layoutDots();
}

void VQStepIndicator::setShowConnectors(bool show) {
    showConnectors_ = show;
    layoutDots();
}

void VQStepIndicator::layoutDots() {
    dots_.clear();
    connectors_.clear();
    const double d = dotSize_;
    const double w = width();
    const double top = height() / 2.0 - d / 2;
    if (numberOfSteps_ == 1) {
        // One step: one dot in the middle (the spacing would divide by zero).
        dots_.push_back({QRectF(w / 2 - d / 2, top, d, d), {}, {}, 1});
    } else if (numberOfSteps_ > 1) {
        // Leaves half a dot free at each end: width 100, dot size 8 and 3 steps give (100 - 16) /
        // 2 = 42, so the dots start at 4, 46 and 88 and the last ends at 96. A current dot scaled
        // up to 2 still fits sideways.
        const double spacing = (w - 2 * d) / (numberOfSteps_ - 1);
        for (int i = 0; i < numberOfSteps_; ++i) {
            const QRectF frame(i * spacing + d / 2, top, d, d);
            if (showConnectors_ && i > 0) {
                // This reference points into dots_, so it must not be used after the push_back
                // below, which may move the elements.
                const QRectF& previous = dots_.back().frame;
                connectors_.push_back({QPointF(previous.right(), previous.center().y()),
                                       QPointF(frame.left(), frame.center().y()),
                                       currentStep_ >= i ? activeColor_ : inactiveColor_, true});
            }
            dots_.push_back({frame, {}, {}, 1});
        }
    }
    // Gives the dots a base look, since updateDots() returns early for a step outside the range:
    // with 3 dots, step 5 shows all active and step -1 all inactive.
    for (int i = 0; i < static_cast<int>(dots_.size()); ++i) {
        dots_[i].fill = currentStep_ >= i ? activeColor_ : inactiveColor_;
        if (i == currentStep_ && currentDotScale_ > 0) {
            dots_[i].scale = currentDotScale_;
        }
    }
    updateDots(currentStep_);
}

void VQStepIndicator::updateDots(int previousStep) {
    const int count = static_cast<int>(dots_.size());
    // Also covers an empty list, and protects the indexing with currentStep_ below.
    if (currentStep_ < 0 || currentStep_ >= count) {
        update();
        return;
    }
    for (int i = 0; i < count; ++i) {
        Dot& dot = dots_[i];
        const bool active = i <= currentStep_;
        if (active || dotStroke_ <= 0) {
            dot.fill = active ? activeColor_ : inactiveColor_;
            dot.outline = QColor();
        } else {
            // Later steps as outlines, so they read as still to come.
            dot.fill = QColor();
            dot.outline = inactiveColor_;
        }
        // Connector i - 1 leads to dot i. With connectors switched off the list is empty, and the
        // bound check skips this.
        if (i > 0 && i - 1 < static_cast<int>(connectors_.size())) {
            Connector& connector = connectors_[i - 1];
            connector.visible = active;
            if (active) {
                connector.color = activeColor_;
            }
        }
    }
    // The old dot is reset first, so when both steps are the same, as in the call from
    // layoutDots(), the dot still ends up enlarged.
    if (currentDotScale_ > 0) {
        if (previousStep >= 0 && previousStep < count) {
            dots_[previousStep].scale = 1;
        }
        dots_[currentStep_].scale = currentDotScale_;
    }
    update();
}

void VQStepIndicator::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Connectors go first, so an enlarged dot covers the line ends that reach under it.
    for (const Connector& connector : connectors_) {
        if (connector.visible) {
            painter.setPen(QPen(connector.color, lineWidth_));
            painter.drawLine(connector.from, connector.to);
        }
    }
    for (const Dot& dot : dots_) {
        const QPointF centre = dot.frame.center();
        // Scaling keeps the centre: a dot of 8 at scale 1.5 is drawn 12 wide, 2 further out on
        // each side.
        const QSizeF size = dot.frame.size() * dot.scale;
        QRectF frame(QPointF(), size);
        frame.moveCenter(centre);
        if (dot.outline.isValid()) {
            // Moves the stroke's middle inwards so that its outer edge matches that of a filled
            // dot.
            const double inset = dotStroke_ / 2;
            painter.setPen(QPen(dot.outline, dotStroke_));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(frame.adjusted(inset, inset, -inset, -inset));
        }
        if (dot.fill.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot.fill);
            painter.drawEllipse(frame);
        }
    }
}

}  // namespace plimo::app
