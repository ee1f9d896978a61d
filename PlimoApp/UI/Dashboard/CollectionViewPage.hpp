// The base of pages whose content is one item view: the view fills the page,
// with rows 40 high. The page keeps its place across visits in its description:
// saveState() stores the vertical offset under "content_offset" and the selected
// rows under "selected_index_paths" (a list of [section, row] pairs) and leaves
// nothing selected; restoreState() selects those rows and scrolls to the offset,
// -40 when none is stored, clamped to the list's range. Entries of another type
// are ignored. GUI thread only.
#pragma once

#include "PlimoApp/PUIKit/Page.hpp"

class QAbstractItemView;

namespace plimo::app {

class CollectionViewPage : public Page {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;
    static constexpr double kDefaultOffset = -40;

    explicit CollectionViewPage(QWidget* parent = nullptr);

    QAbstractItemView* collectionView() const { return collectionView_; }

    void saveState() override;
    void restoreState() override;

protected:
    // A page whose content is `view` (a grid, say) in place of the list.
    CollectionViewPage(QAbstractItemView* view, QWidget* parent);

private:
    QAbstractItemView* collectionView_ = nullptr;
};

}  // namespace plimo::app
