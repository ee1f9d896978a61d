/*
 * Builds a page around a single item view and lets the user's selection and scroll position
 * survive between visits. The constructors configure the view and lay it edge to edge; from then
 * on the view and the description obtained from Page are the state both overrides work on.
 * saveState() writes two entries and restoreState() reads them back, so keys and stored types have
 * to agree exactly between the two. Restoring needs a model that already holds its rows, because
 * rows are looked up in it.
 */
#include "PlimoApp/UI/Dashboard/CollectionViewPage.hpp"

#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace plimo::app {
namespace {

const QString kContentOffset = QStringLiteral("content_offset");
const QString kSelectedIndexPaths = QStringLiteral("selected_index_paths");

// Every row of the list layout is the same height.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is replaced; the width still follows the item's content. The uniform item
    // sizes set on the list depend on this, as the view then measures one item and applies the
    // result to the others.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), CollectionViewPage::kRowHeight};
    }
};

// The rows of a stored selection; none when the entry is not a list of
// [section, row] pairs of integers.
std::optional<std::vector<int>> selectedRows(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    std::vector<int> rows;
    for (const QVariant& entry : value.toList()) {
        const QVariantList pair = entry.toList();
        // The types are compared exactly because toInt() would quietly turn a string such as "3"
        // into a row. One bad entry discards the whole list, so a selection is not restored in
        // part.
        if (entry.typeId() != QMetaType::QVariantList || pair.size() != 2 || pair[0].typeId() != QMetaType::Int ||
            pair[1].typeId() != QMetaType::Int) {
            return std::nullopt;
        }
        rows.push_back(pair[1].toInt());
    }
    return rows;
}

}  // namespace

// Delegates to the protected constructor with a new list, which makes the cast below valid. A
// subclass that passes its own view gets neither the delegate nor the list settings.
CollectionViewPage::CollectionViewPage(QWidget* parent) : CollectionViewPage(new QListView, parent) {
    auto* list = static_cast<QListView*>(collectionView_);
    list->setItemDelegate(new RowDelegate(list));
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

CollectionViewPage::CollectionViewPage(QAbstractItemView* view, QWidget* parent) : Page(parent) {
    collectionView_ = view;
    collectionView_->setParent(this);
    collectionView_->setObjectName(QStringLiteral("collectionView"));
    collectionView_->setFrameShape(QFrame::NoFrame);
    collectionView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    collectionView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(collectionView_);
}

void CollectionViewPage::saveState() {
    if (const std::shared_ptr<PageDescription>& description = pageDescription()) {
        // Stored as a double since restoreState() accepts no other type; an int here would be
        // ignored and the default offset used.
        description->setValue(QVariant(static_cast<double>(collectionView_->verticalScrollBar()->value())),
                              kContentOffset);
        QVariantList selected;
        if (QItemSelectionModel* selection = collectionView_->selectionModel()) {
            for (const QModelIndex& index : selection->selectedIndexes()) {
                // The section is written as 0: selected rows 2 and 5 become [[0, 2], [0, 5]].
                selected.append(QVariant(QVariantList{0, index.row()}));
            }
        }
        description->setValue(QVariant(selected), kSelectedIndexPaths);
    }
    // Clearing comes after the selection is stored, and happens even when there is no description.
    collectionView_->clearSelection();
}

void CollectionViewPage::restoreState() {
    double offset = kDefaultOffset;
    if (const std::shared_ptr<PageDescription>& description = pageDescription()) {
        const std::optional<QVariant> selected = description->value(kSelectedIndexPaths);
        QItemSelectionModel* selection = collectionView_->selectionModel();
        const std::optional<std::vector<int>> rows = selected ? selectedRows(*selected) : std::nullopt;
        if (rows && selection != nullptr && collectionView_->model() != nullptr) {
            for (const int row : *rows) {
                const QModelIndex index = collectionView_->model()->index(row, 0);
                // A row past the end of a list that has since become shorter gives an invalid
                // index and is skipped.
                if (index.isValid()) {
                    selection->select(index, QItemSelectionModel::Select);
                }
            }
        }
        const std::optional<QVariant> stored = description->value(kContentOffset);
        // NaN would pass through the clamp below unchanged and has no meaningful rounding to an
        // int, so it counts as nothing stored.
        if (stored && stored->typeId() == QMetaType::Double && std::isfinite(stored->toDouble())) {
            offset = stored->toDouble();
        }
    }
    QScrollBar* bar = collectionView_->verticalScrollBar();
    // The list cannot scroll above its top or below its end; a stored offset from a
    // longer list, or the default above the top, lands at the nearest end.
    const double clamped = std::clamp(offset, static_cast<double>(bar->minimum()), static_cast<double>(bar->maximum()));
    // With a bar range of 0 to 300, the default -40 gives 0 and a stored 512 gives 300.
    bar->setValue(static_cast<int>(std::lround(clamped)));
    collectionView_->horizontalScrollBar()->setValue(0);
}

}  // namespace plimo::app
