/*
 * Picks a mode for one file, first by its asset type and then by its MIME type, and paints by that
 * mode. setPreviewItem() starts from an emptied view. A picture arrives later from the image
 * store, a movie drives the repaints with its own frames, and text is shown by a child editor laid
 * over the view. generation_ lets a late picture notice that it has been overtaken. A GIF that is
 * refused, a text file that won't open and a picture that fails to load end as an icon with a
 * caption.
 */
#include "PlimoApp/UI/Preview/FilePreviewView.hpp"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QMovie>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "Platform/Image/ImageLimits.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"

namespace plimo::app {

FilePreviewView::FilePreviewView(QWidget* parent)
    : QWidget(parent), text_(new QPlainTextEdit(this)), redraw_(new QTimer(this)) {
    setObjectName(QStringLiteral("filePreviewView"));
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(false);
    text_->setReadOnly(true);
    text_->setFocusPolicy(Qt::NoFocus);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: rgb(41, 41, 41); }"));
    text_->hide();
    // Starting a running single-shot timer begins its wait again, so a burst of resize events ends
    // in one load, after the last of them.
    redraw_->setSingleShot(true);
    redraw_->setInterval(kRedrawDelayMilliseconds);
    connect(redraw_, &QTimer::timeout, this, &FilePreviewView::loadPicture);
}

FilePreviewView::~FilePreviewView() = default;

void FilePreviewView::clear() {
    // A picture request still under way now carries an old number, so loadPicture()'s callback
    // drops its answer.
    ++generation_;
    mode_ = Mode::none;
    picture_ = QImage();
    caption_.clear();
    if (movie_ != nullptr) {
        movie_->stop();
        // Deletion waits for the event loop, in case the movie is still emitting a signal; the
        // pointer is cleared at once so that paintEvent() no longer uses it.
        movie_->deleteLater();
        movie_ = nullptr;
    }
    text_->clear();
    text_->hide();
    // A redraw left pending would load the next picture item a second time.
    redraw_->stop();
}

// The asset is held weakly, the item by value. Without an asset the type counts as unknown, so the
// file can only become text or an icon. The asset type goes before the MIME type: an SVG is drawn
// even if its MIME type is a text one.
void FilePreviewView::setPreviewItem(const std::shared_ptr<Asset>& asset, const std::optional<PreviewItem>& item) {
    clear();
    asset_ = asset;
    item_ = item;
    if (!item) {
        update();
        return;
    }
    const QString path = QString::fromStdString(item->file.string());
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    const AssetType assetType = asset ? asset->assetType() : AssetType::unknown;
    if (assetType == AssetType::gif) {
        // Each question to a fresh reader: asking one moves it through the file.
        const bool readable = QImageReader(path).canRead();
        QSize size = QImageReader(path).size();
        if (!size.isValid() && readable) {
            // Its reader names no size up front: the first frame tells (under Qt's
            // own allocation limit).
            size = QImageReader(path).read().size();
        }
        // Checked before a QMovie exists and plays the frames. A GIF refused here skips the other
        // branches and falls through to the icon.
        if (readable && isAcceptableRasterSize(size.width(), size.height())) {
            movie_ = new QMovie(path, QByteArray(), this);
            connect(movie_, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
            mode_ = Mode::movie;
            movie_->start();
            update();
            return;
        }
    } else if (assetType == AssetType::svg || assetType == AssetType::pdf || assetType == AssetType::eps) {
        // The mode must be set first, because loadPicture() returns at once in any other mode.
        mode_ = Mode::picture;
        loadPicture();
        return;
    } else if (type.name().startsWith(QStringLiteral("text/"))) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            mode_ = Mode::text;
            // The cut may fall inside a multi-byte character; fromUtf8() replaces or drops the
            // broken part and doesn't fail.
            text_->setPlainText(QString::fromUtf8(file.read(kMaxTextBytes)));
            text_->setGeometry(rect());
            text_->show();
            return;
        }
    }
    mode_ = Mode::icon;
    caption_ = item->title + (asset ? QLatin1Char('\n') + toQString(asset->storageUsage()) : QString());
    update();
}

// Asks for the picture in device pixels: a view of 400 by 300 at ratio 2 requests 800 by 600. Each
// call takes a new generation, so of several overlapping requests just the latest one may fill
// picture_.
void FilePreviewView::loadPicture() {
    const std::shared_ptr<Asset> asset = asset_.lock();
    if (mode_ != Mode::picture || !asset) {
        return;
    }
    const double ratio = devicePixelRatioF();
    const Size fit{std::max(1.0, width() * ratio), std::max(1.0, height() * ratio)};
    const unsigned generation = ++generation_;
    ImageStore::shared().loadPreviewImage(
        *asset, fit, [self = QPointer<FilePreviewView>(this), generation, ratio](std::optional<Image> image) {
            // The pointer is tested first, since the view may have been destroyed and generation_
            // is read through it.
            if (!self || generation != self->generation_) {
                return;
            }
            if (!image) {
                self->mode_ = Mode::icon;
                self->caption_ = self->item_ ? self->item_->title : QString();
                self->update();
                return;
            }
            self->picture_ = toQImage(*image);
            self->picture_.setDevicePixelRatio(ratio);
            self->update();
        });
}

void FilePreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    text_->setGeometry(rect());
    // Until the new picture arrives, the old one is stretched to the new size.
    if (mode_ == Mode::picture) {
        redraw_->start();  // sharp again once the size settles
    }
}

void FilePreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto drawFitted = [&](const QImage& image) {
        QSizeF shown = QSizeF(image.size()) / image.devicePixelRatio();
        // Scales up as well as down: a 100 by 50 image in a 400 by 400 view is drawn 400 by 200,
        // starting at y = 100.
        shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                          image);
    };
    switch (mode_) {
    case Mode::picture:
        if (!picture_.isNull()) {
            drawFitted(picture_);
        }
        return;
    case Mode::movie:
        if (movie_ != nullptr) {
            drawFitted(movie_->currentImage());
        }
        return;
    case Mode::icon: {
        const QImage icon = iconImage(QStringLiteral("unknown_file_type"), QSize(128, 128), devicePixelRatioF());
        // The icon's centre lies 32 above the middle to leave room for the caption. In a view 400
        // high it starts at 104, its bottom() is 231, and the caption begins at 243.
        const QRect iconRect(width() / 2 - 64, height() / 2 - 96, 128, 128);
        painter.drawImage(iconRect, icon);
        painter.setPen(QColor::fromRgbF(0.16F, 0.16F, 0.16F));
        painter.drawText(QRect(0, iconRect.bottom() + 12, width(), 40), Qt::AlignHCenter | Qt::AlignTop, caption_);
        return;
    }
    case Mode::text:
    case Mode::none: return;
    }
}

}  // namespace plimo::app
