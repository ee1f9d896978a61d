// The list of the kit's pop-up lists (container menus, suggestions): a QListView
// over a SectionListModel where the pointer moves the selection instead of
// highlighting rows, a click chooses a row (also the row already selected), and
// keys are offered to the owner first.
//
// Hovering selects the row under the pointer, except for the first hover after a
// reload or a scroll (`ignoreNextHighlight`), so a list that appears under a
// resting pointer keeps its initial selection. Selection alone never chooses a
// row: only `rowClicked` does. The list never takes the keyboard focus from a
// search field by a click. GUI thread only.
#pragma once

#include <QListView>
#include <functional>
#include <optional>

#include "PlimoApp/PUIKit/SectionListModel.hpp"

namespace plimo::app {

class SectionListView : public QListView {
    Q_OBJECT

public:
    explicit SectionListView(QWidget* parent = nullptr);

    // Also the view's model.
    void setSectionModel(SectionListModel* model);
    SectionListModel* sectionModel() const { return model_; }

    bool ignoreNextHighlight() const { return ignoreNextHighlight_; }
    void setIgnoreNextHighlight(bool ignore) { ignoreNextHighlight_ = ignore; }

    // The first selected item; none without a selection.
    std::optional<IndexPath> selectedIndexPath() const;
    // Selects the item at `path` (and scrolls to it); an unknown path clears the selection.
    void selectIndexPath(const std::optional<IndexPath>& path);
    // Moves the selection one item down or up, over gap rows; stays at the ends.
    // With no selection, down selects the first item and up the last.
    void moveSelection(bool down);
    // The rows' heights plus the top and bottom margins.
    int contentHeight() const;
    void setVerticalMargins(int top, int bottom);

    // Offered every key press first; answering true takes the key.
    std::function<bool(QKeyEvent*)> keyHandler;

signals:
    // A row was clicked: the pick of a pointer.
    void rowClicked(IndexPath path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void hover(const QModelIndex& index);

    SectionListModel* model_ = nullptr;
    bool ignoreNextHighlight_ = false;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
};

}  // namespace plimo::app
