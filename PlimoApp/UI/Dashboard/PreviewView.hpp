// The quick preview of a content page: the page's items one at a time, large, over
// the page's area left of its inspector. Left and Right page to the previous and
// next item that can be previewed (asset items); Space, Escape and a double click
// close it; Return edits the item's name in the inspector when it shows; dragging
// the item out works as from the page. Its top left corner shows the item's status
// markers (a sync problem, waiting to sync, the asset type's badge), its top right
// corner an options bar that holds nothing yet; both hide while Alt is held. A click
// on the sync-problem marker opens the item's sync-error menu, one on the waiting
// marker the line "Waiting to sync", as the grid's badges do. A
// resize that stops for 150 ms loads the picture again at the new size.
//
// Each page is a preview cell of the item's kind (AssetPreviewCell): pictures from
// the image store, files drawn sharp or playing, text styles wrapped. Opening zooms
// the cell out of the grid's cell over 0.25 s on the animation engine and closing
// zooms it back (a fade where the grid has no cell), calling the cell's transition
// hooks around both.
//
// GUI thread only; a child of its page, which owns it.
#pragma once

#include <QImage>
#include <QPersistentModelIndex>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/UI/Dashboard/ContentPage.hpp"
#include "PlimoApp/UI/Preview/AssetPreviewCell.hpp"

namespace plimo {
class Item;
}  // namespace plimo

namespace plimo::app {

class CollectionCell;
class Toolbar;
class VQButton;

class PreviewView : public QWidget, public AssetPreviewCellDelegate {
    Q_OBJECT

public:
    enum class Marker { error, uploading, type };
    static constexpr int kMarkerSide = 24;
    static constexpr int kToolbarInset = 8;
    static constexpr int kResizeIdleMilliseconds = 150;
    static constexpr double kTransitionDuration = 0.25;

    explicit PreviewView(ContentPage& page);

    // The markers of `item` in order: only the error marker for an asset of unknown
    // type; the error marker when it carries a sync problem, else the waiting
    // marker for an item never synced; then the type badge when the type has one.
    static std::vector<Marker> markers(const Item& item);

    // Shows the row `index` (an asset item) and takes the keyboard.
    void open(const QModelIndex& index);
    // Hides the preview, zooming the cell home unless not `animated`, and tells the
    // page (dismissed).
    void close(bool animated = true);
    bool isOpen() const { return open_; }

    QModelIndex currentIndex() const { return current_; }
    QModelIndex sourceIndex() const { return source_; }
    // Shows the next (+1) or previous (-1) row that can be previewed; false at an end.
    bool page(int step);

    Toolbar* statusToolbar() const { return statusToolbar_; }
    Toolbar* optionsToolbar() const { return optionsToolbar_; }
    // The cell showing the current item.
    AssetPreviewCell* currentCell() const { return cell_; }
    // The grid's cell of `index`, when the row is visible.
    CollectionCell* gridCell(const QModelIndex& index) const;
    // What the transitions of `index` know of the grid.
    PreviewTransition transition(const QModelIndex& index) const;
    // Refreshes the status markers for the item shown.
    void updateToolbars() override;

signals:
    // The preview moved to another row.
    void moved(const QModelIndex& index);
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void show(const QModelIndex& index);
    QRect cellFrame() const;
    void runTransition(const QRect& from, const QRect& to, std::function<void()> finished);
    void setToolbarsHidden(bool hidden);
    // The menu of the marker `marker` for the item shown: its sync errors, or "Waiting to sync".
    void showMarkerMenu(ContentPage::Badge badge, QWidget* marker);
    std::shared_ptr<Item> itemAt(const QModelIndex& index) const;

    ContentPage& page_;
    Toolbar* statusToolbar_;
    Toolbar* optionsToolbar_;
    VQButton* errorButton_;
    VQButton* uploadingButton_;
    VQButton* typeButton_;
    QPersistentModelIndex current_;
    QPersistentModelIndex source_;
    std::map<AssetPreviewCell::Kind, AssetPreviewCell*> cells_;  // one of each kind, made on first use
    AssetPreviewCell* cell_ = nullptr;
    bool open_ = false;
    bool returnPressed_ = false;  // a Return went down here; handled when it comes up
    int resizeTimer_ = 0;
    std::optional<QPoint> pressPosition_;  // of a left press a drag may start from
};

}  // namespace plimo::app
