/*
 * Turns a property name into a keyed BasicAnimation on the shared AnimationEngine. animate() does
 * the work; the colour and opacity helpers first settle the target value or the object to animate
 * and then go through it.
 */
#include "PlimoApp/PUIKit/AnimateHelpers.hpp"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"

namespace plimo::app {

QString animationKey(const QByteArray& keyPath) { return QString::fromUtf8(keyPath) + QStringLiteral("_Animation"); }

void animate(QObject* object, const QByteArray& keyPath, const std::optional<QVariant>& from, const QVariant& to,
             double duration) {
    auto& engine = AnimationEngine::shared();
    const QString key = animationKey(keyPath);
    // Needed before setting a value directly too: an animation still running would overwrite it at
    // its next frame.
    engine.remove(object, key);
    if (duration <= 0) {
        object->setProperty(keyPath.constData(), to);
        return;
    }
    engine.add(object, key, keyPath, std::make_unique<BasicAnimation>(from, to, duration));
}

void animateBackgroundColor(QObject* object, const QColor& color, double duration) {
    QVariant target = QVariant::fromValue(color);
    if (!color.isValid()) {
        // Fading to none: to the clear version of the current colour, then none.
        QColor clear = object->property("backgroundColor").value<QColor>();
        // Only the alpha moves, for example from (255, 0, 0, 255) to (255, 0, 0, 0), so the fade
        // passes through no other hue.
        clear.setAlphaF(0);
        target = QVariant::fromValue(clear);
    }
    animate(object, "backgroundColor", std::nullopt, target, duration);
    if (!color.isValid() && duration <= 0) {
        object->setProperty("backgroundColor", QVariant::fromValue(QColor()));
    }
}

void animateOpacity(QWidget* view, double opacity, double duration) {
    if (view->metaObject()->indexOfProperty("opacity") >= 0) {
        animate(view, "opacity", std::nullopt, opacity, duration);
        return;
    }
    // A widget holds one graphics effect. An opacity effect is reused, so a new fade starts where
    // the last one stood; any other kind is replaced and deleted by Qt.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (effect == nullptr) {
        effect = installFadeEffect(view);
    }
    animate(effect, "opacity", std::nullopt, opacity, duration);
}

QGraphicsOpacityEffect* installFadeEffect(QWidget* view, double opacity) {
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(opacity);
    view->setGraphicsEffect(effect);
    QObject::connect(effect, &QGraphicsOpacityEffect::opacityChanged, view, [view] {
        view->update();
        // Looked up at each change, so widgets added later are repainted too.
        for (QWidget* child : view->findChildren<QWidget*>()) {
            child->update();
        }
    });
    return effect;
}

}  // namespace plimo::app
