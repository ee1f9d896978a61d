/*
 * Holds the arc's and rings' displayed values in plain members, moves them through the shared
 * animation engine and paints them as two strokes on one circle. Setters and animation steps store
 * a value and ask the host for a repaint, while paint() only reads. The sign of progress_ tells
 * the two modes apart: startAnimating() and stopAnimating() set it to -1, and setProgress() takes
 * it to 0 or above. Arc animations are registered on arc_ and line width animations on rings_, so
 * one group can be cancelled without disturbing the other.
 */
#include "PlimoApp/PUIKit/VQProgressLayer.hpp"

#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"

namespace plimo::app {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kPathDuration = 0.15;
constexpr double kLineWidthDuration = 0.2;
constexpr double kFoldDuration = 0.5;
constexpr double kQuickTurnDuration = 0.1;

// One turn after another without end: the value runs from `from` to `to` in each
// period and starts over.
class RepeatingAnimation final : public Animation {
public:
    RepeatingAnimation(double from, double to, double period) : Animation(from, to), period_(period) {}
    // In seconds this is over 30,000 years, so the turning ends by being removed or replaced, not
    // by running out.
    double duration() const override { return 1e12; }

protected:
    // The remainder restarts the progress each period: 1.2 s into a 0.5 s period gives 2.4, so
    // 0.4. A period of zero or less stays at 0 instead of dividing by it.
    double progressAt(double elapsed) const override { return period_ > 0 ? std::fmod(elapsed / period_, 1.0) : 0; }

private:
    double period_;
};

// The getter captures `value` by reference and reads it whenever the engine asks, so `value` must
// outlive the animation; callers pass members of the layer, never locals.
void animateValue(QObject* target, const QString& key, double& value, std::function<void(double)> set,
                  std::unique_ptr<Animation> animation) {
    AnimationEngine::shared().add(
        target, key, [&value] { return QVariant(value); },
        [set = std::move(set)](const QVariant& v) { set(v.toDouble()); }, std::move(animation));
}

}  // namespace

VQProgressLayer::VQProgressLayer(QWidget* host)
    : QObject(host), host_(host), arc_(new QObject(this)), rings_(new QObject(this)) {}

VQProgressLayer::~VQProgressLayer() = default;

// The guarded pointer turns null once the host is destroyed, so late animation steps do no harm.
// update() only schedules a paint, so several changes in a row are normally merged into one.
void VQProgressLayer::changed() {
    if (host_) {
        host_->update();
    }
}

void VQProgressLayer::setStrokeStart(double value) {
    strokeStart_ = value;
    changed();
}

void VQProgressLayer::setStrokeEnd(double value) {
    strokeEnd_ = value;
    changed();
}

void VQProgressLayer::setRotation(double value) {
    rotation_ = value;
    changed();
}

// Asks for the key and not for the mode, so the quick turn home in setProgress(), which runs under
// the same key, counts as spinning too.
bool VQProgressLayer::isSpinning() const { return AnimationEngine::shared().has(arc_, QStringLiteral("spin")); }

void VQProgressLayer::setLineWidth(double width, bool animated) {
    auto& engine = AnimationEngine::shared();
    // The target is stored at once, so lineWidth() already reports it while pathLineWidth_ and
    // shownLineWidth_ are still on their way.
    lineWidth_ = width;
    if (animated) {
        animateValue(
            rings_, QStringLiteral("animatePath"), pathLineWidth_,
            [this](double v) {
                pathLineWidth_ = v;
                changed();
            },
            std::make_unique<BasicAnimation>(std::nullopt, width, kPathDuration));
        animateValue(
            rings_, QStringLiteral("lineWidthAnimation"), shownLineWidth_,
            [this](double v) {
                shownLineWidth_ = v;
                changed();
            },
            std::make_unique<BasicAnimation>(std::nullopt, width, kLineWidthDuration));
        return;
    }
    // Animations still running would overwrite the widths set below with their next step.
    engine.removeAll(rings_);
    shownLineWidth_ = width;
    pathLineWidth_ = width;
    changed();
}

void VQProgressLayer::setTrackColor(OptionalColor color, bool /*animated*/) {
    // A colour change of the track is a single repaint here; nothing fades.
    trackColor_ = std::move(color);
    changed();
}

void VQProgressLayer::setStartPosition(double position) {
    startPosition_ = position;
    setStrokeStart(position);
}

void VQProgressLayer::setProgressTint(OptionalColor tint) {
    progressTint_ = std::move(tint);
    // In the spinner the tint is only stored; the next setProgress() without animation puts it in
    // force.
    if (progress_ >= 0) {
        strokeColor_ = progressTint_;
        changed();
    }
}

void VQProgressLayer::setIndeterminateTint(OptionalColor tint) {
    indeterminateTint_ = std::move(tint);
    if (progress_ < 0) {
        strokeColor_ = indeterminateTint_;
        changed();
    }
}

void VQProgressLayer::setIndeterminateRotateDuration(double seconds) {
    rotateDuration_ = seconds;
    // The period is fixed when the animation is built, so a new duration needs a new spin.
    // startSpin() begins at the current rotation_, so the angle carries over.
    if (progress_ < 0) {
        stopAnimating(false);
        startAnimating(false);
    }
}

void VQProgressLayer::setIndeterminateIndicatorSize(double size) {
    indicatorSize_ = size;
    if (progress_ < 0) {
        setStrokeEnd(size);
    }
}

void VQProgressLayer::setProgress(double progress, bool animated) {
    auto& engine = AnimationEngine::shared();
    // Strokes, colour and running animations stay untouched here; startAnimating() is what brings
    // the spinner up.
    if (progress < 0) {
        progress_ = progress;
        return;
    }
    if (progress_ < 0) {
        // Out of the spinner: a quick turn home replaces the endless one.
        engine.remove(arc_, QStringLiteral("show"));
        auto turn = std::make_unique<BasicAnimation>(rotation_, kTwoPi, kQuickTurnDuration);
        turn->completion = [this](bool finished) {
            // A full turn and 0 look the same, so this reset is not visible. An interrupted turn
            // leaves the angle to whatever replaced it.
            if (finished) {
                setRotation(0);
            }
        };
        animateValue(
            arc_, QStringLiteral("spin"), rotation_, [this](double v) { setRotation(v); }, std::move(turn));
    }
    // Needed on both paths below: a growth still running would go on writing strokeEnd_ over the
    // new value.
    engine.remove(arc_, QStringLiteral("progressAnimation"));
    if (animated) {
        const double end = std::min(1.0, progress);
        const double modelEnd = startPosition_ + progress;
        // Must be computed before progress_ is overwritten: 0.25 to 0.75 takes 2 × 0.5 = 1 s.
        // Coming from the spinner progress_ is -1, so reaching 0.5 takes 3 s.
        auto growth = std::make_unique<BasicAnimation>(std::nullopt, end, 2 * std::abs(progress_ - end));
        growth->completion = [this, modelEnd](bool finished) {
            if (finished) {
                setStrokeEnd(modelEnd);
            }
        };
        progress_ = progress;
        animateValue(
            arc_, QStringLiteral("progressAnimation"), strokeEnd_, [this](double v) { setStrokeEnd(v); },
            std::move(growth));
        return;
    }
    strokeColor_ = progressTint_;
    strokeStart_ = 0;
    strokeEnd_ = progress;
    progress_ = progress;
    changed();
}

// Each period covers exactly one turn downwards, which is clockwise, so it ends at the angle where
// it began and the restart does not show. A rotation that is not finite is replaced by 0, as it
// would spoil every later angle.
void VQProgressLayer::startSpin() {
    const double from = std::isfinite(rotation_) ? rotation_ : 0;
    animateValue(
        arc_, QStringLiteral("spin"), rotation_, [this](double v) { setRotation(v); },
        std::make_unique<RepeatingAnimation>(from, from - kTwoPi, rotateDuration_));
}

void VQProgressLayer::startAnimating(bool animated) {
    auto& engine = AnimationEngine::shared();
    progress_ = -1;
    // Also drops a growth, fold or quick turn under way, which would go on writing the strokes or
    // the angle. It has to come before startSpin(), whose animation is registered on the same
    // target.
    engine.removeAll(arc_);
    strokeColor_ = indeterminateTint_;
    if (!animated) {
        strokeEnd_ = startPosition_ + indicatorSize_;
        strokeStart_ = startPosition_;
    }
    changed();
    startSpin();
    if (animated && hidesWhenStopped_) {
        // Equal ends make an empty arc, which paint() skips, so the unfolding begins from nothing.
        strokeStart_ = startPosition_;
        strokeEnd_ = startPosition_;
        const double modelEnd = startPosition_ + indicatorSize_;
        auto unfold = std::make_unique<BasicAnimation>(0.0, indicatorSize_, kFoldDuration);
        // The arc keeps its unfolded length once the animation is done.
        unfold->completion = [this, modelEnd](bool finished) {
            if (finished) {
                setStrokeEnd(modelEnd);
            }
        };
        animateValue(
            arc_, QStringLiteral("show"), strokeEnd_, [this](double v) { setStrokeEnd(v); }, std::move(unfold));
    }
}

void VQProgressLayer::stopAnimating(bool animated) {
    auto& engine = AnimationEngine::shared();
    // Stopping stays in the indeterminate mode, so the tint, size and duration setters still act
    // as for the spinner until setProgress() gets 0 or more.
    progress_ = -1;
    if (!hidesWhenStopped_) {
        // Freezes the arc where the spin has brought it.
        engine.removeAll(arc_);
        changed();
        return;
    }
    // Folding moves the start towards the end: with start position 0 and size 0.5 the start runs
    // from 0 to 0.5, meets the end there, and nothing is left to draw.
    if (animated) {
        auto fold = std::make_unique<BasicAnimation>(0.0, indicatorSize_, kFoldDuration);
        const double modelStart = indicatorSize_;
        fold->completion = [this, modelStart](bool finished) {
            if (finished) {
                setStrokeStart(modelStart);
            }
        };
        animateValue(
            arc_, QStringLiteral("hide"), strokeStart_, [this](double v) { setStrokeStart(v); }, std::move(fold));
        return;
    }
    // An unfolding still running would push the end past the start again and bring the arc back.
    engine.remove(arc_, QStringLiteral("show"));
    setStrokeStart(indicatorSize_);
}

QRectF VQProgressLayer::ringRect(const QRectF& bounds) const {
    // A pen draws half its width on each side of the path, so this inset puts the outer edge of
    // the stroke on the bounds: width 2 in a 100 × 100 area gives a 98 × 98 ring at (1, 1).
    const double inset = pathLineWidth_ * 0.5;
    return bounds.adjusted(inset, inset, -inset, -inset);
}

void VQProgressLayer::paint(QPainter& painter, const QRectF& bounds) const {
    if (bounds.isEmpty()) {
        return;
    }
    const QRectF ring = ringRect(bounds);
    // The circle of the path spans the width; a taller area keeps it at the top.
    const QRectF circle(ring.left(), ring.top(), ring.width(), ring.width());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (trackColor_ && trackColor_->alpha() > 0) {
        painter.setPen(QPen(*trackColor_, shownLineWidth_));
        painter.drawEllipse(circle);
    }
    // The stored ends may leave the range, as a start position of 0.8 plus a size of 0.5 gives
    // 1.3. The arc is then cut at 1 and does not run on past the full circle.
    const double start = std::clamp(strokeStart_, 0.0, 1.0);
    const double end = std::clamp(strokeEnd_, 0.0, 1.0);
    if (strokeColor_ && end > start) {
        // QPainter rotates about the origin, so the circle's centre is moved there and back around
        // the rotation. The track is drawn before this and is not affected.
        painter.translate(circle.center());
        // A negative rotation turns clockwise on screen, whose y axis points down.
        painter.rotate(-rotation_ * 180 / std::numbers::pi);
        painter.translate(-circle.center());
        painter.setPen(QPen(*strokeColor_, shownLineWidth_, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
        const int startAngle = static_cast<int>(std::lround((90 - 360 * start) * 16));
        // Negative spans run clockwise. A quarter from 0 to 0.25 starts at 90 × 16 = 1440, twelve
        // o'clock, and spans -1440, ending at three o'clock.
        const int span = static_cast<int>(std::lround(-360 * (end - start) * 16));
        painter.drawArc(circle, startAngle, span);
    }
    painter.restore();
}

}  // namespace plimo::app
