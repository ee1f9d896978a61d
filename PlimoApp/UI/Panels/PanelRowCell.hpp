// The painter of the panels' list rows: an image and a title in the list cell's
// image-and-title layout, on a rounded background. The owner decides the colours of
// each state (selected, highlighted under the pointer, marked as its current
// choice) through `look`; the row's image may be drawn in the title's colour and
// clipped to a round or rounded shape. Extra rows of the empty kind paint nothing:
// the list's empty state shows over them. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <functional>

#include "PlimoApp/PUIKit/ListCell.hpp"

namespace plimo::app {

struct PanelRowLook {
    QColor background;
    QColor title;
};

class PanelRowCell : public RowCell {
    Q_OBJECT

public:
    using Look = std::function<PanelRowLook(bool selected, bool highlighted, bool marked)>;

    explicit PanelRowCell(Look look, QObject* parent = nullptr);

    void setFont(const QFont& font) { font_ = font; }
    void setImageSize(QSizeF size) { imageSize_ = size; }
    void setImageCornerRadius(double radius) { imageCornerRadius_ = radius; }
    void setRowCornerRadius(double radius) { rowCornerRadius_ = radius; }
    // Whether the image takes the title's colour (icons) or keeps its own (avatars).
    void setTintsImage(bool tints) { tintsImage_ = tints; }
    // Whether a picture of another shape fills the image's shape, cut at its sides
    // (an avatar stays round), rather than fit inside it.
    void setImageFillsShape(bool fills) { imageFillsShape_ = fills; }
    void setRowHeight(int height) { rowHeight_ = height; }
    // The height of an empty-kind row; the row height when not set.
    std::function<int()> emptyRowHeight;

    // The look of `index` for the states in `option`.
    PanelRowLook lookFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Look look_;
    QFont font_;
    QSizeF imageSize_{24, 24};
    double imageCornerRadius_ = 0;
    double rowCornerRadius_ = 2;
    bool tintsImage_ = true;
    bool imageFillsShape_ = false;
    int rowHeight_ = 36;
};

}  // namespace plimo::app
