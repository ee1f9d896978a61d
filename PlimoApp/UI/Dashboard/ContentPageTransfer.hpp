// What a content page does as the source and the default target of drags, and on
// a double click: the pieces of ContentPage that move items between programs.
//
// As a source: a press and a move past the start distance on an item asks the
// page's drag-begin rule (Shift or Ctrl refuse; an unselected item becomes the
// only selection), then drags one pasteboard writer per selected row the page
// writes for (assets, by default), with a drag image of the pressed item: its
// thumbnail at the size the cell shows it, a 100 × 100 swatch for a colour, the
// card of a heading, note or text style as it shows, or the preview's picture. A drag that
// a program outside ours accepted posts "DragDidEndOutside" and records one use and
// one "Asset Used" per dragged item.
//
// As a target it asks the page what a drag may do; a page that takes none shows
// its navigator's refusal overlay for drags from outside. A double click on an
// asset copies it to the clipboard and says so in a toast.
//
// Lives on the GUI thread, as a child of its page, filtering the grid's viewport.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDrag;
class QDropEvent;
class QMouseEvent;

namespace plimo {
class Asset;
class Item;
class PasteboardWriter;
}  // namespace plimo

namespace plimo::app {

class AssetPreviewCell;
class ContentPage;

class ContentPageTransfer : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxDragImageSide = 200;
    static constexpr int kColorDragImageSide = 100;
    static constexpr int kFilePreviewDragSide = 100;
    // How far right of and below the pointer a dragged card (a heading's, a note's,
    // a text style's) hangs: a card is as wide as the grid, and held under the
    // pointer it would hide the navigator's section the user aims at.
    static constexpr int kCardPictureOffset = 12;
    static constexpr double kToastSeconds = 3;

    // Runs a drag and answers the action the target took. Tests replace it, as the
    // offscreen platform runs no drags.
    using DragRunner = std::function<Qt::DropAction(QDrag& drag)>;
    // Where a finished drag's pointer was and whether the application was active.
    struct DragEnd {
        Qt::DropAction action = Qt::IgnoreAction;
        QPoint globalPosition;
        bool applicationActive = true;
    };
    using DragEndReader = std::function<DragEnd(Qt::DropAction action)>;

    explicit ContentPageTransfer(ContentPage& page);

    // The runner and end reader of every page; none restores Qt's own.
    static void setDragRunner(DragRunner runner);
    static void setDragEndReader(DragEndReader reader);
    // Runs `drag` through the runner (Qt's own without one), and reads its end.
    static Qt::DropAction runDrag(QDrag& drag, Qt::DropActions actions, Qt::DropAction defaultAction);
    static DragEnd readDragEnd(Qt::DropAction action);

    // Whether a drag that `end` describes left the application: a target took it
    // while the pointer was outside every visible window of ours, or while the
    // application was not active.
    static bool endedOutside(const DragEnd& end);

    // The text of the toast after copying `asset`: "Copied " and its trimmed name
    // in apostrophes (a blank name: its type's display name), then " - " and the
    // hexadecimal text of its primary colour when it has one.
    static QString copiedMessage(const Asset& asset);

    // Copies the item of `index` as a double click does.
    void copyItem(const QModelIndex& index);
    // The drag image of `item`: a colour's swatch; else what `index`'s visible cell
    // shows (an asset's thumbnail, a heading's, note's or text style's card without
    // its selection border), or, from the open preview, the preview's picture; none
    // when there is nothing on screen or in memory to show.
    QPixmap dragImage(const QModelIndex& index, const Item& item) const;
    // The picture of a drag out of the preview showing `cell`, at `ratio` device
    // pixels per point: an image cell's picture at the size it is shown; a file's
    // as filePreviewDragImage(); none for a text style.
    static QPixmap previewDragImage(const AssetPreviewCell& cell, double ratio);
    // The thumbnail of `asset` the grid's cells hold in memory, fitted as the asset
    // is drawn into 100 × 100; without one the unknown file's picture.
    static QPixmap filePreviewDragImage(const Asset& asset, double ratio);
    // Starts a drag of the selection from `index` as a press and move does, the
    // pointer at `pointer` in the grid's viewport; false when the page refused it or
    // had nothing to write.
    bool beginDrag(const QModelIndex& index, Qt::KeyboardModifiers modifiers,
                   std::optional<QPoint> pointer = std::nullopt);
    // Drags `rows` (those the page writes for), showing `pressed`'s image: a card's
    // where the card lies and a thumbnail on its cell's centre when the pointer is
    // known, else (and from the preview) centred under the pointer; false when there
    // was nothing to write. The preview drags its item so, leaving the grid's
    // selection alone.
    bool dragRows(QModelIndexList rows, const QModelIndex& pressed, QWidget* source,
                  std::optional<QPoint> pointer = std::nullopt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where in `image` the pointer holds it: a thumbnail where the pointer took it
    // (or at its centre), a card beside the pointer (outside the picture).
    QPoint hotSpot(const QModelIndex& pressed, const QPixmap& image, std::optional<QPoint> pointer) const;
    void dragEnded(const DragEnd& end, const std::vector<std::shared_ptr<Item>>& items);
    bool handleDragEvent(QEvent* event);

    ContentPage& page_;
    QWidget* const viewport_;              // the grid's, which the page keeps for its life
    std::optional<QPoint> pressPosition_;  // viewport point of the left press a drag may start from
    QPersistentModelIndex pressIndex_;
};

}  // namespace plimo::app
