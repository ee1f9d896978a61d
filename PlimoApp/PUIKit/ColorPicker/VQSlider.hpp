// The kit's drawn slider: a 17-pixel pill track filled with a gradient of any
// number of evenly spaced colours over an optional background, a soft inner
// shadow, and a white ring as its knob. Values are doubles between minValue and
// maxValue; the knob's travel runs over the track lengthened by 2 pixels at each
// end. Dragging reports every move through `moved` (the slider's action); setting
// the value in code reports nothing. `value` is a property, so it can be animated.
// GUI thread only.
#pragma once

#include <QBrush>
#include <QColor>
#include <QWidget>
#include <optional>
#include <vector>

namespace plimo::app {

class VQSlider : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    static constexpr double kTrackThickness = 17;
    static constexpr double kKnobThickness = 10;
    static constexpr double kKnobDiameter = 13;

    explicit VQSlider(QWidget* parent = nullptr);

    const std::vector<QColor>& colors() const { return colors_; }
    void setColors(std::vector<QColor> colors);
    // Under the gradient (the alpha row's checkerboard); none: nothing.
    const std::optional<QBrush>& backgroundBrush() const { return background_; }
    void setBackgroundBrush(std::optional<QBrush> brush);

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    // Always within minValue and maxValue.
    double value() const { return value_; }
    void setValue(double value);
    // The value with its fraction cut off.
    int intValue() const;
    // Vertical when taller than wide.
    bool isVertical() const { return height() > width(); }

    // The pill for bounds of `size`: 17 thick, centred across, the whole length along.
    static QRectF trackRect(QSizeF size, bool vertical);
    // The knob's travel: the bounds lengthened by 2 at both ends along the axis.
    static QRectF knobTrackRect(QSizeF size, bool vertical);
    // Where the knob's centre lies for `value` in [min, max].
    static QPointF knobCenter(QSizeF size, bool vertical, double value, double min, double max);

signals:
    // The user moved the knob (press or drag).
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void moveTo(QPointF point);

    std::vector<QColor> colors_;
    std::optional<QBrush> background_;
    double minValue_ = 0;
    double maxValue_ = 1;
    double value_ = 0;
};

}  // namespace plimo::app
