#include "PlimoApp/UI/Panels/PanelListModel.hpp"

#include <utility>

namespace plimo::app {

PanelListModel::PanelListModel(QObject* parent) : QAbstractListModel(parent) {}

void PanelListModel::setRows(std::vector<PanelRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int PanelListModel::rowCount(const QModelIndex& parent) const {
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
