// The row of the kit's pop-up list menus, as an item delegate: an optional
// leading image (imageSize square), the title, and an optional detail text at the
// right, `rightInset` from the row's right edge. The pointer over a row shows the
// highlight background (black at 5 %) and hides the separator, which otherwise
// lies wholly inside the row along its bottom edge. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/ListCell.hpp"

namespace plimo::app {

class MenuItemCell : public RowCell {
    Q_OBJECT

public:
    explicit MenuItemCell(QObject* parent = nullptr);

    double imageSize() const { return imageSize_; }  // 20 at first
    void setImageSize(double size) { imageSize_ = size; }
    double rightInset() const { return rightInset_; }  // 8 at first
    void setRightInset(double inset) { rightInset_ = inset; }

    static CellText titleText();
    static CellText detailText();
    // A row `cell`'s parts: the image only when `hasImage`, the detail `detailWidth`
    // wide (0: none, so the title may reach 4 + rightInset from the right edge).
    static CellLayout layout(const QRect& cell, bool hasImage, double imageSize, double rightInset, int detailWidth);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    double separatorY(const QRectF& cell) const override { return cell.bottom() - separatorWidth() * 0.5; }

private:
    double imageSize_ = 20;
    double rightInset_ = 8;
};

}  // namespace plimo::app
