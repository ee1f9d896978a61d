/*
 * Shows a file through a child FilePreviewView placed by the asset's dimensions, or a centred
 * message when there is no asset or its file isn't downloaded. While a transition runs, the cell
 * itself can paint the grid's thumbnail at transitionFrame_, which the hooks move between the
 * grid's picture and the open place; the finish hooks end this. scale_, set in configure(),
 * affects both the size of the file view and whether the thumbnail is drawn.
 */
#include "PlimoApp/UI/Preview/QLPreviewCell.hpp"

#include <QLabel>
#include <QPainter>
#include <cmath>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoApp/Extensions/GeometryConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Preview/FilePreviewView.hpp"

namespace plimo::app {
namespace {

constexpr double kQLTopRoom = 50;     // kept free above the content when it is centred
constexpr double kQLBottomRoom = 40;  // kept free below the file view when it fills
constexpr double kQLCentreDrop = 25;  // the content's centre below the cell's

}  // namespace

// Places content of the given dimensions in the cell's coordinates. With a cell of 800 by 600,
// content of 200 by 100 and scale 1, 550 is available, nothing is too large, and the result starts
// at (300, 275) with the content's own size.
QRect QLPreviewCell::previewFrame(const QSizeF& cell, const QSizeF& dimensions, double scale) {
    const double width = cell.width();
    const double height = cell.height();
    const double available = height - kQLTopRoom;
    const QRect fill(0, 0, static_cast<int>(width), static_cast<int>(std::max(0.0, height - kQLBottomRoom)));
    if (dimensions.isEmpty()) {
        return fill;  // nothing to size by: the whole place
    }
    const QSizeF content = dimensions * scale;
    const QRectF centred((width - content.width()) / 2, kQLTopRoom + (available - content.height()) / 2,
                         content.width(), content.height());
    // The smallest whole-point rectangle around it.
    const double m = std::ceil(centred.right()) - std::floor(centred.left());
    const double n = std::ceil(centred.bottom()) - std::floor(centred.top());
    const bool enlarged = scale > 1;
    // Enlarged content is limited only once three quarters of it exceeds the room. In a cell 800
    // wide, 1000 counts as 750 and keeps its width, while 1100 counts as 825 and is cut to the
    // cell.
    const bool tooWide = m > width && (!enlarged || 0.75 * m > width);
    const bool tooTall = n > available && (!enlarged || 0.75 * n > available);
    // Enlarged content keeps its unscaled centre: its view starts 0.375 of its size
    // before the middle; other content is centred, 25 below the middle.
    const double left = enlarged ? width / 2 - 0.375 * m : width / 2 - m / 2;
    const double top = enlarged ? height / 2 - 0.375 * n : height / 2 - (n / 2 - kQLCentreDrop);
    // Clamped at 0, so the view doesn't start left of or above the cell.
    QRect frame(static_cast<int>(std::max(0.0, std::round(left))), static_cast<int>(std::max(0.0, std::round(top))),
                static_cast<int>(m), static_cast<int>(n));
    if (tooWide) {
        // setLeft() keeps the right edge and so changes the width; the width must therefore be set
        // after it. The same goes for the top and the height.
        frame.setLeft(0);
        frame.setWidth(static_cast<int>(width));
    }
    // Each direction is limited by itself, so the frame may lose the content's proportions; the
    // file view still fits pictures and movies into it undistorted.
    if (tooTall) {
        frame.setTop(0);
        frame.setHeight(fill.height());
    }
    return frame;
}

QLPreviewCell::QLPreviewCell(QWidget* parent)
    : AssetPreviewCell(parent), fileView_(new FilePreviewView(this)), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("fileCell"));
    QFont font = label_->font();
    font.setBold(true);
    font.setPixelSize(32);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    label_->setStyleSheet(QStringLiteral("color: rgba(153, 153, 153, 204);"));
    label_->setText(QStringLiteral("Preview unavailable"));
    label_->hide();
}

QLPreviewCell::~QLPreviewCell() = default;

// Runs in full even for the item already shown, so configuring it again after its download
// replaces the message with the file.
void QLPreviewCell::configure(const std::shared_ptr<Item>& item) {
    AssetPreviewCell::configure(item);
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        // Emptying the view also stops a playing movie and makes it drop a picture still on its
        // way.
        fileView_->setPreviewItem(nullptr, std::nullopt);
        showMessage(QStringLiteral("Preview unavailable"));
        return;
    }
    if (!asset->isDownloaded()) {
        fileView_->setPreviewItem(nullptr, std::nullopt);
        showMessage(QStringLiteral("Downloading..."));
        return;
    }
    // Empty text only hides the label and leaves the file view as it was, which is why show() is
    // called further down.
    showMessage(QString());
    // Set before updatePreviewSize(), which sizes the view by it; the opening and closing hooks
    // read it too.
    scale_ = asset->assetType() == AssetType::svg ? kSVGScale : 1.0;
    const std::optional<std::filesystem::path> file = asset->fileURL();
    fileView_->setPreviewItem(
        asset, file ? std::optional<PreviewItem>(PreviewItem{*file, toQString(asset->name())}) : std::nullopt);
    fileView_->show();
    // If this resizes a view that shows a picture, the view's redraw timer starts and the picture
    // is loaded again for the new size.
    updatePreviewSize();
}

void QLPreviewCell::showMessage(const QString& text) {
    label_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        label_->setText(text);
        label_->setGeometry(width() / 2 - 150, height() / 2 - 18, 300, 36);
        fileView_->hide();
    }
}

void QLPreviewCell::updatePreviewSize() {
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    // Without an asset the file view keeps its last geometry; configure() has hidden it behind a
    // message by then.
    if (!asset) {
        return;
    }
    const Size dimensions = asset->dimensions();
    fileView_->setGeometry(previewFrame(QSizeF(size()), QSizeF(dimensions.width, dimensions.height), scale_));
}

void QLPreviewCell::resizeEvent(QResizeEvent* event) {
    AssetPreviewCell::resizeEvent(event);
    updatePreviewSize();
    label_->setGeometry(width() / 2 - 150, height() / 2 - 18, 300, 36);
}

// Where the thumbnail rests while the preview is open: the asset's display rectangle in the cell
// less 50 of its height, so 800 by 550 for a cell of 800 by 600. openingAnimate() uses the same
// rule, so closing starts where opening ended.
QRectF QLPreviewCell::thumbnailTarget() const {
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    const QRectF area(0, 0, width(), std::max(0, height() - static_cast<int>(kQLTopRoom)));
    return asset ? toQRectF(asset->displayRect(toRect(area), false)) : area;
}

void QLPreviewCell::paintEvent(QPaintEvent*) {
    if (!transitionShown_ || transitionImage_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(transitionFrame_, transitionImage_);
}

// --- Transitions: the grid thumbnail grows towards the file's place, then the
// file shows.

void QLPreviewCell::openingPrepare(const PreviewTransition& transition) {
    AssetPreviewCell::openingPrepare(transition);
    // Without a picture and its frame in the grid there is nothing to grow, and the file view
    // stays as it is.
    if (transition.gridImageFrame && !transition.gridImage.isNull()) {
        fileView_->hide();
        transitionImage_ = transition.gridImage;
        // The grid's frame is in the parent's coordinates; taking off the cell's corner gives the
        // place to paint at.
        transitionFrame_ = transition.gridImageFrame->translated(-QPointF(geometry().topLeft()));
        // SVGs draw larger than their thumbnail: the thumbnail fades instead.
        transitionShown_ = scale_ <= 1;
        update();
    }
}

void QLPreviewCell::openingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::openingAnimate(transition);
    const std::shared_ptr<Item> shown = item();
    if (shown && shown->asset()) {
        // Works from the target and not from the cell's own size, which need not be the open one
        // yet.
        const QRectF area(0, 0, transition.target.width(), std::max(0, transition.target.height() - 50));
        transitionFrame_ = toQRectF(shown->asset()->displayRect(toRect(area), false));
    }
    update();
}

void QLPreviewCell::openingFinish(const PreviewTransition& transition) {
    AssetPreviewCell::openingFinish(transition);
    transitionShown_ = false;
    const std::shared_ptr<Item> shown = item();
    const std::shared_ptr<Asset> asset = shown ? shown->asset() : nullptr;
    // Undoes the hiding in openingPrepare(), but only for a downloaded file, so that the view
    // doesn't cover a message.
    fileView_->setVisible(asset && asset->isDownloaded());
    updatePreviewSize();
    update();
}

// The file view remains visible until closingAnimate(), and as a child it is drawn over the
// thumbnail prepared here.
void QLPreviewCell::closingPrepare(const PreviewTransition& transition) {
    AssetPreviewCell::closingPrepare(transition);
    if (!transition.gridImage.isNull()) {
        transitionImage_ = transition.gridImage;
        transitionFrame_ = thumbnailTarget();
        transitionShown_ = scale_ <= 1;
        update();
    }
}

void QLPreviewCell::closingAnimate(const PreviewTransition& transition) {
    AssetPreviewCell::closingAnimate(transition);
    fileView_->hide();
    if (!transitionImage_.isNull()) {
        // Shown at any scale, SVGs included: the file view has just been hidden, so the thumbnail
        // is what moves back to the grid.
        transitionShown_ = true;
    }
    if (transition.gridImageFrame) {
        transitionFrame_ = transition.gridImageFrame->translated(-QPointF(geometry().topLeft()));
    }
    update();
}

void QLPreviewCell::closingFinish(const PreviewTransition& transition) {
    AssetPreviewCell::closingFinish(transition);
    // The image is kept, but clearing the flag stops paintEvent() from drawing it. The file view
    // stays hidden until configure() or openingFinish() shows it again.
    transitionShown_ = false;
    update();
}

}  // namespace plimo::app
