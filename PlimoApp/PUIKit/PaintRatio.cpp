/*
 * Asks the paint engine for its device first, then the painter, and settles for 1.
 */
#include "PlimoApp/PUIKit/PaintRatio.hpp"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace plimo::app {

double paintRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    // An inactive painter has no engine, so the null checks are needed.
    if (device == nullptr) {
        device = painter.device();
    }
    return device != nullptr ? device->devicePixelRatioF() : 1.0;
}

}  // namespace plimo::app
