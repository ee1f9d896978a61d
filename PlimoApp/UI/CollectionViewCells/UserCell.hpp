// A plain row of a person: a picture, a title and a detail line under it; the
// owner fills all three. A widget cell; GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Collection/CollectionWidgetCell.hpp"

class QLabel;

namespace plimo::app {

class VQImageView;

class UserCell : public CollectionWidgetCell {
    Q_OBJECT

public:
    static constexpr int kImageSide = 32;

    explicit UserCell(QObject* parent = nullptr);

    VQImageView* imageView() const { return imageView_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* detailLabel() const { return detailLabel_; }

private:
    void layoutContent();

    VQImageView* imageView_;
    QLabel* titleLabel_;
    QLabel* detailLabel_;
};

}  // namespace plimo::app
