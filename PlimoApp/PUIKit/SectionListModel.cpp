/*
 * Keeps a sectioned list in two forms: sections_ holds the content, and rows_ is a flat table
 * saying which item or gap each view row shows. setSections() replaces the first and derives the
 * second inside one reset, and the other methods rely on the two agreeing. Views come in by row
 * number, which data() and indexPath() look up in rows_; callers come in by index path, whose row
 * is counted from the sections.
 */
#include "PlimoApp/PUIKit/SectionListModel.hpp"

#include <QPainter>
#include <QSize>
#include <QStyleOptionViewItem>

#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {

SectionListModel::SectionListModel(int rowHeight, QObject* parent)
    : QAbstractListModel(parent), rowHeight_(rowHeight) {}

void SectionListModel::setSections(std::vector<ListSection> sections) {
    beginResetModel();
    sections_ = std::move(sections);
    // Must run before endResetModel(): views read the row count and data again as soon as the
    // reset ends, and stale rows could point past the new sections.
    rebuildRows();
    endResetModel();
}

void SectionListModel::rebuildRows() {
    rows_.clear();
    for (int section = 0; section < sectionCount(); ++section) {
        const ListSection& entry = sections_[static_cast<std::size_t>(section)];
        if (entry.headerHeight > 0) {
            rows_.push_back({section, -1});
        }
        for (int item = 0; item < static_cast<int>(entry.items.size()); ++item) {
            rows_.push_back({section, item});
        }
    }
}

int SectionListModel::itemCount(int section) const {
    if (section < 0 || section >= sectionCount()) {
        return 0;
    }
    return static_cast<int>(sections_[static_cast<std::size_t>(section)].items.size());
}

// The pointer leads into sections_, so it must not be kept across setSections().
const ListItem* SectionListModel::item(const IndexPath& path) const {
    if (path.item < 0 || path.item >= itemCount(path.section)) {
        return nullptr;
    }
    return &sections_[static_cast<std::size_t>(path.section)].items[static_cast<std::size_t>(path.item)];
}

std::optional<int> SectionListModel::row(const IndexPath& path) const {
    if (!item(path)) {
        return std::nullopt;
    }
    // Counts the rows of the sections before, by the same gap rule as rebuildRows(). With a first
    // section of height 10 and two items and a second without a gap, path {1, 2} gives 2 + 1 + 0 +
    // 2 = row 5.
    int row = 0;
    for (int section = 0; section < path.section; ++section) {
        const ListSection& entry = sections_[static_cast<std::size_t>(section)];
        row += static_cast<int>(entry.items.size()) + (entry.headerHeight > 0 ? 1 : 0);
    }
    const bool gap = sections_[static_cast<std::size_t>(path.section)].headerHeight > 0;
    return row + (gap ? 1 : 0) + path.item;
}

void SectionListModel::setItemImage(const IndexPath& path, const QImage& image) {
    // A valid index also proves that the path lies inside the sections, which the unchecked
    // subscripts below need.
    const QModelIndex at = index(path);
    if (!at.isValid()) {
        return;
    }
    sections_[static_cast<std::size_t>(path.section)].items[static_cast<std::size_t>(path.item)].image = image;
    // Announces one role of one row instead of a reset, so the views keep their selection and
    // scroll position.
    emit dataChanged(at, at, {Qt::DecorationRole});
}

QModelIndex SectionListModel::index(const IndexPath& path) const {
    const std::optional<int> found = row(path);
    return found ? QAbstractListModel::index(*found) : QModelIndex();
}

std::optional<IndexPath> SectionListModel::indexPath(const QModelIndex& index) const {
    // An index of another model is refused, as its row number would mean nothing in rows_.
    if (!index.isValid() || index.model() != this || index.row() >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    const Row& entry = rows_[static_cast<std::size_t>(index.row())];
    if (entry.item < 0) {
        return std::nullopt;
    }
    return IndexPath{entry.section, entry.item};
}

// For item rows only: a gap's -1 would reach the callback as an item number. contentHeight() and
// the size hint in data() both ask here, so the sum matches the rows as long as the callback
// answers alike each time.
int SectionListModel::heightOf(const Row& entry) const {
    const int height = itemHeight ? itemHeight(IndexPath{entry.section, entry.item}) : 0;
    return height > 0 ? height : rowHeight_;
}

int SectionListModel::contentHeight() const {
    int height = 0;
    for (const Row& entry : rows_) {
        height += entry.item < 0 ? sections_[static_cast<std::size_t>(entry.section)].headerHeight : heightOf(entry);
    }
    return height;
}

int SectionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant SectionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const Row& entry = rows_[static_cast<std::size_t>(index.row())];
    const ListSection& section = sections_[static_cast<std::size_t>(entry.section)];
    // Gap rows must be answered before the item lookup below, since their -1 is no position in
    // items.
    if (entry.item < 0) {
        switch (role) {
        case gapRole: return true;
        case Qt::DisplayRole: return headerTitle ? QVariant(headerTitle(entry.section)) : QVariant();
        case Qt::SizeHintRole: return QSize(0, section.headerHeight);
        default: return {};
        }
    }
    const ListItem& item = section.items[static_cast<std::size_t>(entry.item)];
    switch (role) {
    case Qt::DisplayRole: return item.title;
    case Qt::DecorationRole: return item.image.isNull() ? QVariant() : QVariant(item.image);
    case Qt::SizeHintRole: return QSize(0, heightOf(entry));
    case detailRole: return item.detail;
    case gapRole: return false;
    // With two items, item 1 is the last, as 1 + 1 equals 2.
    case lastInSectionRole: return entry.item + 1 == static_cast<int>(section.items.size());
    case valueRole: return item.value;
    default: return {};
    }
}

Qt::ItemFlags SectionListModel::flags(const QModelIndex& index) const {
    // Without flags a gap row is neither enabled nor selectable, so the view's own mouse handling
    // cannot select it.
    if (!indexPath(index)) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool paintGapRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) {
    // An invalid index yields an empty QVariant, which reads as false and leaves the painting to
    // the delegate.
    if (!index.data(SectionListModel::gapRole).toBool()) {
        return false;
    }
    painter.fillRect(option.rect, style::fillColor());
    return true;
}

}  // namespace plimo::app
