/*
 * Shows a large preview of an asset over a content page, zooming out of its grid cell and back
 * into it. open() and page() go through show(), which picks and fills a cell for the item's kind;
 * open() and close() then take the grid's geometry from transition() and hand runTransition() the
 * frames. open_ tells a preview in use from one still zooming home, which is visible but lets the
 * mouse through. The corner toolbars, paging, drags and the zoom home work from current_, the
 * index shown.
 */
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AnimateHelpers.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/BasicAnimation.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"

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
    // The type marker only informs: it is disabled, and updateToolbars() gives its item no action.
    typeButton_->setEnabled(false);
    statusToolbar_->setObjectName(QStringLiteral("previewStatusToolbar"));
    optionsToolbar_->setObjectName(QStringLiteral("previewOptionsToolbar"));
    hide();
}

// The order here is the order in the toolbar. An unknown asset type gives the error marker alone.
// Error wins over uploading, so an item both recovered and new with a badged type gives error and
// type, and a merely new one gives uploading and type.
std::vector<PreviewView::Marker> PreviewView::markers(const Item& item) {
    const std::shared_ptr<Asset> asset = item.asset();
    if (asset && asset->assetType() == AssetType::unknown) {
        return {Marker::error};
    }
    std::vector<Marker> shown;
    // As the grid's badges: a refused change shows as failed, synced before or not.
    if (item.isRecovered()) {
        shown.push_back(Marker::error);
    } else if (item.isNew()) {
        shown.push_back(Marker::uploading);
    }
    if (asset && badge(asset->assetType())) {
        shown.push_back(Marker::type);
    }
    return shown;
}

void PreviewView::open(const QModelIndex& index) {
    source_ = index;
    open_ = true;
    // Undoes what close() set, as the preview can be opened again while it is still zooming home.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Set before show() and transition(), which both work out the cell's frame from this widget's
    // size; the inspector, when visible, stays uncovered.
    setGeometry(0, 0, page_.width() - (page_.isInspectorHidden() ? 0 : ContentPage::kInspectorWidth), page_.height());
    raise();
    QWidget::show();
    setFocus();
    setToolbarsHidden(false);
    show(index);
    if (cell_ == nullptr) {
        return;
    }
    PreviewTransition zoom = transition(index);
    AssetPreviewCell* cell = cell_;
    cell->openingPrepare(zoom);
    // Read between the two calls, so the zoom starts from wherever openingPrepare() left the cell.
    const QRect from = cell->geometry();
    cell->openingAnimate(zoom);
    QPointer<AssetPreviewCell> opened(cell);
    runTransition(zoom.gridFrame ? from : QRect(), zoom.target, [opened, zoom] {
        if (opened) {
            opened->openingFinish(zoom);
        }
    });
}

void PreviewView::close(bool animated) {
    if (!open_) {
        return;
    }
    // Cleared first, which makes a second close() return at once and paintEvent() leave out the
    // background.
    open_ = false;
    // The grid takes the pointer and the keyboard back while the cell zooms home.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    update();
    emit dismissed();
    if (cell_ == nullptr) {
        hide();
        return;
    }
    AssetPreviewCell* cell = cell_;
    if (!animated) {
        // No zoom home: the grid may already show other rows.
        PreviewTransition none;
        none.target = cellFrame();
        AnimationEngine::shared().removeAll(cell);
        cell->closingPrepare(none);
        cell->closingFinish(none);
        hide();
        return;
    }
    // Uses current_, not the index opened with, so after paging the cell zooms to the grid cell of
    // the asset shown last.
    const PreviewTransition zoom = transition(current_);
    cell->closingPrepare(zoom);
    cell->closingAnimate(zoom);
    QPointer<PreviewView> self(this);
    QPointer<AssetPreviewCell> closing(cell);
    runTransition(cell->geometry(), zoom.gridFrame.value_or(QRect()), [self, closing, zoom] {
        if (closing) {
            closing->closingFinish(zoom);
        }
        // This also runs when open() interrupts the zoom; open_ is true again by then, and the
        // preview must stay up.
        if (self && !self->open_) {
            self->hide();
        }
    });
}

// At 1000 by 700 the cell sits at (40, 40) with a size of 920 by 620.
QRect PreviewView::cellFrame() const {
    return rect().adjusted(kPreviewMargin, kPreviewMargin, -kPreviewMargin, -kPreviewMargin);
}

void PreviewView::runTransition(const QRect& from, const QRect& to, std::function<void()> finished) {
    AssetPreviewCell* cell = cell_;
    // The earlier transition's zoom or fade stops here; what the cell animates itself
    // in step with this one (a text style's glide) goes on.
    AnimationEngine::shared().remove(cell, QStringLiteral("previewZoom"));
    AnimationEngine::shared().remove(cell, QStringLiteral("previewFade"));
    // Ignores whether the animation finished or was removed, so the cell's finishing step runs
    // either way.
    auto finish = [finished = std::move(finished)](bool) { finished(); };
    // An empty `from` means a fade in at `to`; an empty `to` means a fade out in place.
    if (from.isEmpty() || to.isEmpty()) {
        // No grid cell to zoom from or to: a fade.
        const bool in = !to.isEmpty();
        if (in) {
            cell->setGeometry(to);
        }
        auto fade = std::make_unique<BasicAnimation>(in ? 0.0 : 1.0, in ? 1.0 : 0.0, kTransitionDuration);
        fade->completion = std::move(finish);
        auto* effect = installFadeEffect(cell);
        // show() and a later zoom call setGraphicsEffect(nullptr), which deletes the effect,
        // possibly during the fade; the QPointer turns null and the setter then does nothing.
        QPointer<QGraphicsOpacityEffect> shown(effect);
        AnimationEngine::shared().add(
            cell, QStringLiteral("previewFade"), [shown] { return QVariant(shown ? shown->opacity() : 1.0); },
            [shown](const QVariant& value) {
                if (shown) {
                    shown->setOpacity(value.toDouble());
                }
            },
            std::move(fade));
        return;
    }
    // Drops a fade's effect, whose partial opacity would otherwise stay on the zooming cell.
    cell->setGraphicsEffect(nullptr);
    auto zoom = std::make_unique<BasicAnimation>(QVariant(QRectF(from)), QVariant(QRectF(to)), kTransitionDuration);
    zoom->completion = std::move(finish);
    AnimationEngine::shared().add(cell, QStringLiteral("previewZoom"), "geometry", std::move(zoom));
}

CollectionCell* PreviewView::gridCell(const QModelIndex& index) const {
    const auto* cells = qobject_cast<const CellDelegate*>(page_.grid()->itemDelegate());
    return cells != nullptr && index.isValid() ? cells->cellForIndex(index) : nullptr;
}

// Collects what a zoom between grid and preview needs. A row that is scrolled out of the viewport,
// or has no area, leaves gridFrame unset; open() and close() then pass an empty rectangle, which
// runTransition() turns into a fade.
PreviewTransition PreviewView::transition(const QModelIndex& index) const {
    PreviewTransition zoom;
    zoom.target = cellFrame();
    zoom.duration = kTransitionDuration;
    zoom.gridCell = gridCell(index);
    FlowGridView* grid = page_.grid();
    const QRect visual = index.isValid() ? grid->visualRect(index) : QRect();
    if (!visual.isEmpty() && grid->viewport()->rect().intersects(visual)) {
        // visualRect() is in viewport coordinates; the offset takes it by way of the page into
        // this widget's. With the viewport at (200, 50) in the page and the preview at (0, 0), a
        // cell at (10, 20) lands at (210, 70).
        const QPoint offset = grid->viewport()->mapTo(&page_, QPoint(0, 0)) - pos();
        zoom.gridFrame = visual.translated(offset);
        if (auto* asset = qobject_cast<AssetCell*>(zoom.gridCell.data())) {
            const ImageLayer& layer = asset->contentView().imageLayer();
            zoom.gridImageFrame = layer.frame().translated(QPointF(zoom.gridFrame->topLeft()) + QPointF(2, 2));
            zoom.gridImage = layer.image();
        }
    }
    return zoom;
}

// Walks in steps of -1 or +1 past rows that hold no asset: from row 4, if row 5 has none, +1 shows
// row 6. It doesn't wrap at either end; the preview keeps its row and false is returned.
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

// Null for a row without an item or with one that is no asset; page() and updateToolbars() rely on
// that.
std::shared_ptr<Item> PreviewView::itemAt(const QModelIndex& index) const {
    const std::optional<Selectable> row = page_.object(index);
    return row && row->item && row->item->itemType() == ItemType::asset ? row->item : nullptr;
}

void PreviewView::show(const QModelIndex& index) {
    current_ = index;
    const std::shared_ptr<Item> item = itemAt(index);
    const AssetPreviewCell::Kind kind = AssetPreviewCell::kind(item.get());
    // One cell per kind is made on first need and kept. The reference reaches into cells_, so
    // assigning it stores the new cell.
    AssetPreviewCell*& cell = cells_[kind];
    if (cell == nullptr) {
        cell = AssetPreviewCell::make(kind, this);
        cell->lower();  // under the corner bars
    }
    if (cell_ != nullptr && cell_ != cell) {
        AnimationEngine::shared().removeAll(cell_);
        cell_->hide();
    }
    cell_ = cell;
    // A fade out ends at opacity 0, so an effect left from the last closing would keep the reused
    // cell invisible.
    cell->setGraphicsEffect(nullptr);
    cell->setDelegate(this);
    cell->configure(item);
    cell->setGeometry(cellFrame());
    cell->show();
    cell->aboutToDisplay();
    updateToolbars();
}

void PreviewView::updateToolbars() {
    statusToolbar_->items.clear();
    const std::shared_ptr<Item> item = itemAt(current_);
    if (item) {
        for (const Marker marker : markers(*item)) {
            switch (marker) {
            case Marker::error:
                statusToolbar_->items.push_back(std::make_shared<Toolbar::Item>(
                    errorButton_, QStringLiteral("error"),
                    [this](Toolbar::Item&) { showMarkerMenu(ContentPage::Badge::error, errorButton_); }));
                break;
            case Marker::uploading:
                statusToolbar_->items.push_back(std::make_shared<Toolbar::Item>(
                    uploadingButton_, QStringLiteral("uploading"),
                    [this](Toolbar::Item&) { showMarkerMenu(ContentPage::Badge::uploading, uploadingButton_); }));
                break;
            case Marker::type: {
                // markers() gives the type marker only for an item with an asset, so asset() isn't
                // null here.
                const std::optional<std::string_view> badgeName = badge(item->asset()->assetType());
                typeButton_->setImage(
                    iconImage(toQString(badgeName.value_or("type_sketch")), QSize(kMarkerSide, kMarkerSide)));
                statusToolbar_->items.push_back(std::make_shared<Toolbar::Item>(typeButton_, QStringLiteral("type")));
                break;
            }
            }
        }
    }
    // The same three buttons serve one item after another, so one not needed now must not linger
    // from the item before.
    for (VQButton* button : {errorButton_, uploadingButton_, typeButton_}) {
        button->hide();
    }
    statusToolbar_->reloadItems();
    const int count = static_cast<int>(statusToolbar_->items.size());
    // Two markers take 2 * (kMarkerSide + 8); with none the toolbar has no width.
    statusToolbar_->setGeometry(kToolbarInset, kToolbarInset, count * (kMarkerSide + 8), kMarkerSide);
    optionsToolbar_->setGeometry(width() - kToolbarInset - kMarkerSide, kToolbarInset, kMarkerSide, kMarkerSide);
}

void PreviewView::showMarkerMenu(ContentPage::Badge badge, QWidget* marker) {
    // The same menus as the grid's badges open, hanging from the marker.
    if (QMenu* menu = page_.badgeMenu(itemAt(current_), badge)) {
        page_.popUpBadgeMenu(menu, marker, QPoint(0, marker->height()));
    }
}

void PreviewView::setToolbarsHidden(bool hidden) {
    statusToolbar_->setVisible(!hidden);
    optionsToolbar_->setVisible(!hidden);
}

void PreviewView::paintEvent(QPaintEvent*) {
    if (!open_) {
        return;  // closing: only the cell, zooming home, shows
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.98F, 0.98F, 0.98F));
}

void PreviewView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: page(-1); return;
    case Qt::Key_Right: page(+1); return;
    case Qt::Key_Space:
    case Qt::Key_Escape:
        // A Space held down since before the preview opened keeps repeating; those repeats are
        // swallowed rather than closing it.
        if (!event->isAutoRepeat()) {
            close();
        }
        return;
    case Qt::Key_Alt: setToolbarsHidden(true); return;
    case Qt::Key_Return:
    // Arms the release handler; a repeat of a held key disarms it.
    case Qt::Key_Enter: returnPressed_ = !event->isAutoRepeat(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void PreviewView::keyReleaseEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Alt: setToolbarsHidden(false); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On the release, as on the page's grid: the press may have ended an edit elsewhere.
        if (returnPressed_ && !event->isAutoRepeat()) {
            returnPressed_ = false;
            page_.beginEditingNameInInspector();
        }
        return;
    default: QWidget::keyReleaseEvent(event);
    }
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    // Other buttons clear the position, so they can't start a drag.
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
    // Cleared before dragging, so later moves of the same press don't start a second drag.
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
    // A cell in transition has its geometry set by the animation, which a resize must not
    // override.
    if (cell_ != nullptr && open_ && !cell_->isTransitioning()) {
        cell_->setGeometry(cellFrame());
    }
    if (!isVisible()) {
        return;
    }
    // Restarted on each resize while visible, so the timer fires once the size has been still for
    // kResizeIdleMilliseconds.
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
    // startTimer() timers repeat, so this one is stopped after its first shot.
    killTimer(resizeTimer_);
    resizeTimer_ = 0;
    if (auto* image = qobject_cast<ImagePreviewCell*>(cell_)) {
        image->loadPreview();  // at the size the resize ended on
    }
}

}  // namespace plimo::app
