// How the kit pages' grids draw their items until the asset and text cells take
// over: a heading or note shows its text across the row (bold 18 for headings,
// grey 13 for notes), an asset its name under a light square framed in the accent
// colour while selected. GUI thread only.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace plimo::app {

class FetchedResultsModel;

class KitItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The items' model; rows it does not hold draw nothing.
    void setContent(const FetchedResultsModel* content) { content_ = content; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPointer<const FetchedResultsModel> content_;
};

}  // namespace plimo::app
