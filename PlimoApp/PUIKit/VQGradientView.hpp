// A border view that first paints a linear gradient of two or three colours. The
// angle is in degrees: 0 runs from the start colour at the top to the end colour
// at the bottom, 90 from left to right. Without a start or an end colour no
// gradient is painted. GUI thread only.
#pragma once

#include <QLinearGradient>

#include "PlimoApp/PUIKit/VQBorderView.hpp"

namespace plimo::app {

class VQGradientView : public VQBorderView {
    Q_OBJECT

public:
    explicit VQGradientView(QWidget* parent = nullptr);

    QColor startColor() const { return startColor_; }    // black at first
    QColor middleColor() const { return middleColor_; }  // none at first
    QColor endColor() const { return endColor_; }        // grey of white 0.2 at first
    double startLocation() const { return startLocation_; }
    double middleLocation() const { return middleLocation_; }
    double endLocation() const { return endLocation_; }
    double angle() const { return angle_; }

    void setStartColor(const QColor& color);
    void setMiddleColor(const QColor& color);
    void setEndColor(const QColor& color);
    void setStartLocation(double location);
    void setMiddleLocation(double location);
    void setEndLocation(double location);
    void setAngle(double degrees);

    // The gradient as painted in the view's current rectangle: two stops without a
    // middle colour (its location then ignored), three with one.
    QLinearGradient gradient() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor startColor_ = QColor::fromRgbF(0, 0, 0, 1);
    QColor middleColor_;
    QColor endColor_ = QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1);
    double startLocation_ = 0;
    double middleLocation_ = 0.5;
    double endLocation_ = 1;
    double angle_ = 0;
};

}  // namespace plimo::app
