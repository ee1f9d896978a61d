#include "PlimoApp/UI/Dashboard/PreviewView.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Utilities/Geometry.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"

namespace plimo::app {
namespace {

constexpr int kPreviewMargin = 40;  // around the picture, clear of the corner bars

VQButton* previewMarkerButton(QWidget* parent, const QString& image, PMButtonStyle style) {
    auto* button = new VQButton(parent);
    button->apply(style);
    button->setBorderWidth(1);
    button->setTitle(QString());
    button->setImage(iconImage(image, QSize(PreviewView::kMarkerSide, PreviewView::kMarkerSide)));
    button->setFixedSize(PreviewView::kMarkerSide, PreviewView::kMarkerSide);
    return button;
}

}  // namespace

PreviewView::PreviewView(ContentPage& page)
    : QWidget(&page),
      page_(page),
      statusToolbar_(new Toolbar(this)),
      optionsToolbar_(new Toolbar(this)),
      errorButton_(previewMarkerButton(this, QStringLiteral("badge_error"), PMButtonStyle::primary)),
      uploadingButton_(previewMarkerButton(this, QStringLiteral("badge_uploading"), PMButtonStyle::subtle)),
      typeButton_(previewMarkerButton(this, QStringLiteral("type_sketch"), PMButtonStyle::subtle)) {
    setObjectName(QStringLiteral("previewView"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    errorButton_->setBackgroundColor(QColor(255, 97, 97));
    errorButton_->setBackgroundHoverColor(QColor(207, 74, 74));
    uploadingButton_->setBackgroundColor(QColor::fromRgbF(0.95F, 0.95F, 0.95F, 0.6F));
    uploadingButton_->setToolTip(QStringLiteral("Waiting to sync"));
    typeButton_->setBackgroundColor(QColor::fromRgbF(0.95F, 0.95F, 0.95F, 0.6F));
    typeButton_->setEnabled(false);
    statusToolbar_->setObjectName(QStringLiteral("previewStatusToolbar"));
    optionsToolbar_->setObjectName(QStringLiteral("previewOptionsToolbar"));
    hide();
}

std::vector<PreviewView::Marker> PreviewView::markers(const Item& item) {
    const std::shared_ptr<Asset> asset = item.asset();
    if (asset && asset->assetType() == AssetType::unknown) {
        return {Marker::error};
    }
    std::vector<Marker> shown;
    if (item.isNew()) {
        shown.push_back(item.isRecovered() ? Marker::error : Marker::uploading);
    }
    if (asset && badge(asset->assetType())) {
        shown.push_back(Marker::type);
    }
    return shown;
}

void PreviewView::open(const QModelIndex& index) {
    source_ = index;
    setGeometry(0, 0, page_.width() - (page_.isInspectorHidden() ? 0 : ContentPage::kInspectorWidth), page_.height());
    raise();
    QWidget::show();
    setFocus();
    setToolbarsHidden(false);
    show(index);
}

void PreviewView::close() {
    if (!isVisible()) {
        return;
    }
    hide();
    emit dismissed();
}

bool PreviewView::page(int step) {
    const QAbstractItemModel* model = current_.model();
    if (model == nullptr) {
        return false;
    }
    for (int row = current_.row() + step; row >= 0 && row < model->rowCount(); row += step) {
        const QModelIndex next = model->index(row, 0);
        if (itemAt(next)) {
            show(next);
            emit moved(next);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Item> PreviewView::itemAt(const QModelIndex& index) const {
    const std::optional<Selectable> row = page_.object(index);
    return row && row->item && row->item->itemType() == ItemType::asset ? row->item : nullptr;
}

void PreviewView::show(const QModelIndex& index) {
    current_ = index;
    updateToolbars();
    loadPicture();
}

void PreviewView::loadPicture() {
    const unsigned generation = ++generation_;
    image_ = QImage();
    caption_.clear();
    const std::shared_ptr<Item> item = itemAt(current_);
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        update();
        return;
    }
    caption_ = toQString(asset->name()) + QLatin1Char('\n') + toQString(asset->storageUsage());
    update();
    const Size fit{static_cast<double>(std::max(1, width() - 2 * kPreviewMargin)),
                   static_cast<double>(std::max(1, height() - 2 * kPreviewMargin))};
    ImageStore::shared().loadPreviewImage(*asset, fit,
                                          [self = QPointer<PreviewView>(this), generation](std::optional<Image> image) {
                                              if (!self || generation != self->generation_ || !image) {
                                                  return;  // closed, moved on, or nothing to show: the caption stays
                                              }
                                              self->image_ = toQImage(*image);
                                              self->update();
                                          });
}

void PreviewView::updateToolbars() {
    statusToolbar_->items.clear();
    const std::shared_ptr<Item> item = itemAt(current_);
    if (item) {
        for (const Marker marker : markers(*item)) {
            switch (marker) {
            case Marker::error:
                statusToolbar_->items.push_back(std::make_shared<Toolbar::Item>(errorButton_, QStringLiteral("error")));
                break;
            case Marker::uploading:
                statusToolbar_->items.push_back(
                    std::make_shared<Toolbar::Item>(uploadingButton_, QStringLiteral("uploading")));
                break;
            case Marker::type: {
                const std::optional<std::string_view> badgeName = badge(item->asset()->assetType());
                typeButton_->setImage(
                    iconImage(toQString(badgeName.value_or("type_sketch")), QSize(kMarkerSide, kMarkerSide)));
                statusToolbar_->items.push_back(std::make_shared<Toolbar::Item>(typeButton_, QStringLiteral("type")));
                break;
            }
            }
        }
    }
    for (VQButton* button : {errorButton_, uploadingButton_, typeButton_}) {
        button->hide();
    }
    statusToolbar_->reloadItems();
    const int count = static_cast<int>(statusToolbar_->items.size());
    statusToolbar_->setGeometry(kToolbarInset, kToolbarInset, count * (kMarkerSide + 8), kMarkerSide);
    optionsToolbar_->setGeometry(width() - kToolbarInset - kMarkerSide, kToolbarInset, kMarkerSide, kMarkerSide);
}

void PreviewView::setToolbarsHidden(bool hidden) {
    statusToolbar_->setVisible(!hidden);
    optionsToolbar_->setVisible(!hidden);
}

void PreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.98F, 0.98F, 0.98F));
    const QRect area = rect().adjusted(kPreviewMargin, kPreviewMargin, -kPreviewMargin, -kPreviewMargin);
    if (!image_.isNull()) {
        const double ratio = image_.devicePixelRatio();
        QSize shown = (QSizeF(image_.size()) / ratio).toSize();
        if (shown.width() > area.width() || shown.height() > area.height()) {
            shown.scale(area.size(), Qt::KeepAspectRatio);  // never enlarged, only fitted
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(
            QRect(QPoint(area.center().x() - shown.width() / 2, area.center().y() - shown.height() / 2), shown),
            image_);
        return;
    }
    if (caption_.isEmpty()) {
        return;
    }
    const QImage icon = iconImage(QStringLiteral("unknown_file_type"), QSize(128, 128), devicePixelRatioF());
    const QRect iconRect(area.center().x() - 64, area.center().y() - 96, 128, 128);
    painter.drawImage(iconRect, icon);
    painter.setPen(QColor::fromRgbF(0.16F, 0.16F, 0.16F));
    painter.drawText(QRect(area.left(), iconRect.bottom() + 12, area.width(), 40), Qt::AlignHCenter | Qt::AlignTop,
                     caption_);
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: page(-1); return;
    case Qt::Key_Right: page(+1); return;
    case Qt::Key_Space:
    case Qt::Key_Escape:
        if (!event->isAutoRepeat()) {
            close();
        }
        return;
    case Qt::Key_Alt: setToolbarsHidden(true); return;
    default: QWidget::keyPressEvent(event);
    }
}

void PreviewView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Alt) {
        setToolbarsHidden(false);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    pressPosition_ =
        event->button() == Qt::LeftButton ? std::optional<QPoint>(event->position().toPoint()) : std::nullopt;
    QWidget::mousePressEvent(event);
}

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressPosition_ || !(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - *pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    pressPosition_.reset();
    if (current_.isValid()) {
        page_.transfer().dragRows({current_}, current_, this);
    }
}

void PreviewView::mouseDoubleClickEvent(QMouseEvent*) {
    setToolbarsHidden(true);
    close();
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    optionsToolbar_->setGeometry(width() - kToolbarInset - kMarkerSide, kToolbarInset, kMarkerSide, kMarkerSide);
    if (!isVisible()) {
        return;
    }
    if (resizeTimer_ != 0) {
        killTimer(resizeTimer_);
    }
    resizeTimer_ = startTimer(kResizeIdleMilliseconds);
}

void PreviewView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != resizeTimer_) {
        QWidget::timerEvent(event);
        return;
    }
    killTimer(resizeTimer_);
    resizeTimer_ = 0;
    loadPicture();
}

}  // namespace plimo::app
