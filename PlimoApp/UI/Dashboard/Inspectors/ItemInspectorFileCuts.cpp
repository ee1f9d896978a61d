// The asset inspector's file-cut tiles: the copy on a double click and the drag of
// a cut out of the application.
#include <QDrag>
#include <QPixmap>
#include <QWidget>

#include "Platform/Pasteboard/PasteboardItem.hpp"
#include "PlimoCore/Import/ItemPasteboardItem.hpp"
#include "PlimoCore/Models/Catalog/Asset.hpp"
#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Session/Metrics.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/Pasteboard/PasteboardMimeData.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/FileCutCell.hpp"
#include "PlimoApp/UI/Dashboard/ContentPageTransfer.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/ItemInspector.hpp"

namespace plimo::app {
namespace {

// The colour of code keywords, which the copied tile's title borrows.
const QColor kFileCutCopiedColor(255, 97, 97);

}  // namespace

void ItemInspector::didDoubleClick(InspectorListView&, IndexPath path) { copyFileCut(path); }

// The cut comes from the tile on screen, not from cuts_, so double clicks can be passed on from
// rows of every kind: a row whose cell is no FileCutCell, or whose tile has no type yet, ends at
// the check below with nothing copied or counted.
void ItemInspector::copyFileCut(std::optional<IndexPath> path) {
    const std::shared_ptr<Item> shown = item();
    if (!path || !shown) {
        return;
    }
    auto* tile = qobject_cast<FileCutCell*>(listView()->cellForRow(*path));
    if (tile == nullptr || !tile->type()) {
        return;
    }
    const FileCutType cut = *tile->type();
    // Built before the pasteboard is cleared, so that when no writer can be made the user's
    // earlier clipboard contents survive.
    std::shared_ptr<ItemPasteboardItem> writer = ItemPasteboardItem::make(shown, cut);
    if (!writer) {
        return;
    }
    QtPasteboard& pasteboard = QtPasteboard::general();
    pasteboard.clearContents();
    (void)pasteboard.writeObjects({writer});
    tile->setTitle(QStringLiteral("Copied"), kFileCutCopiedColor);
    shown->trackUsage();
    Metrics::track("File Cut Used", {{"type", std::string(rawValue(cut))}, {"method", "Double Click"}});
}

// The section is looked up afresh because its index depends on which sections are built now. The
// row bounds also protect fileCutWriter, which indexes cuts_ directly after this check: with three
// cuts, items 0 to 2 pass and 3 is refused.
bool ItemInspector::canDragFileCut(IndexPath path) const {
    const std::shared_ptr<Asset> shown = asset();
    const std::optional<int> cutsSection = sectionIndex(InspectorSection::Identifier::alternateCuts);
    return shown && shown->isDownloaded() && !isColorAsset() && cutsSection && path.section == *cutsSection &&
           path.item >= 0 && path.item < static_cast<int>(cuts_.size());
}

std::shared_ptr<PasteboardWriter> ItemInspector::fileCutWriter(IndexPath path) const {
    const std::shared_ptr<Item> shown = item();
    if (!shown || !canDragFileCut(path)) {
        return nullptr;
    }
    return ItemPasteboardItem::make(shown, cuts_[std::size_t(path.item)]);
}

bool ItemInspector::beginDrag(InspectorListView& list, IndexPath path) {
    std::shared_ptr<PasteboardWriter> writer = fileCutWriter(path);
    if (!writer) {
        return false;  // refused: nothing is downloaded for it either
    }
    if (list.selectedRow() != path) {
        list.selectRow(path);
    }
    std::vector<PasteboardItem> entries;
    entries.push_back(PasteboardItem::promising(std::move(writer)));
    auto* drag = new QDrag(&list);  // Qt deletes it when the drag ends
    // The drag takes ownership of the mime data, so neither object is deleted here.
    drag->setMimeData(new PasteboardMimeData(std::move(entries)));
    if (!image_.isNull()) {
        const QPixmap picture = QPixmap::fromImage(image_);
        drag->setPixmap(picture);
        // Holds the picture by its centre: one of 54 by 40 pixels sits with (27, 20) under the
        // pointer.
        drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // The panel may be destroyed while the drag runs, so no member may be touched afterwards until
    // this pointer has been checked.
    const QPointer<ItemInspector> alive(this);
    const Qt::DropAction action = ContentPageTransfer::runDrag(*drag, Qt::CopyAction, Qt::CopyAction);
    if (alive) {
        const ContentPageTransfer::DragEnd end = ContentPageTransfer::readDragEnd(action);
        fileCutDragEnded(end.action, end.globalPosition, end.applicationActive);
    }
    // Means that a drag was started, so a cancelled one returns true as well.
    return true;
}

void ItemInspector::fileCutDragEnded(Qt::DropAction action, QPoint globalPosition, bool applicationActive) {
    const std::shared_ptr<Item> shown = item();
    if (action == Qt::IgnoreAction || !shown) {
        return;
    }
    // Both values are in screen coordinates, and the frame includes the title bar. The position
    // matters only while the application is active: otherwise a drop counts even at a point within
    // this window's frame, since another application's window may lie over it.
    if (applicationActive && window()->frameGeometry().contains(globalPosition)) {
        return;  // dropped inside the application
    }
    shown->trackUsage();
    Metrics::track("File Cut Used", {{"method", "Drag"}});
}

}  // namespace plimo::app
