// The cell a grid or list shows while its content is still being fetched: one ring
// (80 × 80 at first, line 8, the arc 80 % of the circle) centred in the cell,
// spinning in the theme's primary colour from display until reuse. A painted cell;
// GUI thread only.
#pragma once

#include <QSizeF>
#include <memory>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app {

class VQProgressLayer;

class LoadingCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "LoadingCell";
    static constexpr double kDefaultSide = 80;
    static constexpr double kLineWidth = 8;
    static constexpr double kIndicatorSize = 0.8;

    explicit LoadingCell(QObject* parent = nullptr);
    ~LoadingCell() override;

    static void registerIn(CellDelegate& delegate);

    // The ring's size; a side of 0 or less keeps the ring's own (80).
    QSizeF loaderSize() const { return loaderSize_; }
    void setLoaderSize(const QSizeF& size);
    // The ring's frame in the cell, centred.
    QRectF loaderFrame() const;
    VQProgressLayer& loader() { return *loader_; }

    void didDisplay() override;
    void prepareForReuse() override;
    void paint(QPainter& painter) override;

private:
    // Repaints the grid's viewport while the ring turns; made when first displayed.
    void ensureLoader();

    std::unique_ptr<VQProgressLayer> loader_;
    QSizeF loaderSize_{kDefaultSide, kDefaultSide};
    bool displayed_ = false;
};

}  // namespace plimo::app
