/*
 * Builds short-lived effects from engine animations whose completions start the next step or clean
 * up. A shake is a chain of moves sharing one ShakeState, kept alive by the completions that
 * capture it. The pop and tint effects each create an overlay widget, animate a property of it by
 * name and delete it when the last animation completes. Widgets are held through QPointer because
 * they may be destroyed while an effect still runs.
 */
#include "PlimoApp/PUIKit/ViewExtensions.hpp"

#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "PlimoApp/Extensions/PopOverlay.hpp"
#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/LayoutHelpers.hpp"
#include "PlimoApp/PUIKit/SpringAnimation.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"

namespace plimo::app {

void delay(double seconds, QObject* context, std::function<void()> block) {
    UIClock::current().singleShot(seconds, context, std::move(block));
}

namespace {

const QString kShakeKey = QStringLiteral("Shake");
constexpr int kShakeCycles = 2;
constexpr int kShakeDistance = 8;
constexpr double kShakeStep = 0.08;

// One step of the shake sequence: left, right (counting a cycle), ... settle.
struct ShakeState {
    QPointer<QWidget> view;
    QPoint origin;
    int cycles = 0;
    std::function<void()> completion;
};

// Runs one sideways move and chains the next from its completion. Cycles are counted on right
// moves: left (0), right (1), left (1), right (2), then the settling spring, so four moves take
// 0.32 s. If the view is gone when a step begins, the chain stops and the caller's completion is
// not called.
void shakeStep(const std::shared_ptr<ShakeState>& state, bool left) {
    if (!state->view) {
        return;
    }
    // Targets are offsets from the saved origin, not from the current position, so the moves do
    // not add up.
    auto animation = std::make_unique<BasicAnimation>(
        std::nullopt, QVariant(state->origin + QPoint(left ? -kShakeDistance : kShakeDistance, 0)), kShakeStep);
    if (!left) {
        ++state->cycles;
    }
    animation->completion = [state, left](bool) {
        if (left || state->cycles < kShakeCycles) {
            shakeStep(state, !left);
            return;
        }
        auto settle = std::make_unique<SpringAnimation>(std::nullopt, QVariant(state->origin), 20, 20);
        settle->completion = [state](bool) {
            if (state->completion) {
                state->completion();
            }
        };
        AnimationEngine::shared().add(state->view, kShakeKey, "pos", std::move(settle));
    };
    AnimationEngine::shared().add(state->view, kShakeKey, "pos", std::move(animation));
}

}  // namespace

void shake(QWidget* view, std::function<void()> completion) {
    // A second shake would take a displaced position as its origin and leave the view there. Every
    // step uses the same key, which is how a running shake is recognised.
    if (AnimationEngine::shared().has(view, kShakeKey)) {
        return;
    }
    auto state = std::make_shared<ShakeState>();
    state->view = view;
    state->origin = view->pos();
    state->completion = std::move(completion);
    shakeStep(state, true);
}

void popAnimation(QWidget* view) {
    if (view->parentWidget() == nullptr) {
        return;
    }
    auto* overlay = new PopOverlay(view);
    auto shadow = std::make_unique<BasicAnimation>(0.0, 10.0, 0.2);
    shadow->setAutoreverses(true);
    AnimationEngine::shared().add(overlay, QStringLiteral("shadowAnim"), "shadowRadius", std::move(shadow));
    auto scale = std::make_unique<SpringAnimation>(1.0, 1.1);
    scale->setAutoreverses(true);
    QPointer<PopOverlay> weak(overlay);
    // The spring, not the shadow, decides how long the overlay lives.
    scale->completion = [weak](bool) {
        if (weak) {
            weak->deleteLater();
        }
    };
    AnimationEngine::shared().add(overlay, QStringLiteral("popScale"), "scale", std::move(scale));
}

void addTintOverlay(QWidget* view, double duration) {
    auto* overlay = new VQView(view);
    QColor tint = style::accentColor();
    tint.setAlphaF(0.1f);
    overlay->setBackgroundColor(tint);
    // Clicks pass through the tint to the view beneath.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay is a child of the view, so it takes the view's rect(), which starts at 0,0, and
    // not its geometry in the parent.
    overlay->setGeometry(view->rect());
    matchParent(overlay, 0.0, 0.0, 0.0, 0.0);
    overlay->show();
    overlay->raise();
    QPointer<VQView> weak(overlay);
    // With the overlay as context, the fade is dropped if the overlay is destroyed during the
    // wait, for example along with its parent view.
    delay(duration, overlay, [weak] {
        auto fade = std::make_unique<BasicAnimation>(std::nullopt, 0.0, 0.6);
        fade->completion = [weak](bool) {
            if (weak) {
                weak->deleteLater();
            }
        };
        AnimationEngine::shared().add(weak, animationKey("opacity"), "opacity", std::move(fade));
    });
}

}  // namespace plimo::app
