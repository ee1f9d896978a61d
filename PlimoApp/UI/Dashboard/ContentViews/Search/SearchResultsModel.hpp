// The rows of the search pages: groups of matching items (a kit's matches on the
// space search, a section's on the kit search), a header row before each group,
// items in the order they are given. With no group the model holds one row, the
// state cell (loading, nothing found, an error: the page decides). GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "PlimoApp/PUIKit/FlowGridView.hpp"

namespace plimo {
class Item;
class KitVersion;
}  // namespace plimo

namespace plimo::app {

class GallerySource;

class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    static inline const QString kRecoveredTitle = QStringLiteral("Recovered");

    enum class RowKind { header, item, state };

    struct Group {
        QString title;
        std::vector<std::shared_ptr<Item>> items;
        std::shared_ptr<KitVersion> version = nullptr;  // the space search's kit version
        std::int64_t count = 0;                         // the service's total for the group
    };

    explicit SearchResultsModel(QObject* parent = nullptr);

    // `items` grouped by section: groups by the sections' display order, then the
    // later creation first; items without a section last, under "Recovered"; each
    // group's items in the order given.
    static std::vector<Group> groupedBySection(const std::vector<std::shared_ptr<Item>>& items);

    // Shows `groups` in place of what was shown; none shows the state cell.
    void setGroups(std::vector<Group> groups);
    const std::vector<Group>& groups() const { return groups_; }

    RowKind rowKind(int row) const;
    // The item of an item row; none for headers and the state cell.
    std::shared_ptr<Item> item(int row) const;
    // The group number of a header or item row; -1 for the state cell.
    int groupOf(int row) const;
    // The first item row, or -1 without results.
    int firstItemRow() const;
    // The item rows of the group holding `row`.
    std::vector<int> itemRowsOfGroup(int row) const;
    bool hasResults() const { return !groups_.empty(); }
    // The headers' titles in order.
    QStringList groupTitles() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Display: a header's title, or an item's name.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Row {
        RowKind kind;
        int group;
        std::size_t item;
    };

    std::vector<Group> groups_;
    std::vector<Row> rows_;
};

// What a search page's grid asks of a row of `model`: a header spans the lines
// `headerHeight` high; the state cell fills what the viewport shows below the top
// inset; an item takes the gallery's kind and size (the gallery's asset side
// follows the grid's width at each layout pass).
FlowGridLayoutSource::Kind searchRowKind(const SearchResultsModel& model, GallerySource& gallery,
                                         const QModelIndex& index, const FlowGridView& grid);
QSize searchRowSize(const SearchResultsModel& model, GallerySource& gallery, const QModelIndex& index,
                    const FlowGridView& grid, int lineWidth, int headerHeight);
// Gives `grid` the section insets for what `model` shows: `withResults` around
// results, none around the state cell, so that it fills the grid (centred, with
// nothing to scroll).
void fitSearchSectionInsets(const SearchResultsModel& model, FlowGridView& grid, const QMargins& withResults);
// Selects every item of one group: the first selected row's, else the first
// visible row's; nothing without either.
void selectSearchGroup(const SearchResultsModel& model, FlowGridView& grid);

}  // namespace plimo::app
