/*
 * Flattens groups of matches into one list of rows and answers the grid's questions about each
 * row. setGroups() builds rows_ from groups_ within one model reset, and the lookups go from a row
 * through rows_ into groups_, so the two must change together. The free functions below turn a
 * row's kind into a layout kind and a size, with the gallery deciding for items, and select a
 * whole group in the grid.
 */
#include "PlimoApp/UI/Dashboard/ContentViews/Search/SearchResultsModel.hpp"

#include <QItemSelectionModel>
#include <algorithm>
#include <map>

#include "PlimoCore/Models/Catalog/Item.hpp"
#include "PlimoCore/Models/Catalog/Section.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/GallerySource.hpp"

namespace plimo::app {

namespace {

struct SectionMatches {
    std::shared_ptr<Section> section;  // none: the items without one
    std::vector<std::shared_ptr<Item>> items;
};

// Two groups without a section compare false both ways, as the strict weak ordering of
// std::stable_sort requires.
bool sectionMatchesBefore(const SectionMatches& a, const SectionMatches& b) {
    if (!a.section || !b.section) {
        return a.section && !b.section;  // the recovered group goes last
    }
    if (a.section->displayOrder() != b.section->displayOrder()) {
        return a.section->displayOrder() < b.section->displayOrder();
    }
    return a.section->createdAt() > b.section->createdAt();
}

}  // namespace

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractListModel(parent) {
    rows_.push_back({RowKind::state, -1, 0});
}

std::vector<SearchResultsModel::Group> SearchResultsModel::groupedBySection(
    const std::vector<std::shared_ptr<Item>>& items) {
    std::vector<SectionMatches> matches;
    // Sections are told apart by address. The pointers held in `matches` keep each address from
    // being reused while the map is in use.
    std::map<const Section*, std::size_t> groupOf;
    for (const std::shared_ptr<Item>& item : items) {
        std::shared_ptr<Section> section = item->section();
        // emplace() leaves an existing entry alone, so `at` names the section's group either way,
        // and matches.size() is the index a new group is about to take. Items of sections A, B, A
        // give A index 0 and B index 1, and the third item joins group 0. A null section is a key
        // like any other and gathers the items without one.
        const auto [at, added] = groupOf.emplace(section.get(), matches.size());
        if (added) {
            matches.push_back({std::move(section), {}});
        }
        matches[at->second].items.push_back(item);
    }
    std::stable_sort(matches.begin(), matches.end(), sectionMatchesBefore);
    std::vector<Group> groups;
    for (SectionMatches& match : matches) {
        // Counted before the items are moved out in the next statement.
        const auto count = static_cast<std::int64_t>(match.items.size());
        groups.push_back({match.section ? toQString(match.section->displayName()) : kRecoveredTitle,
                          std::move(match.items), nullptr, count});
    }
    return groups;
}

// Two groups with two items and one item give five rows: header, item, item, header, item. A group
// without items still gets its header row, and hasResults() is then true. Outside a reset rows_ is
// never empty, as the state row stands in for missing groups.
void SearchResultsModel::setGroups(std::vector<Group> groups) {
    beginResetModel();
    groups_ = std::move(groups);
    rows_.clear();
    for (std::size_t group = 0; group < groups_.size(); ++group) {
        rows_.push_back({RowKind::header, static_cast<int>(group), 0});
        for (std::size_t item = 0; item < groups_[group].items.size(); ++item) {
            rows_.push_back({RowKind::item, static_cast<int>(group), item});
        }
    }
    if (rows_.empty()) {
        rows_.push_back({RowKind::state, -1, 0});
    }
    endResetModel();
}

SearchResultsModel::RowKind SearchResultsModel::rowKind(int row) const {
    // A row out of range, such as the -1 of an invalid index, reads as the state cell, so item()
    // and data() need no bounds check of their own.
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].kind : RowKind::state;
}

std::shared_ptr<Item> SearchResultsModel::item(int row) const {
    if (rowKind(row) != RowKind::item) {
        return nullptr;
    }
    const Row& shown = rows_[static_cast<std::size_t>(row)];
    return groups_[static_cast<std::size_t>(shown.group)].items[shown.item];
}

int SearchResultsModel::groupOf(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].group : -1;
}

int SearchResultsModel::firstItemRow() const {
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        if (rows_[at].kind == RowKind::item) {
            return static_cast<int>(at);
        }
    }
    return -1;
}

// `row` may be the group's header as well as one of its items; the state cell and rows out of
// range give an empty list.
std::vector<int> SearchResultsModel::itemRowsOfGroup(int row) const {
    std::vector<int> rows;
    const int group = groupOf(row);
    if (group < 0) {
        return rows;
    }
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        if (rows_[at].kind == RowKind::item && rows_[at].group == group) {
            rows.push_back(static_cast<int>(at));
        }
    }
    return rows;
}

QStringList SearchResultsModel::groupTitles() const {
    QStringList titles;
    for (const Group& group : groups_) {
        titles << group.title;
    }
    return titles;
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    // A list has no children: a valid parent is a row of this model and must report none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
    return rowKind(index.row()) == RowKind::item ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (rowKind(index.row())) {
    case RowKind::header: return groups_[static_cast<std::size_t>(groupOf(index.row()))].title;
    case RowKind::item: {
        const std::shared_ptr<Item> shown = item(index.row());
        // An item that is no longer valid keeps its row and shows an empty name.
        return shown && shown->isValid() ? toQString(shown->name()) : QString();
    }
    case RowKind::state: return {};
    }
    return {};
}

FlowGridLayoutSource::Kind searchRowKind(const SearchResultsModel& model, GallerySource& gallery,
                                         const QModelIndex& index, const FlowGridView& grid) {
    using Kind = FlowGridLayoutSource::Kind;
    switch (model.rowKind(index.row())) {
    case SearchResultsModel::RowKind::header: return Kind::header;
    case SearchResultsModel::RowKind::state: return Kind::fullWidth;
    case SearchResultsModel::RowKind::item: break;
    }
    const std::shared_ptr<Item> shown = model.item(index.row());
    // The kind comes from the same gallery.size() result that searchRowSize() takes the size from,
    // so an item's kind and size agree.
    return gallery.size(shown.get(), index, grid).kind == GallerySource::ItemStyle::Kind::spanning ? Kind::fullWidth
                                                                                                   : Kind::item;
}

QSize searchRowSize(const SearchResultsModel& model, GallerySource& gallery, const QModelIndex& index,
                    const FlowGridView& grid, int lineWidth, int headerHeight) {
    if (index.row() == 0) {
        // Every layout pass starts at the first row: the asset side follows the width.
        gallery.updateAssetSize(grid);
    }
    switch (model.rowKind(index.row())) {
    case SearchResultsModel::RowKind::header: return {lineWidth, headerHeight};
    case SearchResultsModel::RowKind::state:
        // A viewport 600 high with a top inset of 50 gives a cell of 550; an inset larger than the
        // viewport gives 0, not a negative height.
        return {lineWidth, std::max(0, grid.viewport()->height() - grid.contentTopInset())};
    case SearchResultsModel::RowKind::item: break;
    }
    const std::shared_ptr<Item> shown = model.item(index.row());
    return gallery.size(shown.get(), index, grid).size.toSize();
}

void fitSearchSectionInsets(const SearchResultsModel& model, FlowGridView& grid, const QMargins& withResults) {
    const QMargins insets = model.hasResults() ? withResults : QMargins();
    // The grid is touched only when the insets differ, so repeated calls for the same kind of
    // content change nothing.
    if (grid.sectionInsets() != insets) {
        grid.setSectionInsets(insets);
    }
}

void selectSearchGroup(const SearchResultsModel& model, FlowGridView& grid) {
    QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    // selectedIndexes() promises no order; sorting puts the topmost selected row in front. The row
    // taken without a selection may be a header, which stands for its group just as well.
    std::sort(selected.begin(), selected.end());
    const QModelIndex from = selected.isEmpty() ? grid.firstVisibleIndex() : selected.front();
    const std::vector<int> rows = from.isValid() ? model.itemRowsOfGroup(from.row()) : std::vector<int>{};
    if (rows.empty()) {
        return;
    }
    QItemSelection all;
    for (const int row : rows) {
        all.select(model.index(row), model.index(row));
    }
    grid.selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

}  // namespace plimo::app
