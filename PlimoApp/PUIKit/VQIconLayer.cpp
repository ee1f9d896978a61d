/*
 * Turns an icon type into points and opacities for three bars and paints them as they stand at the
 * moment. Each bar holds a start, a goal and a progress. The animation engine gets a getter and a
 * setter for each progress, opacity and stroke colour, and the setters emit changed() so that the
 * host repaints. A new type, icon size or frame size works out the shape again, except that an
 * animated check mark over no icon follows its own timed steps.
 */
#include "PlimoApp/PUIKit/VQIconLayer.hpp"

#include <QPainter>

#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"

namespace plimo::app {
namespace {

QString barKey(int index) { return QStringLiteral("bar%1").arg(index + 1); }
QString opacityKey(int index) { return QStringLiteral("bar%1Opacity").arg(index + 1); }

constexpr double kOpacityDuration = 0.25;
constexpr double kCheckStubDelay = 0.01;
constexpr double kCheckStrokeDuration = 0.12;
constexpr double kCheckFinishDuration = 0.15;

}  // namespace

// Gives the bars a first shape for an empty frame; the first setFrame() with a real size works
// them out again.
VQIconLayer::VQIconLayer(QObject* parent) : QObject(parent) { applyType(false); }

IconFrame VQIconLayer::geometry() const { return {frame_.size(), iconSize_, barWidth_}; }

void VQIconLayer::setTintColor(const QColor& color) {
    tintColor_ = color;
    setStrokeColor(color);
}

// Leaves tintColor_ alone, so a host can colour the bars for a while and still find the tint to go
// back to.
void VQIconLayer::setStrokeColor(const QColor& color, double duration) {
    AnimationEngine::shared().add(
        this, QStringLiteral("strokeColor"), [this] { return QVariant(strokeColor_); },
        [this](const QVariant& value) {
            strokeColor_ = value.value<QColor>();
            emit changed();
        },
        std::make_unique<BasicAnimation>(std::nullopt, color, duration));
}

void VQIconLayer::setIconSize(const QSizeF& size) {
    if (size == iconSize_) {
        return;
    }
    iconSize_ = size;
    applyType(true);
}

void VQIconLayer::setBarWidth(double width) {
    barWidth_ = width;
    emit changed();
}

void VQIconLayer::setFrame(const QRectF& frame) {
    // The points are relative to the frame's corner, so a mere move needs a repaint but no new
    // shape.
    const bool resized = frame.size() != frame_.size();
    frame_ = frame;
    if (resized) {
        applyType(false);
    } else {
        emit changed();
    }
}

void VQIconLayer::setType(VQIconType type, bool animated) {
    // Counted up on every call, even for the same type, so check mark steps still waiting see a
    // different number and stop.
    ++generation_;
    // type_ still names the icon being replaced here, so this test must come before the
    // assignment.
    if (type == VQIconType::checkmark && animated && type_ == VQIconType::none) {
        type_ = type;
        drawCheckInSteps();
        return;
    }
    type_ = type;
    applyType(animated);
}

IconPolyline VQIconLayer::Bar::shown() const {
    // At the end the goal is returned exactly, without rounding. Before that, each point is
    // blended: at progress 0.25, an x going from 10 to 18 shows at 10 + 8 * 0.25 = 12.
    if (progress == 1) {
        return to;
    }
    IconPolyline points;
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = from[i] + (to[i] - from[i]) * progress;
    }
    return points;
}

IconPolyline VQIconLayer::bar(int index) const { return bars_[static_cast<std::size_t>(index)].shown(); }

void VQIconLayer::setBarOpacity(int index, double opacity) {
    opacities_[static_cast<std::size_t>(index)] = opacity;
    emit changed();
}

void VQIconLayer::applyType(bool animated) {
    // The fade and the morph run under separate keys: the fade has a fixed length, while the shape
    // says how long its morph takes.
    const IconShape shape = iconShape(type_, geometry());
    for (int i = 0; i < 3; ++i) {
        const IconBar& bar = shape.bars[static_cast<std::size_t>(i)];
        AnimationEngine::shared().add(
            this, opacityKey(i), [this, i] { return QVariant(barOpacity(i)); },
            [this, i](const QVariant& value) { setBarOpacity(i, value.toDouble()); },
            std::make_unique<BasicAnimation>(std::nullopt, bar.opacity, animated ? kOpacityDuration : 0));
        setBar(i, bar.points, animated, shape.duration);
    }
}

void VQIconLayer::setBar(int index, const IconPolyline& points, bool animated, double duration) {
    Bar& bar = bars_[static_cast<std::size_t>(index)];
    // From where the bar stands now, also in the middle of another morph.
    bar.from = bar.shown();
    // Written after `from`, because shown() still needs the old goal to work out where the bar
    // stands.
    bar.to = points;
    // Progress rests at 1 after a finished morph, so the new run names its start, 0, itself.
    AnimationEngine::shared().add(
        this, barKey(index), [this, index] { return QVariant(bars_[static_cast<std::size_t>(index)].progress); },
        [this, index](const QVariant& value) {
            bars_[static_cast<std::size_t>(index)].progress = value.toDouble();
            emit changed();
        },
        std::make_unique<BasicAnimation>(0.0, 1.0, animated ? duration : 0));
}

void VQIconLayer::drawCheckInSteps() {
    const IconFrame frame = geometry();
    const IconShape check = iconShape(VQIconType::checkmark, frame);
    for (int i = 0; i < 3; ++i) {
        // A fade of the previous icon still running would take the bars away again.
        AnimationEngine::shared().remove(this, opacityKey(i));
        setBarOpacity(i, check.bars[static_cast<std::size_t>(i)].opacity);
    }
    // Bar 0 starts as a stub and the other two go straight to their places. After 0.01 seconds bar
    // 0 takes 0.12 to draw the first stroke, then 0.15 to reach its final points, about 0.28
    // seconds in all.
    setBar(0, checkStub(frame), false, 0);
    setBar(1, check.bars[1].points, false, 0);
    setBar(2, check.bars[2].points, false, 0);
    const std::uint64_t generation = generation_;
    UIClock::current().singleShot(kCheckStubDelay, this, [this, generation] {
        if (generation != generation_) {
            return;  // a later icon took over
        }
        // The geometry is read again, since a new frame or icon size during the wait does not
        // change the generation.
        setBar(0, checkFirstStroke(geometry()), true, kCheckStrokeDuration);
        UIClock::current().singleShot(kCheckStrokeDuration, this, [this, generation] {
            if (generation == generation_) {
                setBar(0, iconShape(VQIconType::checkmark, geometry()).bars[0].points, true, kCheckFinishDuration);
            }
        });
    });
}

void VQIconLayer::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame_.topLeft());
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        if (opacities_[i] <= 0) {
            continue;
        }
        QColor colour = strokeColor_;
        // The bar's opacity multiplies the colour's own alpha: a colour at 0.5 on a bar at 0.5 is
        // stroked at 0.25.
        colour.setAlphaF(static_cast<float>(colour.alphaF() * opacities_[i]));
        painter.setPen(QPen(colour, barWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const IconPolyline points = bars_[i].shown();
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    painter.restore();
}

}  // namespace plimo::app
