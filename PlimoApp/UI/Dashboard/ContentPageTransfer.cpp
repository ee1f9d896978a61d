/*
 * Turns mouse input on a page's grid into drags and clipboard copies, and hands drags arriving
 * over the grid to the page's hooks. It all enters through an event filter on the grid's viewport.
 * A left press on a row is remembered; once the pointer has moved far enough, the page is asked
 * whether a drag may begin, then the selected rows' writers and a picture are gathered and the
 * drag runs to its end within that call. Afterwards usage is counted if the drag ended outside the
 * program's windows. What may be dragged, written or dropped is the page's decision, not made
 * here.
 */
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <string>

#include "Platform/Pasteboard/PasteboardWriter.hpp"
#include "PlimoCore/ImageStore/ImageStore.hpp"
#include "PlimoCore/LocalAPI/DistributedNotification.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/General/AssetType.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/Extensions/GeometryConversion.hpp"
#include "PlimoApp/Extensions/ImageConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/Collection/CellDelegate.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/PUIKit/ImageLayer.hpp"
#include "PlimoApp/PUIKit/Toast.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/AssetCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/InlineNoteCell.hpp"
#include "PlimoApp/UI/CollectionViewCells/TextStyleCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Dashboard/PreviewView.hpp"
#include "PlimoApp/UI/Preview/ImagePreviewCell.hpp"
#include "PlimoApp/UI/Preview/QLPreviewCell.hpp"

namespace plimo::app {
namespace {

// One runner shared by all pages of the process. While it is empty, runDrag() runs the real drag,
// so setting an empty runner brings that back.
ContentPageTransfer::DragRunner& transferDragRunner() {
    static ContentPageTransfer::DragRunner runner;
    return runner;
}

ContentPageTransfer::DragEndReader& transferDragEndReader() {
    static ContentPageTransfer::DragEndReader reader;
    return reader;
}

// Samples the pointer and the application's state at the moment of the call, so it has to run
// right after the drag, before either changes.
ContentPageTransfer::DragEnd transferReadDragEnd(Qt::DropAction action) {
    return {action, QCursor::pos(), QGuiApplication::applicationState() == Qt::ApplicationActive};
}

void transferShowToast(QWidget& in, const QString& message) {
    auto* toast = new Toast(message);  // owned by `in` once shown
    toast->show(&in, ContentPageTransfer::kToastSeconds);
}

}  // namespace

// A QObject child of the page, so it goes away with the page at the latest. The page's grid must
// exist already, because its viewport is taken here.
ContentPageTransfer::ContentPageTransfer(ContentPage& page)
    : QObject(&page), page_(page), viewport_(page.grid()->viewport()) {
    viewport_->installEventFilter(this);
    // Without this Qt would not send drag events to the viewport, and the filter would have none
    // to pass to the page.
    viewport_->setAcceptDrops(true);
}

void ContentPageTransfer::setDragRunner(DragRunner runner) { transferDragRunner() = std::move(runner); }

// Blocks until the drag is over. With a runner set, `actions` and `defaultAction` go unused and
// the runner's answer stands as the drag's result.
Qt::DropAction ContentPageTransfer::runDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction) {
    return transferDragRunner() ? transferDragRunner()(drag) : drag.exec(actions, defaultAction);
}

ContentPageTransfer::DragEnd ContentPageTransfer::readDragEnd(Qt::DropAction action) {
    return transferDragEndReader() ? transferDragEndReader()(action) : transferReadDragEnd(action);
}

void ContentPageTransfer::setDragEndReader(DragEndReader reader) { transferDragEndReader() = std::move(reader); }

// A drag that nothing accepted counts as not outside. With another program in front it is outside,
// wherever the pointer is. Otherwise the pointer decides: with one visible window covering 0 to
// 800 across and 0 to 600 down, an end at (500, 300) is inside and one at (900, 300) is outside.
bool ContentPageTransfer::endedOutside(const DragEnd& end) {
    if (end.action == Qt::IgnoreAction) {
        return false;
    }
    if (!end.applicationActive) {
        return true;
    }
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // The frame geometry includes the title bar, so ending there is still inside. Hidden
        // windows keep a geometry too and must not count.
        if (window->isVisible() && window->frameGeometry().contains(end.globalPosition)) {
            return false;
        }
    }
    return true;
}

// The name is trimmed and quoted: " Logo " gives "Copied 'Logo'". A name of nothing but spaces
// falls back to the asset type's name, without quotes. A primary color adds its hex text after a
// dash.
QString ContentPageTransfer::copiedMessage(const Asset& asset) {
    const QString name = toQString(asset.name()).trimmed();
    QString message = QStringLiteral("Copied ") + (name.isEmpty() ? toQString(plimo::name(asset.assetType()))
                                                                  : QLatin1Char('\'') + name + QLatin1Char('\''));
    if (const std::shared_ptr<Color> color = asset.primaryColor()) {
        message += QStringLiteral(" - ") + toQString(color->string(ColorFormat::Hex));
    }
    return message;
}

void ContentPageTransfer::copyItem(const QModelIndex& index) {
    const std::optional<Selectable> object = page_.object(index);
    const std::shared_ptr<Item> item = object ? object->item : nullptr;
    const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
    if (!asset) {
        return;
    }
    // Nothing is copied before the download is complete; the user gets a notice instead, except
    // for an asset of unknown type, which is passed over silently.
    if (!asset->isDownloaded()) {
        if (asset->assetType() != AssetType::unknown) {
            transferShowToast(page_, QStringLiteral("Downloading..."));
        }
        return;
    }
    // Asked for before the clipboard is cleared, so a row without a writer leaves the clipboard's
    // contents alone.
    const std::shared_ptr<PasteboardWriter> writer = page_.pasteboardWriter(index);
    if (!writer) {
        return;
    }
    QtPasteboard& pasteboard = QtPasteboard::general();
    pasteboard.clearContents();
    if (!pasteboard.writeObjects({writer})) {
        return;
    }
    // Reached only after a successful write, so usage, event and toast each stand for a copy that
    // took place.
    item->trackUsage();
    Session::trackEvent("Copied Assets");
    transferShowToast(page_, copiedMessage(*asset));
}

// Picks the picture by source: a swatch for colors, then the open preview if it shows this row,
// then the grid's cell. A null pixmap means the drag runs without a picture of ours.
QPixmap ContentPageTransfer::dragImage(const QModelIndex& index, const Item& item) const {
    const std::shared_ptr<Asset> asset = item.asset();
    if (asset && asset->assetType() == AssetType::color) {
        QPixmap swatch(kColorDragImageSide, kColorDragImageSide);
        // A new pixmap's contents are undefined, so it is cleared first; a color asset without a
        // primary color keeps this transparent square.
        swatch.fill(Qt::transparent);
        if (const std::shared_ptr<Color> color = asset->primaryColor()) {
            swatch.fill(toQColor(color->color()));
        }
        return swatch;
    }
    const double ratio = page_.grid()->devicePixelRatioF();
    // A drag out of the open preview shows what the preview shows; the grid's cell
    // of the row lies covered under it.
    if (const PreviewView* preview = page_.previewView();
        preview != nullptr && preview->isOpen() && preview->currentIndex() == index) {
        return preview->currentCell() != nullptr ? previewDragImage(*preview->currentCell(), ratio) : QPixmap();
    }
    const auto* cells = qobject_cast<const CellDelegate*>(page_.grid()->itemDelegate());
    // May be null. The casts below then all give null as well, and the function ends with an empty
    // picture.
    CollectionCell* cell = cells ? cells->cellForIndex(index) : nullptr;
    if (const auto* note = qobject_cast<const InlineNoteCell*>(cell)) {
        return note->dragImage(ratio);
    }
    if (const auto* style = qobject_cast<const TextStyleCell*>(cell)) {
        return style->dragImage(ratio);
    }
    auto* assetCell = qobject_cast<AssetCell*>(cell);
    if (assetCell == nullptr || !assetCell->imageLoaded()) {
        return {};
    }
    // The thumbnail as the cell shows it: at the size of its frame in points, with
    // the screen's pixels (a 2x screen's thumbnail has twice the frame's pixels).
    const ImageLayer& layer = assetCell->contentView().imageLayer();
    const QImage& image = layer.image();
    const QSize pixels = (layer.frame().size() * ratio).toSize();
    if (image.isNull() || pixels.isEmpty()) {
        return {};
    }
    // Example: a frame of 120 by 90 points at ratio 2 needs 240 by 180 pixels. A covering image of
    // 400 by 400 is scaled to 240 by 240, and the cut below removes 30 pixels at the top and 30 at
    // the bottom.
    QImage shown = image.scaled(pixels, layer.cover() ? Qt::KeepAspectRatioByExpanding : Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    if (shown.size() != pixels) {
        // A covering picture is cut to the frame around its middle, as it shows.
        shown = shown.copy(
            QRect(QPoint((shown.width() - pixels.width()) / 2, (shown.height() - pixels.height()) / 2), pixels));
    }
    QPixmap picture = QPixmap::fromImage(shown);
    // Marks the pixels as belonging to a denser screen; otherwise 240 by 180 pixels would be drawn
    // as that many points, twice the cell's size.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QPixmap ContentPageTransfer::previewDragImage(const AssetPreviewCell& cell, double ratio) {
    if (const auto* image = qobject_cast<const ImagePreviewCell*>(&cell)) {
        const QImage& shown = image->imageLayer().image();
        const QSize size = image->imageFrame().size().toSize();
        if (shown.isNull() || size.isEmpty()) {
            return {};
        }
        // The frame is in points, so it is multiplied by the ratio to get pixels. The image is
        // stretched to exactly that frame, matching its size on screen.
        QPixmap picture =
            QPixmap::fromImage(shown.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    if (qobject_cast<const QLPreviewCell*>(&cell) != nullptr) {
        const std::shared_ptr<Item> item = cell.item();
        const std::shared_ptr<Asset> asset = item ? item->asset() : nullptr;
        return asset ? filePreviewDragImage(*asset, ratio) : QPixmap();
    }
    return {};  // a text style's preview has no picture to drag
}

// Looks in the image cache with the asset cells' reuse identifier and, when nothing is there, uses
// the unknown file type icon. A cached picture is sized by the asset's display rectangle within a
// square of kFilePreviewDragSide.
QPixmap ContentPageTransfer::filePreviewDragImage(const Asset& asset, double ratio) {
    // Only what is in memory already: a drag never waits for a thumbnail.
    const std::optional<Image> cached =
        ImageStore::shared().existingCache(asset, std::string(AssetCell::kReuseIdentifier));
    if (!cached) {
        return QPixmap::fromImage(
            iconImage(QStringLiteral("unknown_file_type"), QSize(kMaxDragImageSide, kMaxDragImageSide), ratio));
    }
    const QSize size =
        toQRectF(asset.displayRectInBounds(Rect{0, 0, kFilePreviewDragSide, kFilePreviewDragSide})).size().toSize();
    if (size.isEmpty()) {
        return {};
    }
    QPixmap picture =
        QPixmap::fromImage(toQImage(*cached).scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    return picture;
}

bool ContentPageTransfer::beginDrag(const QModelIndex& index, Qt::KeyboardModifiers modifiers,
                                    std::optional<QPoint> pointer) {
    if (!page_.shouldBeginDrag(index, modifiers)) {
        return false;
    }
    // The selection is read only after shouldBeginDrag(), which may change it: pressing an
    // unselected item while three others are selected drags that one item alone.
    return dragRows(page_.grid()->selectionModel()->selectedIndexes(), index, viewport_, pointer);
}

// Gives the point of the picture that sits under the pointer, in points from its top left corner.
// `pointer` must be in viewport coordinates, as the cell's frame is.
QPoint ContentPageTransfer::hotSpot(const QModelIndex& pressed, const QPixmap& image,
                                    std::optional<QPoint> pointer) const {
    const QSizeF size = image.deviceIndependentSize();
    const QPointF centre(size.width() / 2, size.height() / 2);
    const auto* cells = qobject_cast<const CellDelegate*>(page_.grid()->itemDelegate());
    CollectionCell* cell = cells ? cells->cellForIndex(pressed) : nullptr;
    // With the preview open, the cell lies under it and its place says nothing about the picture,
    // so the centre is used, as it is without a pointer or a cell.
    if (!pointer || cell == nullptr || (page_.previewView() != nullptr && page_.previewView()->isOpen())) {
        return centre.toPoint();
    }
    const QRect frame = page_.grid()->visualRect(pressed);
    // A card hangs beside the pointer, so whatever the pointer aims at stays in
    // sight; a thumbnail's picture lies where the cell's picture lay.
    if (qobject_cast<const InlineNoteCell*>(cell) != nullptr || qobject_cast<const TextStyleCell*>(cell) != nullptr) {
        // A negative hot spot lies outside the picture, so the picture is drawn that far to the
        // right of and below the pointer.
        return QPoint(-kCardPictureOffset, -kCardPictureOffset);
    }
    if (qobject_cast<const AssetCell*>(cell) != nullptr) {
        // Example: a cell centred at (200, 150), pressed at (220, 140), with a 120 by 90 picture
        // centred at (60, 45), gives (80, 35). The picture's middle then falls on the cell's
        // middle.
        return (QPointF(*pointer - frame.center()) + centre).toPoint();
    }
    return centre.toPoint();
}

// Answers whether a drag ran, not whether anything accepted it. Rows without a writer are left
// out.
bool ContentPageTransfer::dragRows(QModelIndexList rows, const QModelIndex& pressed, QWidget* source,
                                   std::optional<QPoint> pointer) {
    // A selection's indexes come in no particular order. Sorting puts the entries in grid order
    // and fixes the order in which dragEnded() walks the items, which matters because that walk
    // can stop early.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<PasteboardItem> entries;
    std::vector<std::shared_ptr<Item>> items;
    for (const QModelIndex& row : rows) {
        if (std::shared_ptr<PasteboardWriter> writer = page_.pasteboardWriter(row)) {
            entries.push_back(PasteboardItem::promising(std::move(writer)));
            const std::optional<Selectable> object = page_.object(row);
            // Kept in step with `entries`: a row that has a writer but no item adds a null here.
            items.push_back(object ? object->item : nullptr);
        }
    }
    // Leaves before the session hooks, so the page hears of a beginning only when a drag really
    // runs, and of an end only after a beginning.
    if (entries.empty()) {
        return false;
    }
    auto* drag = new QDrag(source);  // Qt deletes it when the drag ends
    // The drag takes ownership of the mime data.
    drag->setMimeData(new PasteboardMimeData(std::move(entries)));
    const std::optional<Selectable> shown = page_.object(pressed);
    if (shown && shown->item) {
        // The picture shows the pressed row only, however many rows are carried.
        const QPixmap image = dragImage(pressed, *shown->item);
        if (!image.isNull()) {
            drag->setPixmap(image);
            drag->setHotSpot(hotSpot(pressed, image, pointer));
        }
    }
    // The drag runs its own event loop, in which the page can be closed and this object deleted
    // with it. After that neither members nor `page_` may be touched; this local pointer is what
    // can still be asked.
    const QPointer<ContentPageTransfer> alive(this);
    page_.dragSessionWillBegin(rows);
    const Qt::DropAction action = runDrag(*drag, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!alive) {
        return true;  // the page closed while the drag ran
    }
    page_.dragSessionEnded();
    dragEnded(readDragEnd(action), items);
    return true;
}

// Counts one use per item for a drag that ended outside, labelled with the page's reuse
// identifier, or "unknown" when the page has no description.
void ContentPageTransfer::dragEnded(const DragEnd& end, const std::vector<std::shared_ptr<Item>>& items) {
    if (!endedOutside(end)) {
        return;
    }
    const std::shared_ptr<PageDescription>& description = page_.pageDescription();
    const std::string source = description ? toStdString(description->reuseIdentifier().rawValue) : "unknown";
    for (const std::shared_ptr<Item>& item : items) {
        if (!item) {
            return;  // the walk stops at the first row that is no item
        }
        DistributedNotification::post(DistributedNotification::Name::didDragOutside);
        item->trackUsage();
        Session::trackEvent("Asset Used", {{"source", source}});
    }
}

// Answers true for the four drag events, which keeps them from the grid's own handling; other
// events pass on to the grid.
bool ContentPageTransfer::handleDragEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // Comes before dragOperation(), because this hook prepares the overlay's texts and the
        // next one may show the overlay.
        page_.draggingEntered(*drag);
        const Qt::DropAction action = page_.dragOperation(*drag);
        drag->setDropAction(action);
        // Accepted even when refused, so the page keeps hearing the drag's moves and
        // its leave, which hide the overlay again.
        drag->accept();
        return true;
    }
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Asked again on every move, since the answer may change along the way. The page's action
        // is set explicitly, so it replaces the one Qt proposed.
        const Qt::DropAction action = page_.dragOperation(*drag);
        if (action == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            drag->setDropAction(action);
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave: page_.draggingExited(); return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (page_.performDrop(*drop)) {
            drop->acceptProposedAction();
        } else {
            drop->ignore();
        }
        return true;
    }
    default: return false;
    }
}

// Returning true swallows the event. Presses, releases and double clicks are passed on, so the
// grid still does its own selecting; a move is swallowed only when it ran a drag.
bool ContentPageTransfer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != viewport_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Any new press forgets the last one. Only a left press on a row is kept, so a movement
        // that began on empty space or with another button does not start a drag.
        pressPosition_.reset();
        if (mouse->button() == Qt::LeftButton) {
            pressIndex_ = page_.grid()->indexAt(mouse->position().toPoint());
            if (pressIndex_.isValid()) {
                pressPosition_ = mouse->position().toPoint();
            }
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressPosition_ || !(mouse->buttons() & Qt::LeftButton)) {
            return false;
        }
        // The distance is the sum of both directions: with a start distance of 10, moving 6 across
        // and 5 down (11) begins the drag, while 4 and 5 (9) does not.
        if ((mouse->position().toPoint() - *pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
            return false;
        }
        // Cleared before the drag, so each press gets one attempt: if the page refuses, later
        // moves go to the grid until the next press. Clearing afterwards could touch this object
        // once the page is gone.
        pressPosition_.reset();
        return pressIndex_.isValid() && beginDrag(pressIndex_, mouse->modifiers(), mouse->position().toPoint());
    }
    case QEvent::MouseButtonRelease: pressPosition_.reset(); return false;
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = page_.grid()->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            copyItem(index);
        }
        return false;  // the grid still reports the double click (the kits page opens kits by it)
    }
    default: return handleDragEvent(event);
    }
}

}  // namespace plimo::app
