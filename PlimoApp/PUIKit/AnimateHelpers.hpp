// The animate family: animate one property of a view by name over a duration,
// with ease in and out, holding the end value. The animation runs under the key
// "<keyPath>_Animation", so a new call replaces a running one of the same property
// and quick successions end at the last value asked for. A duration of 0 or less
// sets the value at once (and stops a running animation of the property).
// GUI thread only.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QVariant>
#include <optional>

class QGraphicsOpacityEffect;
class QObject;
class QWidget;

namespace plimo::app {

// The key of a key path's animation: "opacity" gives "opacity_Animation".
QString animationKey(const QByteArray& keyPath);

// Animates the Qt property `keyPath` of `object` from `from` (none: its current
// value) to `to`.
void animate(QObject* object, const QByteArray& keyPath, const std::optional<QVariant>& from, const QVariant& to,
             double duration);
// The "backgroundColor" property (an invalid colour for none, which fades out).
void animateBackgroundColor(QObject* object, const QColor& color, double duration);
// The "opacity" property when the view has one (VQView); any other widget fades
// through an opacity effect installed on first use (as installFadeEffect makes it).
void animateOpacity(QWidget* view, double opacity, double duration);

// Installs on `view` a new opacity effect at `opacity` whose every change repaints
// `view` and all the widgets inside it, and returns it (owned by `view`). A change of
// an effect repaints only its own widget: widgets inside it that fill their whole
// area (a filled background, a list's viewport) would keep their old pixels, and in a
// real window what lies beneath would show through them during and after a fade.
QGraphicsOpacityEffect* installFadeEffect(QWidget* view, double opacity = 1);

}  // namespace plimo::app
