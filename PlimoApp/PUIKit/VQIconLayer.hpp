// Draws one vector icon (see IconGeometry) into a frame of its host and morphs
// its three bars from one icon to the next through the animation engine. It is
// not a widget: a host view sets its frame, repaints on changed() and calls
// paint(). Nothing animates by itself: a morph runs only when asked.
//
// The drawn check mark (a checkmark set with animation while showing none) comes
// in three timed steps on the UI clock; every later setType() voids the steps
// still pending. GUI thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <array>
#include <cstdint>

#include "PlimoApp/PUIKit/IconGeometry.hpp"

class QPainter;

namespace plimo::app {

class VQIconLayer : public QObject {
    Q_OBJECT

public:
    explicit VQIconLayer(QObject* parent = nullptr);

    QColor tintColor() const { return tintColor_; }  // light grey at first
    // Paints every bar in `color` at once.
    void setTintColor(const QColor& color);
    QSizeF iconSize() const { return iconSize_; }  // 24 x 24 at first
    // A new size redraws the icon with animation.
    void setIconSize(const QSizeF& size);
    double barWidth() const { return barWidth_; }  // 1 at first
    // The bars' width changes at once, their positions at the next redraw.
    void setBarWidth(double width);

    QRectF frame() const { return frame_; }
    // A new size redraws the icon at once, without animation.
    void setFrame(const QRectF& frame);

    VQIconType type() const { return type_; }  // hamburger at first
    void setType(VQIconType type, bool animated);

    // The colour the bars are stroked in now; a host may fade it (hover tints).
    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& color, double duration = 0);

    // The bars as shown now (points in the frame's coordinates) and their opacity.
    IconPolyline bar(int index) const;
    double barOpacity(int index) const { return opacities_[static_cast<std::size_t>(index)]; }
    void setBarOpacity(int index, double opacity);

    void paint(QPainter& painter) const;

signals:
    void changed();

private:
    IconFrame geometry() const;
    void applyType(bool animated);
    void setBar(int index, const IconPolyline& points, bool animated, double duration);
    void drawCheckInSteps();

    QColor tintColor_ = Qt::lightGray;
    QColor strokeColor_ = Qt::lightGray;
    QSizeF iconSize_{24, 24};
    double barWidth_ = 1;
    QRectF frame_;
    VQIconType type_ = VQIconType::hamburger;
    // A bar moves from `from` to `to` as `progress` runs from 0 to 1 (the
    // engine animates the progress; the points in between are straight blends).
    struct Bar {
        IconPolyline from;
        IconPolyline to;
        double progress = 1;
        IconPolyline shown() const;
    };
    std::array<Bar, 3> bars_;
    std::array<double, 3> opacities_{1, 1, 1};
    std::uint64_t generation_ = 0;  // of the latest setType(); pending check steps carry theirs
};

}  // namespace plimo::app
