// One page of a content page's quick preview: the common base of the three kinds
// of preview cell, the rule that picks the kind for an item, and the six hooks the
// preview calls around its opening and closing transitions (a zoom between the
// grid's cell and the preview, or a fade when the grid has no cell there).
//
// A cell observes "updatedAt" of the item it was last configured with, and asks
// its preview to refresh the status markers when that item changes (while the
// item still exists and the preview is there). GUI thread only.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlimoApp/PUIKit/WeakDelegate.hpp"

namespace plimo {
class Item;
class ObservableManagedObject;
}  // namespace plimo

namespace plimo::app {

class CollectionCell;

// What a preview cell asks of the preview that shows it; held weakly (a QObject).
class AssetPreviewCellDelegate {
public:
    virtual ~AssetPreviewCellDelegate() = default;
    // Refreshes the status markers for the item shown.
    virtual void updateToolbars() = 0;
};

// What a transition knows of the grid, in the coordinates of the preview cell's
// parent (the preview).
struct PreviewTransition {
    QPointer<CollectionCell> gridCell;     // the grid's cell of the row, when it is visible
    std::optional<QRect> gridFrame;        // the row's frame, when it is laid out
    std::optional<QRectF> gridImageFrame;  // the picture of an asset cell there
    QImage gridImage;                      // that picture
    QRect target;                          // the preview cell's frame while open
    double duration = 0;                   // seconds the zoom takes
};

class AssetPreviewCell : public QWidget {
    Q_OBJECT

public:
    enum class Kind { image, file, textStyle };

    // The cell for `item`: text styles their own, SVG, PDF and GIF files the file
    // view, everything else (no asset, unknown, Sketch, raster, EPS, colour) the image.
    static Kind kind(const Item* item);
    // A new cell of `kind`, child of `parent`.
    static AssetPreviewCell* make(Kind kind, QWidget* parent);

    explicit AssetPreviewCell(QWidget* parent = nullptr);
    ~AssetPreviewCell() override;

    std::shared_ptr<Item> item() const { return item_; }
    AssetPreviewCellDelegate* delegate() const { return delegate_.get(); }
    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    // Shows `item`. The base stores it and moves the observation onto it.
    virtual void configure(const std::shared_ptr<Item>& item);
    // The cell is about to show (after configure and placing).
    virtual void aboutToDisplay() {}
    bool isTransitioning() const { return transitioning_; }

    // Opening: before (the cell placed on the grid's frame when there is one),
    // as the zoom starts towards `target`, after it ended. From before the zoom
    // until after it, the grid cell's own picture (an asset cell's thumbnail, a
    // text style's sample) is hidden under the copy that moves.
    virtual void openingPrepare(const PreviewTransition& transition);
    virtual void openingAnimate(const PreviewTransition& transition);
    virtual void openingFinish(const PreviewTransition& transition);
    // Closing: the same, back onto the grid's frame.
    virtual void closingPrepare(const PreviewTransition& transition);
    virtual void closingAnimate(const PreviewTransition& transition);
    virtual void closingFinish(const PreviewTransition& transition);

protected:
    class Watch;
    // Hides or shows again the picture of the transition's grid cell.
    static void setGridPictureHidden(const PreviewTransition& transition, bool hidden);
    // Observes `keys` of `object` through this cell's own watch (replacing what it
    // watched before) and hears of it in objectDidChange().
    void watch(const std::shared_ptr<ObservableManagedObject>& object, const std::vector<std::string>& keys);
    void stopWatching();
    // A watched object changed. The base refreshes the preview's markers.
    virtual void objectDidChange(ObservableManagedObject& object);

private:
    std::shared_ptr<Item> item_;
    WeakDelegate<AssetPreviewCellDelegate> delegate_;
    std::shared_ptr<Watch> watch_;
    std::weak_ptr<ObservableManagedObject> watched_;
    bool transitioning_ = false;
};

}  // namespace plimo::app
