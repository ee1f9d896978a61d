// The transient overlay of popAnimation(): a grab of a view painted over it,
// scaled about its centre and with a soft shadow. Sits in the view's parent,
// covering the view with room for the scale and the shadow. GUI thread only.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace plimo::app {

class PopOverlay : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale)
    Q_PROPERTY(double shadowRadius READ shadowRadius WRITE setShadowRadius)

public:
    explicit PopOverlay(QWidget* view);

    double scale() const { return scale_; }
    void setScale(double scale);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap grab_;
    QRectF viewRect_;  // the view's rectangle in the overlay
    double scale_ = 1;
    double shadowRadius_ = 0;
};

}  // namespace plimo::app
