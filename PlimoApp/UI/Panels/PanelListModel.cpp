/*
 * Keeps the rows for a list view and fills in their pictures as they arrive. setRows() swaps the
 * whole list and loadImages() then starts the loads, so it has to be called again after each swap.
 */
#include "PlimoApp/UI/Panels/PanelListModel.hpp"

#include <QPointer>
#include <utility>

#include "PlimoApp/PUIKit/ImageLoading.hpp"

namespace plimo::app {

PanelListModel::PanelListModel(QObject* parent) : QAbstractListModel(parent) {}

void PanelListModel::setRows(std::vector<PanelRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    ++generation_;
    endResetModel();
}

void PanelListModel::loadImages(ImageLoading& loader) {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const QString address = rows_[row].imageURL;
        if (address.isEmpty()) {
            continue;
        }
        loader.loadImage(address, {},
                         [self = QPointer<PanelListModel>(this), row, generation = generation_](const ImageResult& r) {
                             // Results are matched by generation: a load begun at generation 3 is
                             // dropped once setRows() has made it 4, because its row number may
                             // now name another row or lie past the end.
                             if (!self || self->generation_ != generation || !r.ok() || r.image.isNull()) {
                                 return;
                             }
                             self->rows_[row].image = r.image;
                             const QModelIndex changed = self->index(static_cast<int>(row));
                             emit self->dataChanged(changed, changed, {Qt::DecorationRole});
                         });
    }
}

int PanelListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PanelListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const PanelRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.title;
    case Qt::DecorationRole: return row.image;
    case kindRole: return static_cast<int>(row.kind);
    case markedRole: return row.marked;
    default: return {};
    }
}

}  // namespace plimo::app
