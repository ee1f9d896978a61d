// A colour swatch of the several-asset inspector: a 36-point square with rounded
// corners centred in the cell, the colour drawn over a checkerboard that shows
// through translucent colours. A painted cell; GUI thread only.
#pragma once

#include <QColor>
#include <optional>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app {

class ImageGridCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr int kSwatchSide = 36;

    explicit ImageGridCell(QObject* parent = nullptr);

    // The square in a cell of `bounds`, centred, whatever the cell's size.
    static QRect swatchRect(const QRect& bounds);

    void configure(const QColor& color);
    const std::optional<QColor>& color() const { return color_; }

    void prepareForReuse() override;
    void paint(QPainter& painter) override;

private:
    std::optional<QColor> color_;
};

}  // namespace plimo::app
