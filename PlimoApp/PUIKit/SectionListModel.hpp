// A sectioned list flattened into one column of rows for QListView: each section's
// items in order, with a gap row before a section whose header height is above 0.
// Rows and index paths map both ways; gap rows have no index path and can be
// neither selected nor chosen. Every row reports its height through
// Qt::SizeHintRole, so a list's content height is the sum of its rows.
// GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QStyleOptionViewItem;

namespace plimo::app {

// An item's place: its section and its position in that section.
struct IndexPath {
    int section = 0;
    int item = 0;

    auto operator<=>(const IndexPath&) const = default;
};

// One row's content. `value` is the owner's, handed back untouched.
struct ListItem {
    QString title;
    QString detail;  // empty: none
    QImage image;    // null: none
    QVariant value;
};

struct ListSection {
    std::vector<ListItem> items;
    int headerHeight = 0;  // a gap row of this height before the section; 0: none
};

class SectionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        detailRole = Qt::UserRole + 1,  // QString
        gapRole,                        // bool: the row is a section's gap
        lastInSectionRole,              // bool: the last item of its section
        valueRole,                      // the item's value
    };

    explicit SectionListModel(int rowHeight, QObject* parent = nullptr);
    using QAbstractListModel::index;

    int rowHeight() const { return rowHeight_; }
    const std::vector<ListSection>& sections() const { return sections_; }
    // Replaces every section (a model reset).
    void setSections(std::vector<ListSection> sections);
    // Replaces the image of the item at `path` alone (a picture that arrived late);
    // nothing outside the sections.
    void setItemImage(const IndexPath& path, const QImage& image);

    int sectionCount() const { return static_cast<int>(sections_.size()); }
    int itemCount(int section) const;
    // The item at `path`; null outside the sections.
    const ListItem* item(const IndexPath& path) const;
    // The row of `path`; none outside the sections.
    std::optional<int> row(const IndexPath& path) const;
    QModelIndex index(const IndexPath& path) const;
    // The index path of an item row; none for gap rows and invalid indexes.
    std::optional<IndexPath> indexPath(const QModelIndex& index) const;
    // The sum of every row's height.
    int contentHeight() const;

    // Heights of single items in place of the row height (an answer of 0 or less
    // keeps it), for lists whose rows differ; applies from the next setSections().
    std::function<int(const IndexPath&)> itemHeight;
    // The text of a section's gap row (its Qt::DisplayRole), for delegates that show one.
    std::function<QString(int section)> headerTitle;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        int section;
        int item;  // -1 for the section's gap
    };
    void rebuildRows();
    int heightOf(const Row& entry) const;

    int rowHeight_;
    std::vector<ListSection> sections_;
    std::vector<Row> rows_;
};

// Fills a gap row with the kit's grey band and answers true; answers false for
// any other row. Delegates call it first.
bool paintGapRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index);

}  // namespace plimo::app
