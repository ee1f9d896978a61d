/*
 * Lays out a layer tree beside a canvas label and reports what the user does there as signals,
 * leaving changes to the document to whoever listens. show() refills the tree from a document
 * while showing_ is set, so the tree's own signals during the refill are not taken for edits.
 * Layer rows carry their layer's id in a data role and page rows carry none, which is how the
 * handlers tell them apart.
 */
#include "tools/plimo-sketch-host/DocumentWindow.hpp"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QTreeWidget>

#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/Document/SketchDocument.hpp"

namespace sk {
namespace {

constexpr int kLayerIDRole = Qt::UserRole + 1;

}  // namespace

DocumentWindow::DocumentWindow() : layerList_(new QTreeWidget) {
    auto* split = new QSplitter;
    split->setObjectName("MSSplitView");
    layerList_->setObjectName("LayerList");
    layerList_->setHeaderLabels({tr("Layers")});
    layerList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layerList_->header()->setStretchLastSection(true);
    layerList_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto* canvas = new QLabel(tr("Canvas"));
    canvas->setObjectName("MSContentDrawView");
    canvas->setAlignment(Qt::AlignCenter);
    canvas->setAutoFillBackground(true);
    canvas->setStyleSheet("QLabel#MSContentDrawView { background: #f2f2f2; color: #9a9a9a; }");
    split->addWidget(layerList_);
    split->addWidget(canvas);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 560});
    setCentralWidget(split);
    setAcceptDrops(true);
    resize(800, 520);
    // itemChanged also fires when code sets a row's data or flags, hence the showing_ test. An
    // empty id means a page row, which names no layer to rename.
    connect(layerList_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const QString id = item->data(0, kLayerIDRole).toString();
        if (!showing_ && !id.isEmpty()) {
            emit layerRenamed(id, item->text(0));
        }
    });
    connect(layerList_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (showing_) {
            return;
        }
        QStringList ids;
        for (QTreeWidgetItem* item : layerList_->selectedItems()) {
            const QString id = item->data(0, kLayerIDRole).toString();
            if (!id.isEmpty()) {
                ids << id;
            }
        }
        emit selectionEdited(ids);
    });
}

void DocumentWindow::show(const SketchDocument& document) {
    showing_ = true;
    setWindowTitle(QString::fromStdString(document.name()) + (document.modified() ? " *" : ""));
    layerList_->clear();
    std::vector<std::string> selection = document.selection();
    const std::vector<SketchDocument::Page>& pages = document.pages();
    for (std::size_t place = 0; place < pages.size(); ++place) {
        auto* pageItem = new QTreeWidgetItem(layerList_, {QString::fromStdString(pages[place].name)});
        std::vector<QTreeWidgetItem*> parents{pageItem};
        for (const SketchDocument::Layer& layer : document.layers()) {
            if (layer.page != place) {
                continue;
            }
            // parents[d] is the row that takes layers of depth d, the page being parents[0]. After
            // layers of depth 0 and 1 it holds three rows; a next layer of depth 0 cuts it back to
            // the page alone. This needs parents listed before their children, with depth rising
            // by at most one per step.
            parents.resize(static_cast<std::size_t>(layer.depth) + 1);
            auto* item = new QTreeWidgetItem(parents.back(), {QString::fromStdString(layer.name)});
            item->setData(0, kLayerIDRole, QString::fromStdString(layer.objectID));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setSelected(std::find(selection.begin(), selection.end(), layer.objectID) != selection.end());
            parents.push_back(item);
        }
    }
    layerList_->expandAll();
    showing_ = false;
}

void DocumentWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        emit isActiveWindow() ? becameKey() : resignedKey();
    }
    QMainWindow::changeEvent(event);
}

// Listeners hear of the closing while the window is still inside this event, so they must not
// destroy it before the base class call below has returned.
void DocumentWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    QMainWindow::closeEvent(event);
}

// Qt delivers a drop to a window that accepted the drag on entry, so without this dropEvent()
// would not be reached.
void DocumentWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kItemMimeType)) {
        event->acceptProposedAction();
    }
}

void DocumentWindow::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kItemMimeType)) {
        return;
    }
    event->acceptProposedAction();
    emit itemsDropped(event->mimeData()->data(kItemMimeType));
}

}  // namespace sk
