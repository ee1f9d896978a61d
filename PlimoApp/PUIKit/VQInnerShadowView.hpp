// A view that paints a soft shadow along the inside of its (optionally rounded)
// edge: a band just outside the outline casts the shadow, and only what falls
// inside the outline shows. The blurred shadow is cached per size and settings.
// GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

namespace plimo::app {

class VQInnerShadowView : public QWidget {
    Q_OBJECT

public:
    explicit VQInnerShadowView(QWidget* parent = nullptr);

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    // The blur radius in points; 0 gives a hard edge.
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius);
    QColor shadowColor() const { return shadowColor_; }  // black at half opacity at first
    void setShadowColor(const QColor& color);
    // As shadows are usually given: x to the right, y upward, so (0, -2) casts the
    // shadow down, along the inside of the top edge.
    QPointF shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(const QPointF& offset);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shadowImage(double devicePixelRatio) const;

    double cornerRadius_ = 0;
    double shadowRadius_ = 0;
    QColor shadowColor_ = QColor(0, 0, 0, 128);
    QPointF shadowOffset_;
    mutable QImage cache_;
    mutable QString cacheKey_;
};

}  // namespace plimo::app
