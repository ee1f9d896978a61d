/*
 * Holds the look of one asset cell and paints it: a picture, colour swatch or placeholder over a
 * background, then the name band, badges, colour label, selection frame and progress ring.
 * configure() turns an item into stored state such as dimensions, fills, label and badges, and
 * layout() supplies the rectangles from which the image frame is computed. The picture and the
 * load state arrive separately through setImage() and setLoadState(), so a cell can be painted
 * before its thumbnail exists. paint() works from that stored state and never looks at the item.
 * The setters here request no repaint of their own.
 */
#include "PlimoApp/UI/CollectionViewCells/AssetCellContentView.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/ItemBackground.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/LabelStyle.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"
#include "PlimoApp/PUIKit/VQProgressLayer.hpp"

namespace plimo::app {

namespace {

constexpr double kContentCornerRadius = 2;
constexpr double kFrameCornerRadius = 3;
constexpr double kSelectionFrameWidth = 2;
constexpr double kRingLineWidth = 3;
constexpr double kRingIndicatorSize = 0.6;
constexpr double kLabelOpacity = 0.8;

const QColor& assetCellBandColor() {
    static const QColor color = QColor::fromRgbF(0.95F, 0.95F, 0.95F, 0.8F);
    return color;
}

// The checkerboard behind translucent swatches: two 8-point greys on white.
const QImage& transparencyTile(double ratio) {
    // One tile is shared by every cell and rebuilt when the pixel ratio differs from the last one
    // painted.
    static QImage tile;
    if (tile.isNull() || tile.devicePixelRatio() != ratio) {
        tile = iconImage(QStringLiteral("transparency_background"), QSize(16, 16), ratio);
        if (tile.isNull()) {
            tile = QImage(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
            // The ratio has to be stored on the fallback too: the check above compares it, and the
            // tile must still measure 16 points. At ratio 2 it is 32 × 32 pixels.
            tile.setDevicePixelRatio(ratio);
            tile.fill(Qt::white);
        }
    }
    return tile;
}

QRectF toQRectF(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

}  // namespace

// The theme is applied here so that frameColor_ is set before the first ring or selection frame
// uses it.
AssetCellContentView::AssetCellContentView(QWidget* host) : host_(host), contentBackground_(style::fillColor()) {
    applyTheme();
}

AssetCellContentView::~AssetCellContentView() = default;

void AssetCellContentView::setHost(QWidget* host) {
    if (host != host_) {
        host_ = host;
        if (ring_) {
            // The ring repaints its host; a cell that moved to another grid makes a new one.
            const bool spinning = ringShown_;
            ring_.reset();
            ringShown_ = false;
            if (spinning && loadState_) {
                const LoadState state = *loadState_;
                // setLoadState() returns early for an unchanged state, so the state is forgotten
                // first; otherwise the new host would get no ring.
                loadState_.reset();
                setLoadState(state, false);
            }
        }
    }
}

VQProgressLayer& AssetCellContentView::ensureRing() {
    if (!ring_) {
        // The layer repaints its host; taken out of the host's children so that it
        // lives exactly as long as this view.
        ring_.reset(new VQProgressLayer(host_.data()));
        ring_->setParent(nullptr);
        ring_->setIndeterminateIndicatorSize(kRingIndicatorSize);
        ring_->setLineWidth(kRingLineWidth, false);
        // Stopping ends the spin itself: a hidden ring that kept turning would
        // repaint the grid for as long as the cell lives. The view draws the ring
        // only while the state is pending or in progress.
        ring_->setHidesWhenStopped(false);
    }
    return *ring_;
}

void AssetCellContentView::configure(Item& item) {
    const std::shared_ptr<Asset> asset = item.asset();
    // A missing asset counts as unknown, which is why the other branches may dereference the
    // asset.
    fileType_ = asset ? asset->assetType() : AssetType::unknown;
    switch (fileType_) {
    case AssetType::color: {
        setLoadState(LoadState::complete, false);
        // Only the stored size changes here; the image frame follows at the next layout().
        dimensions_ = QSizeF(0, 0);  // the swatch takes the whole content
        std::optional<QColor> display;
        if (const std::shared_ptr<Color> color = asset->primaryColor()) {
            display = toQColor(color->color());
            showColorSwatch(*display);
        }
        showColorLabel(display, *asset);
        break;
    }
    case AssetType::unknown: showPlaceholderImage(); return;  // the placeholder shows its own badge
    default: showFileAsset(item, *asset); break;
    }
    updateBadges(item);
}

// Stores the values only. The frame is recomputed by layoutImageLayer() or layout(), so one of
// them has to follow.
void AssetCellContentView::setDimensions(const QSizeF& dimensions, bool cover) {
    dimensions_ = dimensions;
    cover_ = cover;
}

// The dimensions are set before layoutImageLayer(), which computes the frame from them.
void AssetCellContentView::showFileAsset(Item& item, Asset& asset) {
    setItemBackground(item);
    const Size size = asset.dimensions();
    setDimensions(QSizeF(size.width, size.height), asset.cover());
    layoutImageLayer();
}

void AssetCellContentView::setItemBackground(Item& item) {
    const ItemBackground background = item.background();
    checkerboard_ = background.patternImage.has_value();
    // While the checkerboard is on, paint() uses the tile and ignores this colour.
    contentBackground_ = checkerboard_ ? QColor(Qt::white) : toQColor(background.color);
}

void AssetCellContentView::setContentBackground(const QColor& color) {
    checkerboard_ = false;
    contentBackground_ = color;
}

// A translucent colour, say alpha 0.5, shows the checkerboard through it and has no border. An
// opaque one turns the checkerboard off.
void AssetCellContentView::showColorSwatch(const QColor& color) {
    imageBackground_ = color;
    if (color.alphaF() < 1) {
        imageBorderWidth_ = 0;
        checkerboard_ = true;
    } else {
        checkerboard_ = false;
        // Value 1 with saturation 0 is white alone: opaque yellow also has value 1, but its
        // saturation is 1, so it gets no outline.
        const bool pureWhite = color.toHsv().valueF() == 1 && color.toHsv().hsvSaturationF() == 0;
        imageBorderWidth_ = pureWhite ? 1 : 0;
    }
}

void AssetCellContentView::showColorLabel(const std::optional<QColor>& color, Asset& asset) {
    const std::shared_ptr<Color> primary = asset.primaryColor();
    // Without a primary colour the text is empty, and paint() then draws no label.
    showColorLabel(color, primary ? toQString(primary->displayString()) : QString());
}

void AssetCellContentView::showColorLabel(const std::optional<QColor>& color, const QString& text) {
    labelShown_ = true;
    // The text contrasts with the swatch it lies on; with no swatch colour to measure against, it
    // falls back to the dark text colour.
    labelColor_ = color ? contrastingTextColor(*color) : style::darkTextColor();
    labelText_ = text;
}

void AssetCellContentView::showPlaceholderImage() {
    setDimensions(QSizeF(kPlaceholderSide, kPlaceholderSide), false);
    layoutImageLayer();
    const int side = static_cast<int>(kPlaceholderSide);
    // Goes to the layer directly, because this class's setImage() would mark the picture as a real
    // thumbnail. The flag below makes scaledImage() draw the icon afresh at the painted size
    // instead of stretching this one.
    imageLayer_.setImage(iconImage(QStringLiteral("unknown_file_type"), QSize(side, side), 2), false, false);
    placeholderShown_ = true;
    badgeStack_.setBadges({BadgeStack::Badge::error()});
}

// Bounds of 100 × 80 give an area of 96 × 76; bounds under 4 points give zero, never a negative
// size.
QRectF AssetCellContentView::imageFrame() const {
    // In the content's own coordinates: the bounds less the 2-point margin all round.
    const Rect bounds{0, 0, std::max(0.0, bounds_.width() - 4), std::max(0.0, bounds_.height() - 4)};
    return toQRectF(Asset::displayRect(Size{dimensions_.width(), dimensions_.height()}, bounds, kImageInset, cover_));
}

// Also clears what a colour asset left in a reused cell. Otherwise its swatch fill would lie
// behind the file's thumbnail and its label on top.
void AssetCellContentView::layoutImageLayer() {
    imageBackground_.reset();
    imageBorderWidth_ = 0;
    imageLayer_.setFrame(imageFrame());
    labelShown_ = false;
}

void AssetCellContentView::layout(const QRectF& bounds, const QRectF& contentRect) {
    // Stored before the frame is computed, since imageFrame() reads bounds_.
    bounds_ = bounds;
    contentRect_ = contentRect;
    imageLayer_.setFrame(imageFrame());
}

// In the same coordinates as contentRect_, while paint() draws the same strip relative to the
// content's corner.
QRectF AssetCellContentView::nameBandFrame() const {
    return {contentRect_.x(), contentRect_.bottom() - kBandHeight, contentRect_.width(), kBandHeight};
}

// Repeating the current state does nothing, so a running ring is not restarted. The first call
// always takes effect, because no state is stored yet.
void AssetCellContentView::setLoadState(LoadState state, bool animated) {
    if (loadState_ == state) {
        return;
    }
    loadState_ = state;
    switch (state) {
    case LoadState::pending:
    case LoadState::inProgress: {
        VQProgressLayer& ring = ensureRing();
        // Grey while waiting, the theme's colour once the download runs. Moving from one to the
        // other recolours the same ring.
        ring.setIndeterminateTint(state == LoadState::pending ? QColor(Qt::lightGray) : frameColor_);
        ringShown_ = true;
        ring.startAnimating(animated);
        break;
    }
    case LoadState::failed:
    case LoadState::complete:
        // A cell that never had to wait has no ring, and none is created just to be stopped.
        if (ring_) {
            ring_->stopAnimating(animated);
        }
        // paint() leaves the ring out from now on, even when the stop is animated.
        ringShown_ = false;
        break;
    }
}

void AssetCellContentView::setSelected(bool selected) { selected_ = selected; }

void AssetCellContentView::applyTheme() {
    frameColor_ = ThemeManager::shared().current()->primaryColor();
    // A pending ring keeps its grey, so only one in progress takes the new colour.
    if (ring_ && loadState_ == LoadState::inProgress) {
        ring_->setIndeterminateTint(frameColor_);
    }
}

std::vector<BadgeStack::Badge> AssetCellContentView::statusBadges(Item& item) {
    std::vector<BadgeStack::Badge> badges;
    const std::shared_ptr<Asset> asset = item.asset();
    if (asset && asset->assetType() == AssetType::unknown) {
        badges.push_back(BadgeStack::Badge::error());
    }
    // A change the service refused stays here, unsent: it shows as failed, not as
    // waiting, also on an item that was synced before.
    if (item.isRecovered()) {
        // An unknown file already carries the error badge, so a refused change does not add a
        // second one.
        if (badges.empty()) {
            badges.push_back(BadgeStack::Badge::error());
        }
    } else if (item.isNew() || (asset && asset->isFileNew())) {
        badges.push_back(BadgeStack::Badge::uploading());
    }
    return badges;
}

// The status is read from the item now, but the type badge comes from fileType_, so configure()
// must have run for this item first. Status badges come before the type badge.
void AssetCellContentView::updateBadges(Item& item) {
    std::vector<BadgeStack::Badge> badges = statusBadges(item);
    if (hasBadge(fileType_)) {
        badges.push_back(BadgeStack::Badge::typeBadge(fileType_));
    }
    badgeStack_.setBadges(std::move(badges));
}

void AssetCellContentView::setImage(const QImage& image) {
    imageLayer_.setImage(image, false, false);
    placeholderShown_ = false;
}

void AssetCellContentView::clearImage() {
    imageLayer_.setImage(QImage(), false, false);
    placeholderShown_ = false;
    // Frees the scaled copy; its empty size also makes the next scaledImage() call build a new
    // one.
    scaled_ = QImage();
}

const QImage& AssetCellContentView::scaledImage(const QSize& pixels, double ratio) {
    const QImage& image = imageLayer_.image();
    // The cache key changes with the picture and the pixel size with the layout or screen density,
    // so either one renews the copy.
    if (scaledSource_ != image.cacheKey() || scaled_.size() != pixels) {
        // Scaled once per picture and size, as an icon caches its pixmaps: smooth
        // scaling at every repaint would cost more than the rest of the cell. Every
        // cell without a picture shows the same icon: drawn once per size and
        // density and shared, not copied into each cell.
        scaled_ = placeholderShown_
                      ? iconImage(QStringLiteral("unknown_file_type"), (QSizeF(pixels) / ratio).toSize(), ratio)
                      : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledSource_ = image.cacheKey();
    }
    return scaled_;
}

void AssetCellContentView::paint(QPainter& painter, double ratio) {
    // The content: rounded (square while selected, filling the frame). Its corners
    // are drawn by the fill alone; the picture is clipped to the rectangle, which a
    // raster painter does far faster than a rounded clip.
    const double radius = selected_ ? 0 : kContentCornerRadius;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QBrush background = checkerboard_ ? QBrush(transparencyTile(ratio)) : QBrush(contentBackground_);
    if (radius > 0) {
        QPainterPath content;
        content.addRoundedRect(contentRect_, radius, radius);
        painter.fillPath(content, background);
    } else {
        painter.fillRect(contentRect_, background);
    }
    // The clip and the shift to the content's corner last until restore(). Everything up to there
    // uses content coordinates; the selection frame and ring after it use the cell's.
    painter.setClipRect(contentRect_, Qt::IntersectClip);
    painter.translate(contentRect_.topLeft());
    const QRectF image = imageLayer_.frame();
    if (!imageHidden_) {
        if (imageBackground_) {
            painter.fillRect(image, *imageBackground_);
        }
        if (imageBorderWidth_ > 0) {
            painter.setPen(QPen(QColor::fromRgbF(0.9F, 0.9F, 0.9F), imageBorderWidth_));
            // A pen is centred on its path, so the rectangle moves in by half the width. On a
            // swatch 40 points wide, a 1-point line runs from 0.5 to 39.5 and covers 0 to 40
            // without spilling over.
            const double half = imageBorderWidth_ / 2;
            painter.drawRect(image.adjusted(half, half, -half, -half));
        }
        // Device pixels: a frame of 90 × 60 points at ratio 2 needs a copy of 180 × 120.
        const QSize pixels = (image.size() * ratio).toSize();
        // The cached copy serves only a finished, uncropped picture. During a fade, in cover mode
        // or without an image, the layer paints itself.
        if (imageLayer_.fadeProgress() >= 1 && !imageLayer_.cover() && !imageLayer_.image().isNull() &&
            !pixels.isEmpty()) {
            painter.drawImage(image, scaledImage(pixels, ratio));
        } else {
            imageLayer_.paint(painter);
        }
    }
    if (!bandHidden_) {
        painter.fillRect(QRectF(0, contentRect_.height() - kBandHeight, contentRect_.width(), kBandHeight),
                         assetCellBandColor());
    }
    // Painted after the picture and the band, so badges stay visible above both.
    badgeStack_.paint(painter, ratio);
    if (labelShown_ && !labelText_.isEmpty()) {
        // 100 × 20, centred on the swatch (the centre rounded to whole points).
        const QPointF centre(std::round(image.center().x()), std::round(image.center().y()));
        painter.setOpacity(kLabelOpacity);
        painter.setPen(labelColor_);
        painter.setFont(systemFont(13));
        painter.drawText(QRectF(centre.x() - 50, centre.y() - 10, 100, 20), Qt::AlignCenter, labelText_);
        painter.setOpacity(1);
    }
    painter.restore();

    if (selected_) {
        // The frame is the outer shape minus one inset by 2 points, with corner radii 3 and 3 - 2
        // + 1 = 2. It is filled after restore(), because the content's clip could cut it off.
        QPainterPath frame;
        frame.addRoundedRect(bounds_, kFrameCornerRadius, kFrameCornerRadius);
        QPainterPath inner;
        inner.addRoundedRect(
            bounds_.adjusted(kSelectionFrameWidth, kSelectionFrameWidth, -kSelectionFrameWidth, -kSelectionFrameWidth),
            kFrameCornerRadius - kSelectionFrameWidth + 1, kFrameCornerRadius - kSelectionFrameWidth + 1);
        painter.fillPath(frame.subtracted(inner), frameColor_);
    }
    if (ringShown_ && ring_) {
        // Centred from the size of the bounds alone, which takes their origin to be (0, 0).
        const QRectF ring((bounds_.width() - kRingSide) / 2, (bounds_.height() - kRingSide) / 2, kRingSide, kRingSide);
        ring_->paint(painter, ring);
    }
}

}  // namespace plimo::app
