// One tile of the inspector's file cuts: the asset's image above a 20-point strip
// with the cut's name in capitals. The image keeps its proportions (fitted, or
// covering for assets that cover), is never enlarged, and sits on whole points. A
// press lights the tile (white 0.9, 0.2 s); when the light goes the title is the
// cut's name again (the inspector writes "Copied" in between). A painted cell.
// GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <optional>

#include "PlimoCore/Models/General/FileCutType.hpp"
#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"

namespace plimo::app {

class FileCutCell : public CollectionCell {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    static constexpr const char* kReuseIdentifier = "FileCutCell";
    static constexpr int kTitleStrip = 20;
    static constexpr int kImageInset = 3;
    static constexpr double kHighlightDuration = 0.2;

    explicit FileCutCell(QObject* parent = nullptr);
    ~FileCutCell() override;

    static void registerIn(CellDelegate& delegate);

    // The image and how to place it; zero `dimensions` take the image's pixel size,
    // or the cell's size without an image.
    void setImage(const QImage& image, bool cover, QSizeF dimensions);
    const QImage& image() const { return image_; }
    std::optional<FileCutType> type() const { return type_; }
    void setType(std::optional<FileCutType> type) { type_ = type; }
    const QString& title() const { return title_; }
    void setTitle(const QString& title, const QColor& color);
    const QColor& titleColor() const { return titleColor_; }

    // Where the image is drawn, in cell coordinates (the strip is at the bottom).
    QRectF imageFrame() const;
    // The frame computed when the image or the size last changed.
    QRectF imageLayerFrame() const { return imageLayerFrame_; }

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);

    void prepareForReuse() override;
    void applyLayoutAttributes(const QRect& frame, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    void paint(QPainter& painter) override;
    QString accessibleName() const override { return title_; }

private:
    QImage image_;
    bool cover_ = false;
    QSizeF dimensions_;
    QRectF imageLayerFrame_;
    std::optional<FileCutType> type_;
    QString title_;
    QColor titleColor_;
    QColor background_;
};

}  // namespace plimo::app
