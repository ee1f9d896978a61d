/*
 * Shows an item as a picture in a layer, over a background and under an optional line of text.
 * configure() and updateStatus() choose the background, the swatch and the text; loadPreview()
 * asks for the picture when the cell is about to show and again when the opening ends, and the
 * answer fills the layer. The transition hooks use the same layer, starting it on the grid's
 * picture frame and then fitting it to the cell. generation_ ties an answer to the latest request
 * or configuration.
 */
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/GeometryConversion.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/ColorPicker/TransparencyPattern.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"

namespace plimo::app {

ImagePreviewCell::ImagePreviewCell(QWidget* parent) : AssetPreviewCell(parent) {
    setObjectName(QStringLiteral("imagePreviewCell"));
    // The layer is drawn by paintEvent(), so a change in it shows only once the cell repaints.
    connect(&imageLayer_, &ImageLayer::changed, this, qOverload<>(&QWidget::update));
}

ImagePreviewCell::~ImagePreviewCell() = default;

void ImagePreviewCell::configure(const std::shared_ptr<Item>& item) {
    // Items are compared by object ID, so another pointer to the same object also returns here,
    // before the base's configure() runs.
    if (item && this->item() && item->objectID() == this->item()->objectID()) {
        return;  // the picture already loaded stays
    }
    // Must come first: layoutImageLayer() and updateStatus() read the item back through item().
    AssetPreviewCell::configure(item);
    ++generation_;  // a preview still on its way is for the item before
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    // An empty layer is also a signal: loadPreview() then puts grey behind it, and
    // openingPrepare() fills it with the grid's thumbnail.
    imageLayer_.setImage(QImage(), false, false);
    if (!asset) {
        showMessage(QStringLiteral("Preview unavailable"));
        return;
    }
    layoutImageLayer();
    updateStatus();
    // Comes after updateStatus(), whose message path empties the layer and would wipe the icon.
    // loadPreview() requests nothing for this type, so no picture replaces it.
    if (asset->assetType() == AssetType::unknown) {
        imageLayer_.setImage(iconImage(QStringLiteral("unknown_file_type"), QSize(128, 128), devicePixelRatioF()),
                             false, false);
    }
}

void ImagePreviewCell::updateStatus() {
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    if (!asset) {
        showMessage(QStringLiteral("Preview unavailable"));
        return;
    }
    // Colours are handled before the download check because their swatch comes from primaryColor()
    // and not from a file.
    if (asset->assetType() == AssetType::color) {
        const std::shared_ptr<Color> color = asset->primaryColor();
        if (!color) {
            showMessage(QStringLiteral("Preview unavailable"));
            return;
        }
        const QColor swatch = toQColor(color->color());
        label_ = toQString(color->displayString());
        labelShown_ = true;
        labelColor_ = contrastingTextColor(swatch);
        imageBackground_ = swatch;
        background_ = Background::checkerboard;
        update();
        return;
    }
    // The layer is left alone here, so a picture already loaded survives a status update.
    if (asset->isDownloaded()) {
        labelShown_ = false;
        imageBackground_ = QColor(Qt::transparent);
        background_ = Background::clear;
        update();
        return;
    }
    showMessage(QStringLiteral("Downloading..."));
}

void ImagePreviewCell::showMessage(const QString& text) {
    background_ = Background::white;
    imageBackground_ = QColor::fromRgbF(0.95F, 0.95F, 0.95F);
    imageLayer_.setImage(QImage(), false, false);
    label_ = text;
    labelShown_ = true;
    labelColor_ = QColor::fromRgbF(0.6F, 0.6F, 0.6F);
    layoutImageLayer();
    update();
}

// The layer takes the asset's display rectangle within the cell, or the whole cell when there is
// no asset.
void ImagePreviewCell::layoutImageLayer() {
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    const QRectF bounds(QPointF(0, 0), QSizeF(size()));
    imageLayer_.setFrame(asset ? toQRectF(asset->displayRectWithInset(toRect(bounds), 0)) : bounds);
}

void ImagePreviewCell::aboutToDisplay() { loadPreview(); }

void ImagePreviewCell::loadPreview() {
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    if (!asset || asset->assetType() == AssetType::unknown || asset->assetType() == AssetType::color) {
        return;
    }
    // Pixels, not points: the preview is drawn at the screen's density.
    const double ratio = devicePixelRatioF();
    // The parent is measured because this cell may lie on the grid's small frame during a zoom. A
    // parent of 800 by 600 at ratio 2 gives a box of 1600 by 1200 pixels to fit the asset into.
    const QSize target = parentWidget() != nullptr ? parentWidget()->size() : size();
    const Rect pixels = asset->displayRectWithInset(Rect{0, 0, target.width() * ratio, target.height() * ratio}, 0);
    // Grey goes only behind an empty layer; a thumbnail or an earlier picture stays as it is until
    // the new one arrives.
    if (imageLayer_.image().isNull()) {
        imageBackground_ = QColor::fromRgbF(0.95F, 0.95F, 0.95F);
        update();
    }
    ++previewRequests_;
    const unsigned generation = ++generation_;
    // The callback keeps the asset alive, so comparing pointers later can't mistake a new asset at
    // the same address for this one.
    ImageStore::shared().loadPreviewImage(
        *asset, Size{std::max(1.0, pixels.width), std::max(1.0, pixels.height)},
        [self = QPointer<ImagePreviewCell>(this), asset, generation, ratio](std::optional<Image> image) {
            const std::shared_ptr<Item> now = self ? self->item() : nullptr;
            // The generation catches newer requests and other items; comparing assets also catches
            // the same item having been given another asset meanwhile.
            if (!self || generation != self->generation_ || !now || now->asset() != asset) {
                return;  // gone, or showing something else by now
            }
            self->imageBackground_ = QColor(Qt::transparent);
            QImage shown = image ? toQImage(*image) : QImage();
            shown.setDevicePixelRatio(ratio);
            self->imageLayer_.setImage(shown, asset->cover(), true);
            self->update();
        });
}

void ImagePreviewCell::resizeEvent(QResizeEvent* event) {
    AssetPreviewCell::resizeEvent(event);
    layoutImageLayer();
}

void ImagePreviewCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (background_) {
    case Background::clear: break;
    case Background::white: painter.fillRect(rect(), Qt::white); break;
    case Background::checkerboard: painter.fillRect(rect(), transparencyBackground()); break;
    }
    const QRectF frame = imageLayer_.frame();
    if (imageBackground_.isValid() && imageBackground_.alpha() > 0) {
        painter.fillRect(frame, imageBackground_);
    }
    painter.save();
    // Keeps both the picture and the label inside the frame; restore() lifts the clip and the
    // label's opacity again.
    painter.setClipRect(frame);
    imageLayer_.paint(painter);
    if (labelShown_ && !label_.isEmpty()) {
        QFont font = this->font();
        font.setBold(true);
        // Set in pixels despite the constant's name, so the text's size doesn't depend on the
        // screen's dots per inch.
        font.setPixelSize(kLabelPointSize);
        painter.setFont(font);
        painter.setOpacity(labelOpacity_);
        painter.setPen(labelColor_);
        // Whole coordinates keep the text box off half points: a centre at x = 200.5 becomes 201,
        // and the box runs from 51 to 351.
        const QPointF centre(std::round(frame.center().x()), std::round(frame.center().y()));
        painter.drawText(QRectF(centre.x() - 150, centre.y() - 20, 300, 40), Qt::AlignCenter, label_);
    }
    painter.restore();
}

// --- Transitions: the grid's picture grows into the preview and back.

void ImagePreviewCell::openingPrepare(const PreviewTransition& transition) {
    AssetPreviewCell::openingPrepare(transition);
    if (transition.gridFrame) {
        setGeometry(transition.gridFrame->adjusted(2, 2, -2, -2));
    }
    // The label stays invisible during the zoom; openingFinish() brings it back.
    labelOpacity_ = 0;
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    if (transition.gridImageFrame) {
        // Moves the frame from the parent's coordinates into the cell's own, so it must follow
        // setGeometry(). With the grid frame at (100, 100) the cell starts at (102, 102), and a
        // picture at (110, 120) lands at (8, 18).
        imageLayer_.setFrame(transition.gridImageFrame->translated(-QPointF(geometry().topLeft())));
    }
    // A picture already loaded is better than the thumbnail and is kept. A colour needs none, as
    // its swatch is painted as the frame's background.
    if (imageLayer_.image().isNull() && asset && asset->assetType() != AssetType::color &&
        !transition.gridImage.isNull()) {
        imageLayer_.setImage(transition.gridImage, asset->cover(), false);
    }
}

void ImagePreviewCell::openingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::openingAnimate(transition);
    // Leaves the grid's picture frame for the one that fits the cell; later resizes repeat this
    // through resizeEvent().
    layoutImageLayer();
}

void ImagePreviewCell::openingFinish(const PreviewTransition& transition) {
    AssetPreviewCell::openingFinish(transition);
    if (item() && item()->asset()) {
        updateStatus();
    } else {
        showMessage(QStringLiteral("Preview unavailable"));
    }
    // Must follow updateStatus(), which for a downloaded file clears the very grey that
    // loadPreview() puts behind an empty layer. The new request also overtakes one still running
    // from aboutToDisplay().
    loadPreview();
    labelOpacity_ = 0.8;
    update();
}

// Only the label needs work here: the picture follows the cell's size through resizeEvent().
void ImagePreviewCell::closingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::closingAnimate(transition);
    labelOpacity_ = 0;
    update();
}

}  // namespace plimo::app
