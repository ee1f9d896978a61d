// A filled shape whose corners are rounded one by one, with an optional border
// stroked over the fill (visible: it is drawn last). GUI thread only.
#pragma once

#include <QColor>
#include <QWidget>

#include "PlimoApp/PUIKit/RoundedCornerPath.hpp"

namespace plimo::app {

class VQRoundedView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    explicit VQRoundedView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return backgroundColor_; }  // invalid: none
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    QColor borderColor() const { return borderColor_; }  // light grey at first
    void setBorderColor(const QColor& color);
    // Bits of Corner; none rounded at first.
    unsigned corners() const { return corners_; }
    void setCorners(unsigned corners);
    void setCorner(Corner corner, bool rounded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor backgroundColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::lightGray;
    unsigned corners_ = 0;
};

}  // namespace plimo::app
