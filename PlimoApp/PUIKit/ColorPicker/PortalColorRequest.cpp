/*
 * Turns the portal's reply into an optional colour and passes it to the asker's callback.
 * response() decodes, finish() delivers and then schedules the object's deletion.
 */
#include "PlimoApp/PUIKit/ColorPicker/PortalColorRequest.hpp"

#include <QDBusArgument>
#include <algorithm>

namespace plimo::app {

PortalColorRequest::PortalColorRequest(QObject* context, std::function<void(std::optional<QColor>)> done)
    : QObject(context), done_(std::move(done)) {}

void PortalColorRequest::finish(std::optional<QColor> color) {
    if (done_) {
        // Moved out and cleared before the call, so a finish() made from inside the callback finds
        // nothing left to run.
        auto done = std::move(done_);
        done_ = nullptr;
        done(color);
    }
    deleteLater();
}

void PortalColorRequest::response(uint code, const QVariantMap& results) {
    std::optional<QColor> color;
    if (code == 0 && results.contains(QStringLiteral("color"))) {
        const QDBusArgument argument = results.value(QStringLiteral("color")).value<QDBusArgument>();
        double red = 0;
        double green = 0;
        double blue = 0;
        argument.beginStructure();
        argument >> red >> green >> blue;
        argument.endStructure();
        // Components are clamped to 0..1, so 1.2 reads as 1.0.
        color = QColor::fromRgbF(static_cast<float>(std::clamp(red, 0.0, 1.0)),
                                 static_cast<float>(std::clamp(green, 0.0, 1.0)),
                                 static_cast<float>(std::clamp(blue, 0.0, 1.0)));
    }
    finish(color);
}

}  // namespace plimo::app
