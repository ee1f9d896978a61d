// Shows an asset's picture through an ImageLayer placed by the picture's
// dimensions: the layout box is the square of the view's width at its origin; a
// picture of known dimensions is fitted 8 points inside it (never enlarged) or,
// with cover, takes the whole box. GUI thread only.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include "PlimoApp/PUIKit/ImageLayer.hpp"

namespace plimo::app {

// The picture's frame in a view `width` wide for `dimensions` (zero: not given,
// which gives the whole box, unrounded). Rounded outward to whole points.
QRectF assetImageFrame(double width, const QSizeF& dimensions, bool cover);

class AssetView : public QWidget {
    Q_OBJECT

public:
    explicit AssetView(QWidget* parent = nullptr);

    ImageLayer& imageLayer() { return *imageLayer_; }
    bool cover() const { return cover_; }
    void setCover(bool cover);
    QSizeF dimensions() const { return dimensions_; }
    void setDimensions(const QSizeF& dimensions);

    QRectF imageFrame() const { return assetImageFrame(width(), dimensions_, cover_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ImageLayer* imageLayer_;
    bool cover_ = false;
    QSizeF dimensions_{0, 0};
};

}  // namespace plimo::app
