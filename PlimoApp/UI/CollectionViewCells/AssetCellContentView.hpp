// Everything an asset cell draws except its name text: the item's background, the
// thumbnail (or a colour swatch with its value, or the unknown-file placeholder),
// the band behind the name, a small ring while the file is pending or downloading,
// the selection frame and the badge row. It reads the item and asset it is given
// and observes nothing; the cell drives it.
//
// A painter object in the cell's coordinates (origin top-left, y down); every look
// is state it holds, so laying out, recolouring and reuse never redraw anything but
// the cell. GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Sync/AssetFileNotification.hpp"
#include "PlimoApp/PUIKit/ImageLayer.hpp"
#include "PlimoApp/UI/CollectionViewCells/BadgeStack.hpp"

class QPainter;
class QWidget;

namespace plimo {
class Asset;
class Item;
}  // namespace plimo

namespace plimo::app {

class VQProgressLayer;

class AssetCellContentView {
public:
    using LoadState = AssetFileNotification::Status;

    static constexpr double kBandHeight = 20;
    static constexpr double kRingSide = 10;
    static constexpr double kImageInset = 8;
    static constexpr double kPlaceholderSide = 200;

    // `host` repaints when the ring moves (the grid's viewport); it may be none.
    explicit AssetCellContentView(QWidget* host = nullptr);
    ~AssetCellContentView();
    AssetCellContentView(const AssetCellContentView&) = delete;
    AssetCellContentView& operator=(const AssetCellContentView&) = delete;

    void setHost(QWidget* host);

    // Shows the asset of `item` by its type, then its badges. Requires: the item
    // has an asset.
    void configure(Item& item);
    // Lays every part out for the cell's `bounds` and the content rectangle.
    void layout(const QRectF& bounds, const QRectF& contentRect);
    // Places the image for the dimensions and cover flag and clears the swatch look.
    void layoutImageLayer();
    void showPlaceholderImage();
    void showFileAsset(Item& item, Asset& asset);
    void showColorSwatch(const QColor& color);
    void showColorLabel(const std::optional<QColor>& color, Asset& asset);
    // Shows `text` over the swatch in the colour's contrasting text colour.
    void showColorLabel(const std::optional<QColor>& color, const QString& text);
    // The asset's dimensions and cover flag (after its file changed).
    void setDimensions(const QSizeF& dimensions, bool cover);

    void setLoadState(LoadState state, bool animated);
    std::optional<LoadState> loadState() const { return loadState_; }
    bool isRingShown() const { return ringShown_; }
    VQProgressLayer* ring() const { return ring_.get(); }

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The ring's tint and the selection frame follow the theme.
    void applyTheme();

    // The badge lists: status badges (error for an unknown type; error for an item
    // or asset that carries a sync error, so a refused change shows as one whether
    // or not it was ever synced; else uploading for a new item or file), then the
    // type badge.
    static std::vector<BadgeStack::Badge> statusBadges(Item& item);
    void updateBadges(Item& item);
    BadgeStack& badgeStack() { return badgeStack_; }
    const BadgeStack& badgeStack() const { return badgeStack_; }

    ImageLayer& imageLayer() { return imageLayer_; }
    // Shows a thumbnail stretched to the image frame.
    void setImage(const QImage& image);
    void clearImage();
    void setImageHidden(bool hidden) { imageHidden_ = hidden; }
    bool isImageHidden() const { return imageHidden_; }

    void setContentBackground(const QColor& color);
    // The background follows the item's choice (a colour or the checkerboard).
    void setItemBackground(Item& item);

    bool isNameBandHidden() const { return bandHidden_; }
    void setNameBandHidden(bool hidden) { bandHidden_ = hidden; }
    QRectF nameBandFrame() const;  // in the cell's coordinates

    // What the swatch shows, for the owner and the tests.
    std::optional<QColor> imageBackground() const { return imageBackground_; }
    double imageBorderWidth() const { return imageBorderWidth_; }
    bool showsCheckerboard() const { return checkerboard_; }
    bool isLabelShown() const { return labelShown_; }
    const QString& labelText() const { return labelText_; }
    QColor labelColor() const { return labelColor_; }
    AssetType fileType() const { return fileType_; }
    QSizeF dimensions() const { return dimensions_; }
    bool cover() const { return cover_; }
    QRectF contentRect() const { return contentRect_; }

    void paint(QPainter& painter, double ratio);

private:
    VQProgressLayer& ensureRing();
    // The picture scaled to `pixels`, kept until the picture or the size changes.
    const QImage& scaledImage(const QSize& pixels, double ratio);
    QRectF imageFrame() const;

    QPointer<QWidget> host_;
    ImageLayer imageLayer_;
    bool imageHidden_ = false;
    std::unique_ptr<VQProgressLayer> ring_;
    bool ringShown_ = false;
    std::optional<LoadState> loadState_;
    AssetType fileType_ = AssetType::color;
    BadgeStack badgeStack_;

    QRectF bounds_;
    QRectF contentRect_;
    QSizeF dimensions_{0, 0};  // nothing to fit: the image takes the whole content
    bool cover_ = false;
    bool selected_ = false;
    bool bandHidden_ = true;
    QColor contentBackground_;
    bool checkerboard_ = false;
    std::optional<QColor> imageBackground_;
    double imageBorderWidth_ = 0;
    bool labelShown_ = false;
    QString labelText_;
    QColor labelColor_;
    QColor frameColor_;
    QImage scaled_;
    qint64 scaledSource_ = 0;
    bool placeholderShown_ = false;  // the image layer holds the shared placeholder icon
};

}  // namespace plimo::app
